#pragma once
// Records of the server directory kept by the settings singleton: a group of main-server
// endpoints sharing one host, and an entry of the host-name table.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>
#include <cstdint>
#include <string>
#include <vector>
#include "net/codec/ABSocketAddress.h"

// One main-server host with its ports, handed out in turn.
class ABServerGroupInfo : public Poco::RefCountedObject {
 public:
  uint32_t Key = 0;        // the host's IPv4 address as a 32-bit value (GetSocketIpAddr)
  int PortCount = 0;       // number of endpoints
  int NextIndex = 0;       // the endpoint handed out next
  int64_t Time = 0;        // local time stamp of creation or of the last MainServerGroupSetTime
  std::vector<ABSocketAddress> Sockets;

  // The endpoint at the next index, which then advances and wraps at the number of
  // endpoints; an unset endpoint for a group without any.
  ABSocketAddress NextSocket() {
    if (Sockets.empty()) return ABSocketAddress();
    const int count = static_cast<int>(Sockets.size());
    if (NextIndex < 0 || NextIndex >= count) NextIndex = 0;
    ABSocketAddress next = Sockets[static_cast<size_t>(NextIndex)];
    NextIndex = (NextIndex + 1) % count;
    return next;
  }
};

using ABServerGroupInfoPtr = Poco::AutoPtr<ABServerGroupInfo>;

// One entry of the host-name table: a host name, its fallback address text and the address
// that answered its host check (empty until then).
class DnsNameInfo : public Poco::RefCountedObject {
 public:
  DnsNameInfo(std::string name, std::string address)
      : Name(std::move(name)), Address(std::move(address)) {}
  std::string Name;
  std::string Address;
  std::string ResolvedAddress;
};

using DnsNameInfoPtr = Poco::AutoPtr<DnsNameInfo>;
