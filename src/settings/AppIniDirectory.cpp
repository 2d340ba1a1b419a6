/*
 * Builds the table of host names by address from deployment settings and answers questions about
 * it and about the main servers. MakeDnsNameVector sets the router and service hosts, then passes
 * each complete name and address pair to AddNameByIPAddress. The table can then be searched by
 * address or walked with the shared cursor DnsAddrIndex. Sockets come from the main server list or
 * from the group whose key matches an address.
 */
#include <algorithm>
#include <string>

#include "platform/core/Deployment.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/Helpers.h"

namespace {

using varnok::platform::Deployment;
using varnok::platform::DeploymentError;

// Deployment keys of the built-in host-name entries (name, fallback address), in table order:
// game server, checker server, main server.
struct BuiltInHost {
  const char* nameKey;
  const char* addressKey;
};
constexpr BuiltInHost kBuiltInHosts[] = {
    {"dns.game.name", "dns.game.address"},
    {"dns.checker.name", "dns.checker.address"},
    {"dns.main.name", "dns.main.address"},
};

// Without a configured router the client talks to a server on this machine; a deployment
// always names its own.
constexpr const char* kLoopbackHost = "127.0.0.1";

// A DeploymentError is logged and ends here as the fallback, so one bad setting cannot stop
// MakeDnsNameVector halfway.
std::string SettingOr(const char* key, const std::string& fallback) {
  try {
    return Deployment::Shared().Text(key, fallback);
  } catch (const DeploymentError& e) {
    VLOG("%s", e.what());
    return fallback;
  }
}

}  // namespace

// DnsNames is not cleared first, so a second call keeps the old entries and adds just the
// addresses that are new.
void AppIni::MakeDnsNameVector() {
  DefaultRouterHost = SettingOr("server.router.host", "");
  if (DefaultRouterHost.empty()) {
    VLOG("server.router.host not set, using %s", kLoopbackHost);
    DefaultRouterHost = kLoopbackHost;
  }
  // The service endpoint is the router's first host on the service port.
  DefaultServiceHost = DefaultRouterHost;

  for (const auto& entry : kBuiltInHosts) {
    std::string name = SettingOr(entry.nameKey, "");
    std::string address = SettingOr(entry.addressKey, "");
    if (name.empty() || address.empty()) {
      VLOG("built-in host %s / %s not set, skipped", entry.nameKey, entry.addressKey);
      continue;
    }
    AddNameByIPAddress(name, address);
  }
}

// The address is the unique key: the first name stored for it stays, and a later name for the same
// address is dropped.
void AppIni::AddNameByIPAddress(const std::string& name, const std::string& address) {
  if (GetDnsNameByIPAddress(address)) return;
  DnsNames.push_back(DnsNameInfoPtr(new DnsNameInfo(name, address)));
}

DnsNameInfoPtr AppIni::GetDnsNameByIPAddress(const std::string& address) const {
  for (const auto& entry : DnsNames) {
    if (entry->Address == address) return entry;
  }
  return {};
}

void AppIni::FirstDnsAddrIndex() { DnsAddrIndex = 0; }

// The cursor stops one past the last entry. With two entries, starting at 0, the calls give true
// (1), then false (2), and false from then on, so entry 0 must be read before the first call.
bool AppIni::NextDnsAddrIndex() {
  if (DnsAddrIndex < static_cast<int>(DnsNames.size())) ++DnsAddrIndex;
  return DnsAddrIndex < static_cast<int>(DnsNames.size());
}

DnsNameInfoPtr AppIni::GetDnsAddressByIndex() const {
  if (DnsAddrIndex < 0 || DnsAddrIndex >= static_cast<int>(DnsNames.size())) return {};
  return DnsNames[static_cast<size_t>(DnsAddrIndex)];
}

ABSocketAddress AppIni::GetMainServerFirstSocket() const {
  return MainServerList.empty() ? ABSocketAddress() : MainServerList.front();
}

// A matching group that has no sockets is passed over. When no group serves the key, the first
// group's first socket is returned without going through NextSocket, or a default address if there
// is none.
ABSocketAddress AppIni::MainServerGroupNextPort(uint32_t key) {
  for (auto& group : MainServerGroups) {
    if (group->Key == key && !group->Sockets.empty()) return group->NextSocket();
  }
  ABSocketAddress fallback;
  if (!MainServerGroups.empty() && !MainServerGroups.front()->Sockets.empty()) {
    fallback = MainServerGroups.front()->Sockets.front();
  }
  VLOG("ERROR : NextMainServerPort sa %s:%d", fallback.host.c_str(), fallback.port);
  return fallback;
}

ABSocketAddress AppIni::MainServerGroupNextPort(const ABSocketAddress& address) {
  return MainServerGroupNextPort(GetSocketIpAddr(address.host));
}

void AppIni::MainServerGroupSetTime(int64_t t) {
  for (auto& group : MainServerGroups) group->Time = t;
}

// The index counts runs of equal hosts, not entries: for hosts A, A, B the result for B is 1.
// Entries of one host must therefore stand next to each other in the list to count once.
int AppIni::GetMainServerIndexBySocket(const ABSocketAddress& address) const {
  int index = -1;
  const std::string* previous = nullptr;
  for (const auto& entry : MainServerList) {
    if (!previous || *previous != entry.host) ++index;
    previous = &entry.host;
    if (entry.host == address.host) return index;
  }
  return -1;
}
