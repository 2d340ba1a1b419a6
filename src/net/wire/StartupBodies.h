#pragma once
// The start-up conversation and the directory: service state, the main server, the settings
// date, the server list, the system codes, the notices, the update location, the server clock
// and the settings screen. One writer (the server, or the client for its requests) and one
// strict reader per body; the client drops a body its reader refuses.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/AccountBodies.h"
#include "net/wire/WireReader.h"

namespace varnok::wire {

// A text of a reply the client takes as it is: as long as the codec carries.
constexpr size_t kReplyTextMax = JDMsgClass::MaxTextLength;

// A request without a body (6300, 1000, 1004, 1032, 1100, 1216).
template <uint16_t C>
struct EmptyRequest {
  static constexpr uint16_t kCommand = C;
  // Writes nothing.
  void Write(JDMsgClass&) const {}
  // Reads nothing; the caller's Finish refuses any byte.
  static EmptyRequest Read(WireReader&) { return {}; }
};
using ServiceStopInfoRequest = EmptyRequest<net::Command::ServiceStopInfo>;
using GetServerRequest = EmptyRequest<net::Command::GetServer>;
using ServerInfoRequest = EmptyRequest<net::Command::ReqServerInfo>;
using UpdateApkInfoRequest = EmptyRequest<net::Command::UpdateApkInfo>;
using SystemSettingDateRequest = EmptyRequest<net::Command::ReqSystemSettingDate>;
using SystemCodeRequest = EmptyRequest<net::Command::SystemCode>;

// 6301: the service stop window, both 0 when no stop is under way.
struct ServiceStateReply {
  static constexpr uint16_t kCommand = net::Command::ServiceStopInfo + 1;
  int64_t stopStart = 0;
  int64_t stopEnd = 0;
  // Stop start, stop end (int64 each).
  void Write(JDMsgClass& msg) const;
  static ServiceStateReply Read(WireReader& in);
};

// 6330: a service stop announced on the server's own; command is the request it answers (0
// when none), which the main layer keeps quiet about for its internal requests.
struct ServiceStopPush {
  static constexpr uint16_t kCommand = net::Command::ServiceStopPush;
  int16_t command = 0;
  int64_t stopStart = 0;
  int64_t stopEnd = 0;
  // Command (int16), stop start, stop end (int64 each).
  void Write(JDMsgClass& msg) const;
  static ServiceStopPush Read(WireReader& in);
};

// 1001: the main server the router hands out, and the server's clock.
struct MainServerReply {
  static constexpr uint16_t kCommand = net::Command::GetServer + 1;
  int64_t serverTime = 0;
  uint16_t port = 0;
  std::string host;
  // Server time (int64), port (uint16), host (text).
  void Write(JDMsgClass& msg) const;
  static MainServerReply Read(WireReader& in);
};

// 1101: the settings date, the server's clock, the stop window and the version numbers.
struct SystemSettingsReply {
  static constexpr uint16_t kCommand = net::Command::ReqSystemSettingDate + 1;
  int32_t settingsDate = 0;
  int64_t serverTime = 0;
  int64_t stopStart = 0;
  int64_t stopEnd = 0;
  int32_t forceVersion = 0;
  int32_t currentVersion = 0;
  int32_t unused = 0;
  int32_t loginVersion = 0;
  // The eight fields in their order: int32, int64 x 3, int32 x 4.
  void Write(JDMsgClass& msg) const;
  static SystemSettingsReply Read(WireReader& in);
};

// One entry of the server list: type (1 main, 2, 3 checker, 4 judge; others are skipped by
// the client), host, and the run of portCount ports from firstPort.
struct ServerListEntry {
  int8_t type = 1;
  std::string host;
  uint16_t firstPort = 0;
  uint8_t portCount = 1;
};

// 1005: the server list.
struct ServerListReply {
  static constexpr uint16_t kCommand = net::Command::ReqServerInfo + 1;
  std::vector<ServerListEntry> entries;
  // Count (uint32), then per entry type (int8), host (text), first port (uint16), count (uint8).
  void Write(JDMsgClass& msg) const;
  // Refuses a count the remaining bytes cannot hold before anything is reserved.
  static ServerListReply Read(WireReader& in);
};

// One level of the step table.
struct StepRow {
  uint8_t aStep = 0;
  int32_t scoreLimit = 0;
  int8_t bStep = 0;
  int8_t stepSub = 0;
};

// One group of levels: AStep minAStep..maxAStep form group groupNo.
struct LevelGroupRow {
  int8_t groupNo = 0;
  uint8_t minAStep = 0;
  uint8_t maxAStep = 0;
};

// 1217: the system codes (code byte 1 is the boards per test) and the two level tables.
struct SystemCodesReply {
  static constexpr uint16_t kCommand = net::Command::SystemCode + 1;
  int8_t codeByte1 = 0;
  int8_t codeByte2 = 0;
  std::vector<StepRow> steps;
  std::vector<LevelGroupRow> groups;
  // Byte 1, byte 2 (int8); step count (int32) and per step uint8, int32, int8, int8; group
  // count (int32) and per group int8, uint8, uint8.
  void Write(JDMsgClass& msg) const;
  // Refuses a count the remaining bytes cannot hold before anything is reserved.
  static SystemCodesReply Read(WireReader& in);
};

// 11072: the notices in the asking user's language; the user number (uint32).
using OfficialViewRequest = UserNoMessage<net::Command::OfficialView>;

// 11070: the notices; the asking user's number may be left out.
struct OfficialListRequest {
  static constexpr uint16_t kCommand = net::Command::OfficialList;
  std::optional<uint32_t> userNo;
  // User number (uint32) when there is one.
  void Write(JDMsgClass& msg) const;
  static OfficialListRequest Read(WireReader& in);
};

// One notice; an empty text travels as an absent one, which the client skips.
struct Notice {
  int64_t noticeNo = 0;
  std::string text;
};

// 11073 (and 11071, the same body): the notices.
struct NoticesReply {
  static constexpr uint16_t kCommand = net::Command::OfficialView + 1;
  std::vector<Notice> notices;
  // Count (int16), then per notice number (int64), text.
  void Write(JDMsgClass& msg) const;
  // Refuses a count below 0 or beyond what the remaining bytes can hold.
  static NoticesReply Read(WireReader& in);
};

// One entry of the host-name table.
struct HostName {
  std::string name;
  std::string address;
};

// 1009: host names (with an address text each) the client checks before it asks the router.
struct HostNameTable {
  static constexpr uint16_t kCommand = net::Command::HostNameTable;
  std::vector<HostName> entries;
  // Count (uint32), then per entry name, address (texts).
  void Write(JDMsgClass& msg) const;
  static HostNameTable Read(WireReader& in);
};

// 1031 (update location) and 1033 (the update package, reply to 1032): a flag, and when it
// is not 0 the location of the update.
template <uint16_t C>
struct UpdateBody {
  static constexpr uint16_t kCommand = C;
  int16_t flag = 0;
  std::string location;
  // Flag (int16), then the location (text) when the flag is not 0.
  void Write(JDMsgClass& msg) const;
  static UpdateBody Read(WireReader& in);
};
using UpdateLocationPush = UpdateBody<net::Command::UpdateLocation>;
using UpdatePackageReply = UpdateBody<net::Command::UpdateApkInfo + 1>;

// 1021: the server's clock, after a login and as the answer to 1020.
struct ServerTimePush {
  static constexpr uint16_t kCommand = net::Command::ServerTimePush;
  int64_t serverTime = 0;
  // Server time (int64).
  void Write(JDMsgClass& msg) const;
  static ServerTimePush Read(WireReader& in);
};

// 8010: the account logged in elsewhere, told to the older session; the user number (uint32).
using LoggedInElsewherePush = UserNoMessage<net::Command::LoggedInElsewhere>;

// 4506: what the settings screen shows, for the logged-in user.
struct SettingsScreenRequest {
  static constexpr uint16_t kCommand = net::Command::SettingsScreen;
  int64_t loginKey = 0;
  uint32_t userNo = 0;
  // Login key (int64), user number (uint32).
  void Write(JDMsgClass& msg) const;
  static SettingsScreenRequest Read(WireReader& in);
};

// 4507: the user number and the count of tests the user's students finished (a server
// without the count sends none).
struct SettingsScreenReply {
  static constexpr uint16_t kCommand = net::Command::SettingsScreen + 1;
  uint32_t userNo = 0;
  std::optional<int32_t> finishedTests;
  // User number (uint32), then the count (int32) when there is one.
  void Write(JDMsgClass& msg) const;
  static SettingsScreenReply Read(WireReader& in);
};

}  // namespace varnok::wire
