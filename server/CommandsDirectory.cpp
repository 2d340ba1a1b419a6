// Directory, service state, settings, system codes, notices and the update package.
#include <algorithm>

#include "net/wire/StartupBodies.h"
#include "server/CommandTable.h"

namespace varnok::server {

namespace {
// A stop is told to loading clients only while it lasts: a stop start in 6301 halts loading.
bool StopInProgress(const ServerConfig& c, int64_t now) {
  return c.stopStart != 0 && c.stopEnd != 0 && c.stopStart <= now && now < c.stopEnd;
}
}  // namespace

JDMsgPtr CommandTable::OnServiceState(Call& call) {
  wire::ServiceStopInfoRequest::Read(call.body);
  call.body.Finish();
  JDMsgPtr r = Reply(call);
  const bool stopped = StopInProgress(config_, call.now);
  wire::ServiceStateReply{stopped ? config_.stopStart : 0, stopped ? config_.stopEnd : 0}.Write(*r);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnMainServer(Call& call) {
  wire::GetServerRequest::Read(call.body);
  call.body.Finish();
  JDMsgPtr r = Reply(call);
  uint16_t port = mainPorts_.empty() ? config_.mainPort : mainPorts_[nextMainPort_++ % mainPorts_.size()];
  wire::MainServerReply{call.now, port, config_.advertisedHost.empty() ? config_.bindHost : config_.advertisedHost}
      .Write(*r);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnSettings(Call& call) {
  wire::SystemSettingDateRequest::Read(call.body);
  call.body.Finish();
  return Answer(call, // The seventh field is not used by any client.
  wire::SystemSettingsReply{config_.settingsDate, call.now, config_.stopStart, config_.stopEnd,
                            config_.forceVersion, config_.currentVersion, 0, config_.loginVersion}
      );
}

JDMsgPtr CommandTable::OnServerList(Call& call) {
  wire::ServerInfoRequest::Read(call.body);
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
  return Answer(call, wire::ServerListReply{std::move(entries)});
}

JDMsgPtr CommandTable::OnSystemCodes(Call& call) {
  wire::SystemCodeRequest::Read(call.body);
  call.body.Finish();
  return Answer(call,
                wire::SystemCodesReply{config_.boardsPerTest, config_.codeByte2, config_.steps, config_.levelGroups});
}

JDMsgPtr CommandTable::OnNotices(Call& call) {
  // The asking user's number follows (for the settings screen's request it may be left
  // out); a known user reads the notices in the account's language where the settings have
  // them.
  const std::optional<uint32_t> userNo = call.request.Command == net::Command::OfficialView
                                              ? wire::OfficialViewRequest::Read(call.body).userNo
                                              : wire::OfficialListRequest::Read(call.body).userNo;
  call.body.Finish();
  std::string language;
  if (userNo) {
    if (auto account = storage_.FindAccount(*userNo)) language = account->language;
  }
  wire::NoticesReply reply;
  for (const auto& n : storage_.ListNotices()) {
    std::string text = n.text;
    for (const auto& row : config_.notices) {
      if (row.noticeNo != n.noticeNo) continue;
      auto it = row.translations.find(language);
      if (it != row.translations.end()) text = it->second;
    }
    reply.notices.push_back({static_cast<int64_t>(n.noticeNo), text});
  }
  return Answer(call, reply);
}

JDMsgPtr CommandTable::OnUpdatePackage(Call& call) {
  wire::UpdateApkInfoRequest::Read(call.body);
  call.body.Finish();
  const auto offered = static_cast<int16_t>(config_.updateLocation.empty() ? 0 : 1);
  return Answer(call, wire::UpdatePackageReply{offered, config_.updateLocation});
}

}  // namespace varnok::server
