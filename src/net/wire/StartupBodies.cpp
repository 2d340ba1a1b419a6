/*
 * Turns the start-up and directory bodies into wire fields and back. Nothing on the wire names a
 * field, so a Write and its Read must keep the same order and widths and change together. List
 * readers pass their count through Bounded before they reserve, then build the entries one at a
 * time. Optional trailing fields are recognised by bytes still unread; refusing surplus bytes is
 * left to the Finish call that TryRead makes after Read.
 */
#include "net/wire/StartupBodies.h"

namespace varnok::wire {

namespace {

// Smallest encodings of one list entry: a count beyond remaining / size cannot be honest, so
// it is refused before anything is reserved (a text may be absent and take its 2-byte length).
constexpr int kServerEntryMinBytes = 1 + 2 + 2 + 1;
// Step and group rows hold no text, so these are exact sizes and not minimums: 7 bytes and 3
// bytes.
constexpr int kStepRowBytes = 1 + 4 + 1 + 1;
constexpr int kGroupRowBytes = 1 + 1 + 1;
constexpr int kNoticeMinBytes = 8 + 2;
constexpr int kHostNameMinBytes = 2 + 2;

// A count read as int64 that must lie in [0, what the remaining bytes can hold].
int Bounded(int64_t count, int entryBytes, const WireReader& in) {
  // The count has already been popped when this runs, so Remaining() covers only the bytes behind
  // it. With 20 bytes left and 7-byte step rows the limit is 20 / 7 = 2: a count of 2 passes and 3
  // throws. Taking int64 keeps a uint32 count such as 4294967295 positive, so it fails the upper
  // test instead of turning into -1.
  if (count < 0 || count > in.Remaining() / entryBytes) throw WireError(net::kErrMalformed);
  return static_cast<int>(count);
}

}  // namespace

void ServiceStateReply::Write(JDMsgClass& msg) const {
  msg.push(stopStart);
  msg.push(stopEnd);
}

ServiceStateReply ServiceStateReply::Read(WireReader& in) {
  ServiceStateReply r;
  r.stopStart = in.I64();
  r.stopEnd = in.I64();
  return r;
}

void ServiceStopPush::Write(JDMsgClass& msg) const {
  msg.push(command);
  msg.push(stopStart);
  msg.push(stopEnd);
}

ServiceStopPush ServiceStopPush::Read(WireReader& in) {
  ServiceStopPush r;
  r.command = in.I16();
  r.stopStart = in.I64();
  r.stopEnd = in.I64();
  return r;
}

void MainServerReply::Write(JDMsgClass& msg) const {
  msg.push(serverTime);
  msg.push(port);
  msg.push(host);
}

MainServerReply MainServerReply::Read(WireReader& in) {
  MainServerReply r;
  r.serverTime = in.I64();
  r.port = in.U16();
  // An absent host reads as an empty string and is not refused here.
  r.host = in.RawText(kReplyTextMax);
  return r;
}

void SystemSettingsReply::Write(JDMsgClass& msg) const {
  msg.push(settingsDate);
  msg.push(serverTime);
  msg.push(stopStart);
  msg.push(stopEnd);
  msg.push(forceVersion);
  msg.push(currentVersion);
  // Still takes its four bytes; without it the reader would take loginVersion for this field and
  // run out of bytes at the last one.
  msg.push(unused);
  msg.push(loginVersion);
}

SystemSettingsReply SystemSettingsReply::Read(WireReader& in) {
  SystemSettingsReply r;
  r.settingsDate = in.I32();
  r.serverTime = in.I64();
  r.stopStart = in.I64();
  r.stopEnd = in.I64();
  r.forceVersion = in.I32();
  r.currentVersion = in.I32();
  r.unused = in.I32();
  r.loginVersion = in.I32();
  return r;
}

void ServerListReply::Write(JDMsgClass& msg) const {
  msg.push(static_cast<uint32_t>(entries.size()));
  for (const ServerListEntry& e : entries) {
    msg.push(e.type);
    msg.push(e.host);
    msg.push(e.firstPort);
    msg.push(e.portCount);
  }
}

ServerListReply ServerListReply::Read(WireReader& in) {
  ServerListReply r;
  const int count = Bounded(in.U32(), kServerEntryMinBytes, in);
  r.entries.reserve(static_cast<size_t>(count));
  // Passing Bounded does not promise complete entries: longer hosts can use up the body early, and
  // the next field read then throws.
  for (int i = 0; i < count; ++i) {
    ServerListEntry e;
    e.type = in.I8();
    e.host = in.RawText(kReplyTextMax);
    e.firstPort = in.U16();
    e.portCount = in.U8();
    r.entries.push_back(std::move(e));
  }
  return r;
}

void SystemCodesReply::Write(JDMsgClass& msg) const {
  msg.push(codeByte1);
  msg.push(codeByte2);
  msg.push(static_cast<int32_t>(steps.size()));
  for (const StepRow& s : steps) {
    msg.push(s.aStep);
    msg.push(s.scoreLimit);
    msg.push(s.bStep);
    msg.push(s.stepSub);
  }
  msg.push(static_cast<int32_t>(groups.size()));
  for (const LevelGroupRow& g : groups) {
    msg.push(g.groupNo);
    msg.push(g.minAStep);
    msg.push(g.maxAStep);
  }
}

SystemCodesReply SystemCodesReply::Read(WireReader& in) {
  SystemCodesReply r;
  r.codeByte1 = in.I8();
  r.codeByte2 = in.I8();
  const int stepCount = Bounded(in.I32(), kStepRowBytes, in);
  r.steps.reserve(static_cast<size_t>(stepCount));
  for (int i = 0; i < stepCount; ++i) {
    StepRow s;
    s.aStep = in.U8();
    s.scoreLimit = in.I32();
    s.bStep = in.I8();
    s.stepSub = in.I8();
    r.steps.push_back(s);
  }
  // Checked after the steps are consumed, so step bytes cannot count towards the room for groups.
  const int groupCount = Bounded(in.I32(), kGroupRowBytes, in);
  r.groups.reserve(static_cast<size_t>(groupCount));
  for (int i = 0; i < groupCount; ++i) {
    LevelGroupRow g;
    g.groupNo = in.I8();
    g.minAStep = in.U8();
    g.maxAStep = in.U8();
    r.groups.push_back(g);
  }
  return r;
}

void OfficialListRequest::Write(JDMsgClass& msg) const {
  if (userNo) msg.push(*userNo);
}

OfficialListRequest OfficialListRequest::Read(WireReader& in) {
  OfficialListRequest r;
  // Any leftover byte commits to a full uint32, so 1 to 3 bytes throw.
  if (in.Remaining() > 0) r.userNo = in.U32();
  return r;
}

void NoticesReply::Write(JDMsgClass& msg) const {
  msg.push(static_cast<int16_t>(notices.size()));
  for (const Notice& n : notices) {
    msg.push(n.noticeNo);
    msg.push(n.text);
  }
}

NoticesReply NoticesReply::Read(WireReader& in) {
  NoticesReply r;
  const int count = Bounded(in.I16(), kNoticeMinBytes, in);
  r.notices.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Notice n;
    n.noticeNo = in.I64();
    // Notices are written by the operators, several lines at a time: taken as they are.
    n.text = in.RawText(kReplyTextMax);
    r.notices.push_back(std::move(n));
  }
  return r;
}

