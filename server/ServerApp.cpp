/*
 * Builds the parts of a running server and runs them on threads. The constructor gives each loop
 * its own storage, command table and socket server, and the mail worker another storage. A caller
 * either calls Bind and then Run, which blocks until the caller's flag is set, or calls Start,
 * which binds by itself and goes on until Stop.
 */
#include "server/ServerApp.h"

#include <algorithm>

#include "net/codec/MsgDigest.h"
#include "platform/core/Deployment.h"
#include "platform/core/Log.h"
#include "server/OpenStorage.h"

namespace varnok::server {

ServerApp::ServerApp(ServerConfig config, std::shared_ptr<platform::Clock> clock)
    : config_(std::move(config)), clock_(std::move(clock)), hasher_(config_.pbkdf2Iterations) {
  config_.Validate();
  try {
    // An empty secret is thrown as a DeploymentError so that the catch below turns it into the
    // same ConfigError as a failed lookup.
    if (net::GetPassword().empty()) throw platform::DeploymentError("empty setting secret.digest");
  } catch (const platform::DeploymentError& e) {
    throw ConfigError(std::string("deployment: ") + e.what());
  }
  if (config_.pbkdf2Iterations < PasswordHasher::kDefaultIterations) {
    VLOG("password hashing uses %d iterations (below %d; for tests only)", config_.pbkdf2Iterations,
         PasswordHasher::kDefaultIterations);
  }
  // The loops share the cores: their workers together are the configured number.
  int workers = std::max(1, config_.PasswordWorkerCount() / config_.loops);
  // The share is rounded down but is at least 1: 8 workers over 3 loops give 2 each, 2 over 4 give
  // 1 each.
  for (int i = 0; i < config_.loops; ++i) {
    auto loop = std::make_unique<Loop>();
    loop->storage = OpenStorage(config_);
    // All loops open the same database, so the notices are written once.
    if (i == 0) {
      for (const auto& n : config_.notices) loop->storage->PutNotice({n.noticeNo, n.text});
    }
    loop->table = std::make_unique<CommandTable>(config_, *loop->storage, hasher_,
                                                 [] { return platform::LocalWallMicros(); });
    loop->udp = std::make_unique<UdpServer>(config_, *loop->table, clock_, loop->storage.get(),
                                            &hasher_, workers);
    loops_.push_back(std::move(loop));
  }
  mailStorage_ = OpenStorage(config_);
  mail_ = std::make_unique<MailDelivery>(config_, *mailStorage_, MakeMailCourier(config_),
                                         [] { return platform::LocalWallMicros(); });
  if (config_.mailRelayHost.empty()) {
    VLOG("no mail relay is set (mail.relay.host): each mail, such as a new password, is written as"
         " an .eml file to %s", config_.MailDropFolder().c_str());
  } else {
    VLOG("mail is sent to %s", mail_->Describe().c_str());
  }
}

ServerApp::~ServerApp() { Stop(); }

Storage& ServerApp::Store() {
  if (!inspect_) inspect_ = OpenStorage(config_);
  return *inspect_;
}

void ServerApp::Bind() {
  for (size_t i = 0; i < loops_.size(); ++i) loops_[i]->udp->Bind(static_cast<int>(i));
  // Every loop names all main ports to clients (1001, 1005).
  std::vector<uint16_t> ports = MainPorts();
  // Needs a second pass: the full list exists only once every loop has bound.
  for (auto& loop : loops_) loop->table->SetMainPorts(ports);
}

std::vector<uint16_t> ServerApp::MainPorts() const {
  std::vector<uint16_t> ports;
  for (const auto& loop : loops_) {
    for (uint16_t p : loop->udp->MainPorts()) ports.push_back(p);
  }
  return ports;
}

void ServerApp::Run(const std::atomic<bool>& stop) {
  std::vector<std::thread> others;
  // Loop 0 runs on the calling thread below, so only the others get threads. They watch the same
  // flag and are joined further down, since destroying a joinable thread ends the process.
  for (size_t i = 1; i < loops_.size(); ++i) {
    others.emplace_back([this, i, &stop] { loops_[i]->udp->Run(stop); });
  }
  mail_->Start();
  loops_[0]->udp->Run(stop);
  for (auto& t : others) t.join();
  mail_->Stop();
}

void ServerApp::Start() {
  Bind();
  // Cleared before the threads start, or a Start after a Stop would end at once.
  stop_ = false;
  for (auto& loop : loops_) {
    UdpServer* udp = loop->udp.get();
    loop->thread = std::thread([this, udp] { udp->Run(stop_); });
  }
  mail_->Start();
}

void ServerApp::Stop() {
  // The flag must be set before the joins, which would otherwise wait for loops still running.
  stop_ = true;
  for (auto& loop : loops_) {
    if (loop->thread.joinable()) loop->thread.join();
  }
  if (mail_) mail_->Stop();
}

std::string ServerApp::Describe() const {
  std::string main;
  for (uint16_t p : MainPorts()) main += (main.empty() ? "" : ",") + std::to_string(p);
  const UdpServer& first = *loops_[0]->udp;
  return "service " + std::to_string(first.ServicePort()) + ", router " +
         std::to_string(first.RouterPort()) + ", host check " +
         std::to_string(first.HostCheckPort()) + ", main " + main;
}

}  // namespace varnok::server
