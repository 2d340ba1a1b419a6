// Reading the wait out of a held-back login's error reply: the field is outside input, so
// everything but a wait of 0 s to a day reads as none.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "net/LoginRefusal.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "NetTestSupport.h"

namespace {

namespace Cmd = varnok::net::Command;
using varnok::net::kErrTooManyAttempts;

// One field of the reply's body after the header.
struct Field {
  int width;  // 2 or 4 bytes
  int32_t value;
};

// The reply as the transport receives it: bytes parsed afresh, and the command and code
// already read off, as the transport does before it hands the reply to a screen.
JDMsgPtr Received(uint16_t command, std::initializer_list<Field> body) {
  JDMsgPtr built(JDMsgClass::create());
  for (const Field& f : body) {
    if (f.width == 2) built->push(static_cast<uint16_t>(f.value));
    else built->push(f.value);
  }
  built->MakeHeader(command, int64_t{77}, false);
  ByteBufferPtr bytes = ByteBuffer::copyOf(built->Bytes(), built->Length);
  JDMsgPtr m(JDMsgClass::create(bytes.get(), ABSocketAddress("127.0.0.1", 9000)));
  m->ParseHeader();
  if (Cmd::IsErrorReply(command)) {
    m->popu16();
    m->pop32();
  }
  return m;
}

TEST(LoginRefusal, TheWaitIsReadOnlyFromAWellFormedRefusal) {
  nettest::UseRandomSecret();
  nettest::LogCapture quiet(false);
  const int32_t code = kErrTooManyAttempts;
  struct Case {
    const char* what;
    JDMsgPtr reply;
    std::optional<int32_t> wait;
  };
  Case cases[] = {
      {"a minute", Received(Cmd::ErrorReply, {{2, 1342}, {4, code}, {4, 60}}), 60},
      {"the other error command", Received(Cmd::ErrorReply2, {{2, 1340}, {4, code}, {4, 5}}), 5},
      {"no wait at all", Received(Cmd::ErrorReply, {{2, 1342}, {4, code}, {4, 0}}), 0},
      {"a day", Received(Cmd::ErrorReply, {{2, 1342}, {4, code}, {4, 86400}}), 86400},
      {"a day and a second", Received(Cmd::ErrorReply, {{2, 1342}, {4, code}, {4, 86401}}), std::nullopt},
      {"negative", Received(Cmd::ErrorReply, {{2, 1342}, {4, code}, {4, -1}}), std::nullopt},
      {"the most negative", Received(Cmd::ErrorReply, {{2, 1342}, {4, code}, {4, INT32_MIN}}), std::nullopt},
      {"the largest", Received(Cmd::ErrorReply, {{2, 1342}, {4, code}, {4, INT32_MAX}}), std::nullopt},
      {"missing", Received(Cmd::ErrorReply, {{2, 1342}, {4, code}}), std::nullopt},
      {"cut after two bytes", Received(Cmd::ErrorReply, {{2, 1342}, {4, code}, {2, 60}}), std::nullopt},
      {"bytes after the wait", Received(Cmd::ErrorReply, {{2, 1342}, {4, code}, {4, 30}, {4, 9}}), 30},
      {"another code", Received(Cmd::ErrorReply, {{2, 1342}, {4, varnok::net::kErrWrongNameOrPassword}, {4, 60}}),
       std::nullopt},
      {"no error reply", Received(Cmd::LoginEduReply, {{4, code}, {4, 60}}), std::nullopt},
      {"no reply", JDMsgPtr(), std::nullopt},
  };
  for (Case& c : cases) {
    const int position = c.reply ? c.reply->Position : 0;
    EXPECT_EQ(LoginWaitSecondsOf(c.reply.get()), c.wait) << c.what;
    if (c.reply) {
      EXPECT_EQ(c.reply->Position, position) << c.what << ": the read position moved";
    }
  }
}

}  // namespace
