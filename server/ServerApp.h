#pragma once
// One running server: configuration, storage, the command table and the sockets, put
// together. Tests start it on ephemeral loopback ports in a thread of its own; the program
// runs it on the calling thread until a stop signal.
#include <atomic>
#include <memory>
#include <thread>

#include "platform/core/Clock.h"
#include "server/CommandTable.h"
#include "server/PasswordHasher.h"
#include "server/ServerConfig.h"
#include "server/SqliteStorage.h"
#include "server/UdpServer.h"

namespace varnok::server {

class ServerApp {
 public:
  // Opens (or creates) the database and restores the live sessions. Throws ConfigError when
  // the shared secret is missing, StorageError when the database is unusable.
  explicit ServerApp(ServerConfig config,
                     std::shared_ptr<platform::Clock> clock = platform::RealClock::Shared());
  ~ServerApp();

  // Binds the sockets (throws Poco::Exception when a port is taken).
  void Bind();
  // Serves on the calling thread until stop is set.
  void Run(const std::atomic<bool>& stop);
  // Binds and serves on a thread of its own until Stop().
  void Start();
  void Stop();

  // "service 21001, router 21101, host check 21201, main 21300" of the bound sockets.
  std::string Describe() const;

  const ServerConfig& Config() const { return config_; }
  UdpServer& Udp() { return *udp_; }
  Storage& Store() { return *storage_; }
  CommandTable& Table() { return *table_; }

 private:
  ServerConfig config_;
  std::shared_ptr<platform::Clock> clock_;
  std::unique_ptr<SqliteStorage> storage_;
  PasswordHasher hasher_;
  std::unique_ptr<CommandTable> table_;
  std::unique_ptr<UdpServer> udp_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace varnok::server
