#pragma once
// One running server: configuration, storage, the command tables and the sockets, put
// together. With server.loops above 1 it runs that many loops, each on its own thread with
// its own database connection, command table and run of main ports; they share nothing but
// the database, exactly as separate processes sharing it would. Tests start it on ephemeral
// loopback ports in threads of its own; the program runs it until a stop signal. Beside the
// loops a worker of its own delivers the mail outbox (MailDelivery).
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "server/CommandTable.h"
#include "server/MailDelivery.h"
#include "server/PasswordHasher.h"
#include "server/ServerConfig.h"
#include "server/SqliteStorage.h"
#include "server/UdpServer.h"

namespace varnok::server {

class ServerApp {
 public:
  // Opens (or creates) the database. Throws ConfigError when the shared secret is missing,
  // StorageError when the database is unusable.
  explicit ServerApp(ServerConfig config,
                     std::shared_ptr<platform::Clock> clock = platform::RealClock::Shared());
  ~ServerApp();

  // Binds the sockets of every loop (throws Poco::Exception when a port is taken).
  void Bind();
  // Serves on the calling thread (and one more thread per further loop) until stop is set.
  void Run(const std::atomic<bool>& stop);
  // Binds and serves on threads of its own until Stop().
  void Start();
  void Stop();

  // "service 21001, router 21101, host check 21201, main 21300" of the bound sockets.
  std::string Describe() const;

  const ServerConfig& Config() const { return config_; }
  // The first loop's parts (the one serving the directory ports).
  UdpServer& Udp(size_t loop = 0) { return *loops_.at(loop)->udp; }
  CommandTable& Table(size_t loop = 0) { return *loops_.at(loop)->table; }
  size_t Loops() const { return loops_.size(); }
  // A connection of its own to the server's database, for reading and seeding from another
  // thread than the loops' (tests, benches).
  Storage& Store();
  // Every main port of every loop, in order.
  std::vector<uint16_t> MainPorts() const;
  // The worker delivering the outbox (running while the server serves).
  MailDelivery& Mail() { return *mail_; }

 private:
  struct Loop {
    std::unique_ptr<SqlStorage> storage;
    std::unique_ptr<CommandTable> table;
    std::unique_ptr<UdpServer> udp;
    std::thread thread;
  };

  ServerConfig config_;
  std::shared_ptr<platform::Clock> clock_;
  PasswordHasher hasher_;
  std::vector<std::unique_ptr<Loop>> loops_;
  std::unique_ptr<SqlStorage> inspect_;
  std::unique_ptr<SqlStorage> mailStorage_;  // the mail worker's own connection
  std::unique_ptr<MailDelivery> mail_;
  std::atomic<bool> stop_{false};
};

}  // namespace varnok::server
