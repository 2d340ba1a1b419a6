#include "server/ServerApp.h"

#include "net/MsgDigest.h"
#include "platform/core/Deployment.h"
#include "platform/core/Log.h"
#include "settings/Helpers.h"

namespace varnok::server {

ServerApp::ServerApp(ServerConfig config, std::shared_ptr<platform::Clock> clock)
    : config_(std::move(config)), clock_(std::move(clock)), hasher_(config_.pbkdf2Iterations) {
  config_.Validate();
  try {
    if (net::GetPassword().empty()) throw platform::DeploymentError("empty setting secret.digest");
  } catch (const platform::DeploymentError& e) {
    throw ConfigError(std::string("deployment: ") + e.what());
  }
  if (config_.pbkdf2Iterations < PasswordHasher::kDefaultIterations) {
    VLOG("password hashing uses %d iterations (below %d; for tests only)", config_.pbkdf2Iterations,
         PasswordHasher::kDefaultIterations);
  }
  storage_ = std::make_unique<SqliteStorage>(config_.databasePath);
  for (const auto& n : config_.notices) storage_->PutNotice({n.noticeNo, n.text});
  table_ = std::make_unique<CommandTable>(config_, *storage_, hasher_, [] { return GetLocalTimeStamp(); });
  for (const auto& s : storage_->LoadSessions()) {
    Session live;
    live.loginKey = s.loginKey;
    live.userNo = s.userNo;
    live.client = {s.host, s.port};
    live.socketIndex = 3;
    live.loginMsgNo = s.loginMsgNo;
    live.restoredNewestMsgNo = s.newestMsgNo;
    table_->Sessions().Open(live);
  }
  udp_ = std::make_unique<UdpServer>(config_, *table_, clock_, storage_.get());
}

ServerApp::~ServerApp() { Stop(); }

void ServerApp::Bind() { udp_->Bind(); }

void ServerApp::Run(const std::atomic<bool>& stop) { udp_->Run(stop); }

void ServerApp::Start() {
  Bind();
  stop_ = false;
  thread_ = std::thread([this] { udp_->Run(stop_); });
}

void ServerApp::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::string ServerApp::Describe() const {
  std::string main;
  for (uint16_t p : udp_->MainPorts()) main += (main.empty() ? "" : ",") + std::to_string(p);
  return "service " + std::to_string(udp_->ServicePort()) + ", router " +
         std::to_string(udp_->RouterPort()) + ", host check " + std::to_string(udp_->HostCheckPort()) +
         ", main " + main;
}

}  // namespace varnok::server
