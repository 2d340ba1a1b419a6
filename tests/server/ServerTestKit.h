#pragma once
// Shared pieces of the server tests: a temporary folder, a fast test configuration on the
// backend under test, a request builder that writes body fields in order, and reply decoding.
//
// The backend is chosen by $VARNOK_TEST_STORAGE: "sqlite" (the default) or "postgresql". On
// PostgreSQL every configuration gets a fresh database on the throwaway cluster that
// scripts/test-postgres started for the run (ctest's "postgres" fixture); its connection text
// is $VARNOK_TEST_POSTGRES or the cluster's conninfo file in the build folder. No cluster is
// an error naming what is missing, never a silent fall-back to SQLite.
#include <Poco/Data/PostgreSQL/Connector.h>
#include <Poco/Data/Session.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "net/codec/JDMsgClass.h"
#include "net/codec/MsgDigest.h"
#include "platform/core/Deployment.h"
#include "server/OpenStorage.h"
#include "server/ServerConfig.h"

namespace varnok::server::testkit {

// The shared secret every server test runs with.
inline void UseTestSecret() {
  platform::Deployment::Shared().Set("secret.digest", "t3st-s3cret-key");
}

// A folder removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir() : path_(Poco::TemporaryFile::tempName()) { Poco::File(path_).createDirectories(); }
  ~TempDir() {
    try {
      Poco::File(path_).remove(true);
    } catch (...) {
    }
  }
  std::string Path(const std::string& name = "") const {
    return name.empty() ? path_ : Poco::Path(path_, name).toString();
  }

 private:
  std::string path_;
};

// True when the tests run on PostgreSQL.
inline bool OnPostgres() {
  const char* backend = std::getenv("VARNOK_TEST_STORAGE");
  return backend != nullptr && std::string(backend) == "postgresql";
}

// The connection text of the test cluster (its "postgres" database); throws when none runs.
inline std::string TestClusterConnection() {
  if (const char* env = std::getenv("VARNOK_TEST_POSTGRES")) return env;
#ifdef VARNOK_BINARY_DIR
  std::string path = std::string(VARNOK_BINARY_DIR) + "/test-postgres/conninfo";
#else
  std::string path = "test-postgres/conninfo";
#endif
  std::ifstream in(path);
  std::string text;
  if (!in || !std::getline(in, text) || text.empty()) {
    throw std::runtime_error(
        "VARNOK_TEST_STORAGE=postgresql but no test cluster runs: " + path +
        " is missing (start one with scripts/test-postgres start <folder>, or run the test"
        " through ctest, whose postgres fixture does)");
  }
  return text;
}

// A new empty database on the test cluster; returns its connection text.
inline std::string FreshPostgresDatabase() {
  std::string cluster = TestClusterConnection();
  Poco::Data::PostgreSQL::Connector::registerConnector();
  std::random_device rd;
  std::string name = "varnok_t" + std::to_string(rd()) + "_" + std::to_string(rd());
  {
    Poco::Data::Session admin("PostgreSQL", cluster);
    admin << "CREATE DATABASE " + name, Poco::Data::Keywords::now;
  }
  std::string connection;
  for (size_t at = 0; at < cluster.size();) {
    size_t end = cluster.find(' ', at);
    std::string word = cluster.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!word.empty() && word.rfind("dbname=", 0) != 0) connection += word + " ";
    at = end == std::string::npos ? cluster.size() : end + 1;
  }
  return connection + "dbname=" + name;
}

// Defaults on ephemeral loopback ports with a cheap password hash, on the backend under test
// (a database of its own for each call).
inline ServerConfig TestConfig(const TempDir& dir) {
  ServerConfig c = ServerConfig::Defaults();
  c.servicePort = c.routerPort = c.hostCheckPort = c.mainPort = 0;
  c.pbkdf2Iterations = 1000;
  c.passwordWorkers = 2;
  c.databasePath = dir.Path("varnok.db");
  if (OnPostgres()) {
    c.storageBackend = "postgresql";
    c.postgresConnection = FreshPostgresDatabase();
  }
  c.notices = {{1, "first notice", {}}, {2, "second notice", {}}};
  return c;
}

// A storage of the backend under test on a fresh database.
inline std::unique_ptr<SqlStorage> TestStorage(const TempDir& dir) {
  return OpenStorage(TestConfig(dir));
}

// Builds a request body field by field; Make() writes the header.
class Req {
 public:
  explicit Req(uint16_t command) : command_(command), msg_(JDMsgClass::create()) {}
  Req& i8(int8_t v) { msg_->push(v); return *this; }
  Req& u8(uint8_t v) { msg_->push(v); return *this; }
  Req& i16(int16_t v) { msg_->push(v); return *this; }
  Req& u16(uint16_t v) { msg_->push(v); return *this; }
  Req& i32(int32_t v) { msg_->push(v); return *this; }
  Req& u32(uint32_t v) { msg_->push(v); return *this; }
  Req& i64(int64_t v) { msg_->push(v); return *this; }
  Req& text(const std::string& v) { msg_->push(v); return *this; }
  // The message with a header; msgNo 0 takes a fresh number.
  JDMsgPtr Make(int64_t msgNo = 0) {
    msg_->MakeHeader(command_, msgNo == 0 ? JDMsgClass::GetNewMsgNo() : msgNo, true);
    return msg_;
  }

 private:
  uint16_t command_;
  JDMsgPtr msg_;
};

// A copy of a built message as the receiver sees it: header parsed, position at the body.
inline JDMsgPtr Received(const JDMsgClass& sent, const std::string& host = "127.0.0.1",
                         uint16_t port = 40000) {
  ByteBufferPtr bytes = ByteBuffer::copyOf(sent.Bytes(), sent.Length);
  JDMsgPtr m(JDMsgClass::create(bytes.get(), ABSocketAddress(host, port)));
  m->ParseHeader();
  return m;
}

inline std::string Digest(const std::string& plain) { return GetPasswordString(plain); }

}  // namespace varnok::server::testkit
