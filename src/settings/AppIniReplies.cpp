// The server directory's reply decoders (1001, 1005, 1217, 11073): each reply read whole by its
// strict reader before AppIni changes.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "net/wire/ReadReply.h"
#include "net/wire/StartupBodies.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/Helpers.h"

namespace {

namespace wire = varnok::wire;

// Each server entry names up to 255 ports; a reply may name at most this many endpoints in
// all, so a long reply cannot blow up into millions of records.
constexpr size_t kMaxEndpoints = 65536;

// The transport's receiver of a main-server reply's endpoint.
std::function<void(const std::string&, uint16_t)>& MainServerSink() {
  // The static is built on the first call, so the sink exists whichever code asks for it first,
  // and it starts out empty.
  static std::function<void(const std::string&, uint16_t)> sink;
  return sink;
}

}  // namespace

// Replaces the earlier sink. An empty function turns delivery off, because ParseMainServerAddress
// tests the sink before calling it.
void AppIni::SetMainServerSink(std::function<void(const std::string& host, uint16_t port)> sink) {
  MainServerSink() = std::move(sink);
}

bool AppIni::ParseMainServerAddress(JDMsgClass* message) {
  const auto reply = wire::ReadReply<wire::MainServerReply>(message, "main-server reply");
  if (!reply) return false;
  // An empty host fails the reply before the sink or the clock fields are touched, so the previous
  // server time stays in force.
  if (reply->host.empty()) {
    VLOG("main-server reply names no host");
    return false;
  }
  // Calling an empty std::function throws, hence the test. The sink runs before the time is
  // stored, so a sink that reads ServerTime sees the previous value.
  if (MainServerSink()) MainServerSink()(reply->host, reply->port);
  ServerTime = reply->serverTime;
  // Taken right beside ServerTime so that both stamps stand for the same moment; the flag below
  // tells a real pair from unset fields.
  ServerTimeBase = GetLocalTimeStamp();
  ServerTimeBaseSet = true;
  return true;
}

// Fills local lists entry by entry and moves them into the members only after the last one, so a
// refused reply leaves the old lists and indexes standing.
bool AppIni::ParseSystemServerInfo(JDMsgClass* message) {
  const auto reply = wire::ReadReply<wire::ServerListReply>(message, "server list");
  if (!reply) return false;
  std::vector<ABSocketAddress> lists[4];  // main, type 2, checker, judge
  std::vector<ABServerGroupInfoPtr> groups;
  std::vector<ABServerGroupInfoPtr> portGroups;
  const int64_t now = GetLocalTimeStamp();
  size_t total = 0;
  for (const wire::ServerListEntry& entry : reply->entries) {
    const int8_t type = entry.type;
    const std::string& host = entry.host;
    const uint16_t firstPort = entry.firstPort;
    const uint8_t portCount = entry.portCount;
    // The type picks lists[type - 1], so only 1 to 4 may pass. Other entries are skipped without
    // failing the reply or counting toward the limit.
    if (type < 1 || type > 4) continue;
    // Ports beyond 65535 cannot be addressed; an entry that would run past it keeps the ports
    // it can name.
    const int usable = std::min<int>(portCount, 65536 - firstPort);
    // For example, first port 65530 with count 10 gives min(10, 6) = 6, the ports 65530 to 65535.
    if (usable < portCount) {
      VLOG("server %s:%d count %d runs past the last port", host.c_str(), firstPort, portCount);
    }
    // Added up before the entry's records are built, so an oversized reply stops early. A total of
    // exactly 65536 still passes.
    total += static_cast<size_t>(usable);
    if (total > kMaxEndpoints) {
      VLOG("server list names more than %zu endpoints, refused", kMaxEndpoints);
      return false;
    }
    // Stays null for types 2 to 4 and for entries without ports; the tests below rely on that.
    ABServerGroupInfoPtr group;
    if (type == 1 && usable > 0) {
      group = new ABServerGroupInfo();
      // The key is 0 for a host that is not four dotted pieces, so all such hosts share one key.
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
        // Each main-server port also gets a group of its own under the host's key: a host with 3
        // ports yields one group of three sockets and three groups of one.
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
  // An index kept from a longer old list could point past the end of the new one.
  MainServerIndex = 0;
  CheckerServerIndex = 0;
  JudgeServerIndex = 0;
  return true;
}

// Both tables are complete before either member changes, and their rows keep the order of the
// reply.
bool AppIni::ParseSystemCode3(JDMsgClass* message) {
  const auto reply = wire::ReadReply<wire::SystemCodesReply>(message, "system codes");
  if (!reply) return false;
  std::vector<BPowerStepInfo2Ptr> steps;
  steps.reserve(reply->steps.size());
  for (const wire::StepRow& row : reply->steps) {
    BPowerStepInfo2Ptr step(new BPowerStepInfo2());
    step->AStep = row.aStep;
    step->ScoreLimit = row.scoreLimit;
    step->BStep = row.bStep;
    step->StepSub = row.stepSub;
    steps.push_back(step);
  }
  std::vector<BPowerGroupPtr> groups;
  groups.reserve(reply->groups.size());
  for (const wire::LevelGroupRow& row : reply->groups) {
    BPowerGroupPtr group(new BPowerGroup());
    group->GroupNo = row.groupNo;
    group->MinAStep = row.minAStep;
    group->MaxAStep = row.maxAStep;
    groups.push_back(group);
  }
  SystemCodeByte1 = reply->codeByte1;
  SystemCodeByte2 = reply->codeByte2;
  StepTable = std::move(steps);
  GroupTable = std::move(groups);
  return true;
}

bool AppIni::ParseNoticeInfo(JDMsgClass* message) {
  const auto reply = wire::ReadReply<wire::NoticesReply>(message, "notices");
  if (!reply) return false;
  std::vector<NoticeInfo2Ptr> notices;
  for (const wire::Notice& n : reply->notices) {
    // An empty text travels as an absent one: such a notice says nothing and is skipped.
    if (n.text.empty()) continue;
    NoticeInfo2Ptr notice(new NoticeInfo2());
    notice->NoticeNo = n.noticeNo;
    notice->Text = n.text;
    notices.push_back(notice);
  }
  // Replaces the old notices even when nothing was kept, so a reply without texts empties the
  // list.
  Notices = std::move(notices);
  // Tests the reply and not the kept notices: a reply of only empty texts still stores today's
  // date, while one with no notices leaves the stored date alone.
  if (!reply->notices.empty()) SetConfigDateValue("NoticeInfoCheck");
  return true;
}
