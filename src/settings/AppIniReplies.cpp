// The server directory's reply decoders (1001, 1005, 1217, 11073): each reply checked whole
// before AppIni changes.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/Helpers.h"

namespace {

// Smallest encodings of one list entry, used to refuse a count the reply cannot hold before
// anything is reserved (a text may be absent and then takes only its 2-byte length).
constexpr int kServerEntryMinBytes = 1 + 2 + 2 + 1;
constexpr int kStepEntryBytes = 1 + 4 + 1 + 1;
constexpr int kGroupEntryBytes = 1 + 1 + 1;
constexpr int kNoticeEntryMinBytes = 8 + 2;
// Each server entry names up to 255 ports in 6 bytes; a reply may name at most this many
// endpoints in all, so a long reply cannot blow up into millions of records.
constexpr size_t kMaxEndpoints = 65536;

// Rewinds a reply to its body; false for a message that cannot be read at all.
bool StartBody(JDMsgClass* message) {
  if (!message || !message->Bytes() || message->Status != JDMsgClass::StatusOk ||
      message->Length < JDMsgClass::HeaderSize) {
    return false;
  }
  message->Position = JDMsgClass::HeaderSize;
  return true;
}

// True when a count read from the reply fits the bytes that follow it.
bool CountFits(int64_t count, int entryBytes, const JDMsgClass* message) {
  return count >= 0 && count <= message->Remaining() / entryBytes;
}

bool Sound(const JDMsgClass* message) { return message->Status == JDMsgClass::StatusOk; }

std::string TextOf(const StrBufferPtr& text) { return text ? text->str() : std::string(); }

// The transport's receiver of a main-server reply's endpoint.
std::function<void(const std::string&, uint16_t)>& MainServerSink() {
  static std::function<void(const std::string&, uint16_t)> sink;
  return sink;
}

}  // namespace

void AppIni::SetMainServerSink(std::function<void(const std::string& host, uint16_t port)> sink) {
  MainServerSink() = std::move(sink);
}

bool AppIni::ParseMainServerAddress(JDMsgClass* message) {
  if (!StartBody(message)) {
    VLOG("unreadable reply");
    return false;
  }
  const int64_t serverTime = message->pop64();
  const uint16_t port = message->popu16();
  const std::string host = TextOf(message->popjdptr());
  if (!Sound(message) || host.empty()) {
    VLOG("damaged main-server reply (status %d, %d bytes)", message->Status, message->Length);
    return false;
  }
  if (MainServerSink()) MainServerSink()(host, port);
  ServerTime = serverTime;
  ServerTimeBase = GetLocalTimeStamp();
  ServerTimeBaseSet = true;
  return true;
}

bool AppIni::ParseSystemServerInfo(JDMsgClass* message) {
  if (!StartBody(message)) {
    VLOG("unreadable reply");
    return false;
  }
  const uint32_t count = message->popu32();
  if (!Sound(message) || !CountFits(count, kServerEntryMinBytes, message)) {
    VLOG("damaged server list: count %u for %d bytes", count, message->Remaining());
    return false;
  }
  std::vector<ABSocketAddress> lists[4];  // main, type 2, checker, judge
  std::vector<ABServerGroupInfoPtr> groups;
  std::vector<ABServerGroupInfoPtr> portGroups;
  const int64_t now = GetLocalTimeStamp();
  size_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const int8_t type = message->pop8();
    const std::string host = TextOf(message->popjdptr());
    const uint16_t firstPort = message->popu16();
    const uint8_t portCount = message->popu8();
    if (!Sound(message)) {
      VLOG("damaged server list: entry %u of %u cut short", i, count);
      return false;
    }
    if (type < 1 || type > 4) continue;
    // Ports beyond 65535 cannot be addressed; an entry that would run past it keeps the ports
    // it can name.
    const int usable = std::min<int>(portCount, 65536 - firstPort);
    if (usable < portCount) {
      VLOG("server %s:%d count %d runs past the last port", host.c_str(), firstPort, portCount);
    }
    total += static_cast<size_t>(usable);
    if (total > kMaxEndpoints) {
      VLOG("server list names more than %zu endpoints, refused", kMaxEndpoints);
      return false;
    }
    ABServerGroupInfoPtr group;
    if (type == 1 && usable > 0) {
      group = new ABServerGroupInfo();
      group->Key = GetSocketIpAddr(host);
      group->PortCount = usable;
      group->NextIndex = 0;
      group->Time = now;
    }
    for (int p = 0; p < usable; ++p) {
      ABSocketAddress endpoint(host, static_cast<uint16_t>(firstPort + p));
      lists[type - 1].push_back(endpoint);
      if (group) {
        group->Sockets.push_back(endpoint);
        ABServerGroupInfoPtr single(new ABServerGroupInfo());
        single->Key = group->Key;
        single->PortCount = 1;
        single->Time = now;
        single->Sockets.push_back(endpoint);
        portGroups.push_back(single);
      }
    }
    if (group) groups.push_back(group);
  }
  MainServerList = std::move(lists[0]);
  Type2ServerList = std::move(lists[1]);
  CheckerServerList = std::move(lists[2]);
  JudgeServerList = std::move(lists[3]);
  MainServerGroups = std::move(groups);
  MainServerPortGroups = std::move(portGroups);
  MainServerIndex = 0;
  CheckerServerIndex = 0;
  JudgeServerIndex = 0;
  return true;
}

