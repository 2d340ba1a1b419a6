#pragma once
// The device block: what the login and registration requests tell of the device they come
// from, read from the device at the moment of building. One layout for every such request:
//   country (text), [device name (text)], operator (text), language (text), e-mail (text),
//   store type (int8), OS version (int32), phone type (int8, always 0).
// The login and the device registration carry the device name between the country and the
// operator; the registration of a named account carries none.
#include <cstdint>
#include <string>

#include "net/codec/JDMsgClass.h"
#include "net/wire/WireReader.h"

namespace varnok::wire {

// Text limits of the block (bytes), as the server takes them.
constexpr size_t kCountryBytes = 64;
constexpr size_t kDeviceNameBytes = 256;
constexpr size_t kOperatorBytes = 256;
constexpr size_t kLanguageBytes = 64;
constexpr size_t kEmailBytes = 100 * 4;  // 100 characters of up to 4 UTF-8 bytes

// Whether the request carries the device name inside its device block.
enum class DeviceName : bool { Absent, Carried };

struct DeviceBlock {
  std::string country;
  std::string deviceName;  // only where the request carries it (DeviceName::Carried)
  std::string operatorName;
  std::string language;
  std::string email;
  int8_t storeType = 0;
  int32_t osVersion = 0;
  int8_t phoneType = 0;

  // Writes the block's fields in their order; the device name only when carried.
  void Write(JDMsgClass& msg, DeviceName name) const;
  // Reads the block's fields in their order, texts clean and within their limits.
  static DeviceBlock Read(WireReader& in, DeviceName name);
};

// The country a device block sends and an account keeps: the first 2 characters of the
// device's country code, "kr" when it has none.
std::string BlockCountry(const std::string& deviceCountry);

}  // namespace varnok::wire
