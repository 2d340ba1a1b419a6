#pragma once
// Shared pieces of the server tests: a temporary folder, a fast test configuration, a
// request builder that writes body fields in order, and reply decoding.
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <cstdint>
#include <string>

#include "net/JDMsgClass.h"
#include "net/MsgDigest.h"
#include "platform/core/Deployment.h"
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

// Defaults on ephemeral loopback ports with a cheap password hash.
inline ServerConfig TestConfig(const TempDir& dir) {
  ServerConfig c = ServerConfig::Defaults();
  c.servicePort = c.routerPort = c.hostCheckPort = c.mainPort = 0;
  c.pbkdf2Iterations = 1000;
  c.databasePath = dir.Path("varnok.db");
  c.notices = {{1, "first notice"}, {2, "second notice"}};
  return c;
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
