// Directory, service state, settings, system codes, notices and the update package.
#include <algorithm>

#include "server/CommandTable.h"

namespace varnok::server {

namespace {
// A stop is told to loading clients only while it lasts: a stop start in 6301 halts loading.
bool StopInProgress(const ServerConfig& c, int64_t now) {
  return c.stopStart != 0 && c.stopEnd != 0 && c.stopStart <= now && now < c.stopEnd;
}
}  // namespace

JDMsgPtr CommandTable::OnServiceState(Call& call) {
  call.body.Finish();
  JDMsgPtr r = Reply(call);
  bool stopped = StopInProgress(config_, call.now);
  r->push(static_cast<int64_t>(stopped ? config_.stopStart : 0));
  r->push(static_cast<int64_t>(stopped ? config_.stopEnd : 0));
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnMainServer(Call& call) {
  call.body.Finish();
  JDMsgPtr r = Reply(call);
  uint16_t port = mainPorts_.empty() ? config_.mainPort : mainPorts_[nextMainPort_++ % mainPorts_.size()];
  r->push(static_cast<int64_t>(call.now));
  r->push(port);
  r->push(config_.advertisedHost.empty() ? config_.bindHost : config_.advertisedHost);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnSettings(Call& call) {
  call.body.Finish();
  JDMsgPtr r = Reply(call);
  r->push(config_.settingsDate);
  r->push(static_cast<int64_t>(call.now));
  r->push(static_cast<int64_t>(config_.stopStart));
  r->push(static_cast<int64_t>(config_.stopEnd));
  r->push(config_.forceVersion);
  r->push(config_.currentVersion);
  r->push(static_cast<int32_t>(0));
  r->push(config_.loginVersion);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnServerList(Call& call) {
  call.body.Finish();
  std::vector<ServerListEntry> entries = config_.serverList;
  if (entries.empty()) {
    // The list describes ports as first port + count, so each run of consecutive ports of
    // this server (ephemeral ports need not be consecutive) becomes one main entry.
    std::vector<uint16_t> ports = mainPorts_;
    if (ports.empty()) {
      for (int i = 0; i < config_.mainPortCount; ++i) ports.push_back(static_cast<uint16_t>(config_.mainPort + i));
    }
    std::sort(ports.begin(), ports.end());
    const std::string host = config_.advertisedHost.empty() ? config_.bindHost : config_.advertisedHost;
    for (uint16_t p : ports) {
      if (!entries.empty() && entries.back().firstPort + entries.back().portCount == p &&
          entries.back().portCount < 255) {
        ++entries.back().portCount;
      } else {
        entries.push_back({1, host, p, 1});
      }
    }
  }
  JDMsgPtr r = Reply(call);
  r->push(static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) {
    r->push(e.type);
    r->push(e.host);
    r->push(e.firstPort);
    r->push(e.portCount);
  }
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnSystemCodes(Call& call) {
  call.body.Finish();
  JDMsgPtr r = Reply(call);
  r->push(config_.boardsPerTest);
  r->push(config_.codeByte2);
  r->push(static_cast<int32_t>(config_.steps.size()));
  for (const auto& s : config_.steps) {
    r->push(s.aStep);
    r->push(s.scoreLimit);
    r->push(s.bStep);
    r->push(s.stepSub);
  }
  r->push(static_cast<int32_t>(config_.levelGroups.size()));
  for (const auto& g : config_.levelGroups) {
    r->push(g.groupNo);
    r->push(g.minAStep);
    r->push(g.maxAStep);
  }
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnNotices(Call& call) {
  // The asking user's number follows (for the settings screen's request it may be left
  // out); a known user reads the notices in the account's language where the settings have
  // them.
  std::string language;
  if (call.request.Command == net::Command::OfficialView || call.body.Remaining() > 0) {
    const uint32_t userNo = call.body.U32();
    if (auto account = storage_.FindAccount(userNo)) language = account->language;
  }
  call.body.Finish();
  auto notices = storage_.ListNotices();
  JDMsgPtr r = Reply(call);
  r->push(static_cast<int16_t>(notices.size()));
  for (const auto& n : notices) {
    std::string text = n.text;
    for (const auto& row : config_.notices) {
      if (row.noticeNo != n.noticeNo) continue;
      auto it = row.translations.find(language);
      if (it != row.translations.end()) text = it->second;
    }
    r->push(static_cast<int64_t>(n.noticeNo));
    r->push(text);
  }
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnUpdatePackage(Call& call) {
  call.body.Finish();
  JDMsgPtr r = Reply(call);
  r->push(static_cast<int16_t>(config_.updateLocation.empty() ? 0 : 1));
  if (!config_.updateLocation.empty()) r->push(config_.updateLocation);
  Finish(call, *r);
  return r;
}

}  // namespace varnok::server