void HostNameTable::Write(JDMsgClass& msg) const {
  msg.push(static_cast<uint32_t>(entries.size()));
  for (const HostName& e : entries) {
    msg.push(e.name);
    msg.push(e.address);
  }
}

HostNameTable HostNameTable::Read(WireReader& in) {
  HostNameTable r;
  const int count = Bounded(in.U32(), kHostNameMinBytes, in);
  r.entries.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    HostName e;
    e.name = in.RawText(kReplyTextMax);
    e.address = in.RawText(kReplyTextMax);
    r.entries.push_back(std::move(e));
  }
  return r;
}

template <uint16_t C>
void UpdateBody<C>::Write(JDMsgClass& msg) const {
  msg.push(flag);
  if (flag != 0) msg.push(location);
}

template <uint16_t C>
UpdateBody<C> UpdateBody<C>::Read(WireReader& in) {
  UpdateBody r;
  r.flag = in.I16();
  // The same test as in Write; a location sent after a flag of 0 stays unread and fails Finish.
  if (r.flag != 0) r.location = in.RawText(kReplyTextMax);
  return r;
}

// The member bodies are defined in this file alone, so a command used with UpdateBody needs its
// instantiation here or its callers fail to link.
template struct UpdateBody<net::Command::UpdateLocation>;
template struct UpdateBody<net::Command::UpdateApkInfo + 1>;

void ServerTimePush::Write(JDMsgClass& msg) const { msg.push(serverTime); }

ServerTimePush ServerTimePush::Read(WireReader& in) { return {in.I64()}; }

void SettingsScreenRequest::Write(JDMsgClass& msg) const {
  msg.push(loginKey);
  msg.push(userNo);
}

SettingsScreenRequest SettingsScreenRequest::Read(WireReader& in) {
  SettingsScreenRequest r;
  r.loginKey = in.I64();
  r.userNo = in.U32();
  return r;
}

void SettingsScreenReply::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  if (finishedTests) msg.push(*finishedTests);
}

SettingsScreenReply SettingsScreenReply::Read(WireReader& in) {
  SettingsScreenReply r;
  r.userNo = in.U32();
  // A missing count leaves finishedTests empty, which stays distinct from a count of 0.
  if (in.Remaining() > 0) r.finishedTests = in.I32();
  return r;
}

}  // namespace varnok::wire
