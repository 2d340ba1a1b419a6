#pragma once
// Set-up shared by the server harnesses: a silent log, a fixed secret, a cheap password hash,
// and a server whose database starts from the same empty file for every input, so that no
// input depends on the one before it.
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "NetFuzzSupport.h"
#include "platform/core/Clock.h"
#include "server/CommandTable.h"
#include "server/SqliteStorage.h"
#include "server/UdpServer.h"

namespace serverfuzz {

struct Server {
  varnok::server::ServerConfig config;
  varnok::server::PasswordHasher hasher{1};
  std::shared_ptr<varnok::platform::ManualClock> clock;
  std::unique_ptr<varnok::server::SqliteStorage> db;
  std::unique_ptr<varnok::server::CommandTable> table;
  std::unique_ptr<varnok::server::UdpServer> udp;
};

// The folder of the databases, made once (in memory when /dev/shm exists) and removed when
// the process exits; its name outlives every static destructor.
inline const std::string& Folder() {
  static const std::string* folder = [] {
    std::string base = Poco::File("/dev/shm").exists() ? "/dev/shm" : Poco::Path::temp();
    auto* dir = new std::string(Poco::Path(base, "varnok-fuzz-" + std::to_string(::getpid())).toString());
    Poco::File(*dir).createDirectories();
    std::atexit([] {
      const std::string cmd = "rm -rf '" + Folder() + "'";
      if (std::system(cmd.c_str()) != 0) return;
    });
    return dir;
  }();
  return *folder;
}

inline std::string DbPath(const std::string& name) { return Poco::Path(Folder(), name).toString(); }

// A fresh server on a copy of the empty database; the previous input's server is gone first.
inline Server& Fresh() {
  static Server s;
  static const bool once = [] {
    netfuzz::Init();
    s.config = varnok::server::ServerConfig::Defaults();
    s.config.pbkdf2Iterations = 1;
    s.config.databasePath = DbPath("live.db");
    { varnok::server::SqliteStorage empty(DbPath("empty.db")); }
    return true;
  }();
  (void)once;
  s.udp.reset();
  s.table.reset();
  s.db.reset();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    Poco::File f(s.config.databasePath + suffix);
    if (f.exists()) f.remove();
  }
  Poco::File(DbPath("empty.db")).copyTo(s.config.databasePath);
  s.clock = std::make_shared<varnok::platform::ManualClock>(1766500000LL * 1000000);
  s.db = std::make_unique<varnok::server::SqliteStorage>(s.config.databasePath);
  auto clock = s.clock;
  s.table = std::make_unique<varnok::server::CommandTable>(s.config, *s.db, s.hasher,
                                                           [clock] { return clock->NowMicros(); });
  s.udp = std::make_unique<varnok::server::UdpServer>(s.config, *s.table, s.clock, s.db.get());
  s.udp->SetTransmit([](size_t, const varnok::server::ClientAddress&, const uint8_t*, size_t) {});
  return s;
}

}  // namespace serverfuzz