bool AppIni::ParseSystemCode3(JDMsgClass* message) {
  if (!StartBody(message)) {
    VLOG("unreadable reply");
    return false;
  }
  const int8_t byte1 = message->pop8();
  const int8_t byte2 = message->pop8();
  const int32_t stepCount = message->pop32();
  if (!Sound(message) || !CountFits(stepCount, kStepEntryBytes, message)) {
    VLOG("damaged system codes: step count %d for %d bytes", stepCount, message->Remaining());
    return false;
  }
  std::vector<BPowerStepInfo2Ptr> steps;
  steps.reserve(static_cast<size_t>(stepCount));
  for (int32_t i = 0; i < stepCount; ++i) {
    BPowerStepInfo2Ptr step(new BPowerStepInfo2());
    step->AStep = message->popu8();
    step->ScoreLimit = message->pop32();
    step->BStep = message->pop8();
    step->StepSub = message->pop8();
    steps.push_back(step);
  }
  const int32_t groupCount = message->pop32();
  if (!Sound(message) || !CountFits(groupCount, kGroupEntryBytes, message)) {
    VLOG("damaged system codes: group count %d for %d bytes", groupCount, message->Remaining());
    return false;
  }
  std::vector<BPowerGroupPtr> groups;
  groups.reserve(static_cast<size_t>(groupCount));
  for (int32_t i = 0; i < groupCount; ++i) {
    BPowerGroupPtr group(new BPowerGroup());
    group->GroupNo = message->pop8();
    group->MinAStep = message->popu8();
    group->MaxAStep = message->popu8();
    groups.push_back(group);
  }
  if (!Sound(message)) return false;  // cannot happen after the count checks; kept as a guard
  SystemCodeByte1 = byte1;
  SystemCodeByte2 = byte2;
  StepTable = std::move(steps);
  GroupTable = std::move(groups);
  return true;
}

bool AppIni::ParseNoticeInfo(JDMsgClass* message) {
  if (!StartBody(message)) {
    VLOG("unreadable reply");
    return false;
  }
  const int16_t count = message->pop16();
  if (!Sound(message) || !CountFits(count, kNoticeEntryMinBytes, message)) {
    VLOG("damaged notices: count %d for %d bytes", count, message->Remaining());
    return false;
  }
  std::vector<NoticeInfo2Ptr> notices;
  for (int16_t i = 0; i < count; ++i) {
    const int64_t number = message->pop64();
    StrBufferPtr text = message->popjdptr();
    if (!Sound(message)) {
      VLOG("damaged notices: notice %d of %d cut short", i, count);
      return false;
    }
    if (!text) continue;
    NoticeInfo2Ptr notice(new NoticeInfo2());
    notice->NoticeNo = number;
    notice->Text = text->str();
    notices.push_back(notice);
  }
  Notices = std::move(notices);
  if (count > 0) SetConfigDateValue("NoticeInfoCheck");
  return true;
}

