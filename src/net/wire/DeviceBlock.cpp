/*
 * Writes and reads the device part of a login or registration body, and shortens a country code to
 * the form that part sends. Write and Read must run through the same fields in the same order.
 */
#include "net/wire/DeviceBlock.h"

namespace varnok::wire {

void DeviceBlock::Write(JDMsgClass& msg, DeviceName name) const {
  msg.push(country);
  // The block holds no mark of whether the name is present, so both ends must pass the same
  // DeviceName. Otherwise the operator would be read as the device name.
  if (name == DeviceName::Carried) msg.push(deviceName);
  msg.push(operatorName);
  msg.push(language);
  msg.push(email);
  msg.push(storeType);
  msg.push(osVersion);
  msg.push(phoneType);
}

DeviceBlock DeviceBlock::Read(WireReader& in, DeviceName name) {
  DeviceBlock d;
  d.country = in.Text(kCountryBytes);
  if (name == DeviceName::Carried) d.deviceName = in.Text(kDeviceNameBytes);
  d.operatorName = in.Text(kOperatorBytes);
  d.language = in.Text(kLanguageBytes);
  d.email = in.Text(kEmailBytes);
  d.storeType = in.I8();
  d.osVersion = in.I32();
  d.phoneType = in.I8();
  return d;
}

std::string BlockCountry(const std::string& deviceCountry) {
  // Cut at the start of the third character, so that a country of other letters than ASCII
  // keeps whole characters.
  int chars = 0;
  for (size_t i = 0; i < deviceCountry.size(); ++i) {
    const auto c = static_cast<unsigned char>(deviceCountry[i]);
    if ((c & 0xC0) == 0x80) continue;
    // For "kor" the third character starts at i = 2, so "ko" is returned.
    if (chars == 2) return deviceCountry.substr(0, i);
    ++chars;
  }
  return deviceCountry.empty() ? std::string("kr") : deviceCountry;
}

}  // namespace varnok::wire
