// The requests anyone can send without a session, as a stranger would use them: texts that
// are not clean UTF-8, device accounts under academy names, lost-password mails in a row, and a
// registration check that runs again after a restart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/codec/ProtocolNumbers.h"
#include "server/CommandTable.h"
#include "server/SqliteStorage.h"
#include "tests/server/ServerTestKit.h"

using namespace varnok::server;
using namespace varnok::server::testkit;
namespace Command = varnok::net::Command;

namespace {

constexpr int64_t kSecond = 1000000;

class Sessionless : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestSecret();
    config = TestConfig(dir);
    Restart();
  }
  // A new command table on the same database, as after a restart of the server.
  void Restart() {
    table.reset();
    db = std::make_unique<SqliteStorage>(config.databasePath);
    table = std::make_unique<CommandTable>(config, *db, hasher, [this] { return now; });
  }

  // Handled as the running server does: password work goes to the pool (done here) and the
  // request runs again from the start with its answer.
  JDMsgPtr Send(Req req, const ClientAddress& from, int64_t number = 0) {
    msgNo += kSecond / 10;
    JDMsgPtr sent = req.Make(number != 0 ? number : msgNo);
    PasswordAnswers answers;
    Outcome out = table->Handle(*Received(*sent, from.host, from.port), from, 3, &answers);
    for (int rerun = 0; out.pending && rerun < 8; ++rerun) {
      answers.Work(*out.pending, hasher);
      out = table->Handle(*Received(*sent, from.host, from.port), from, 3, &answers);
    }
    EXPECT_FALSE(out.pending.has_value());
    return out.reply ? Received(*out.reply) : JDMsgPtr();
  }
  // The error code of a reply, 0 for an ordinary reply.
  static int32_t Code(JDMsgPtr reply) {
    if (!reply || reply->Command != Command::ErrorReply) return 0;
    reply->popu16();
    return reply->pop32();
  }

  int64_t RegistrationKey(const ClientAddress& at) {
    JDMsgPtr r = Send(Req(Command::RegisterCheck).text("Kim").i32(900101).text("010"), at);
    EXPECT_EQ(r->Command, Command::RegisterCheck + 1);
    return r->pop64();
  }
  Req Registration(int64_t key, const std::string& name) {
    Req r(Command::Register);
    r.i64(key).text(name).text(Digest("secret1")).text("kr").text("op").text("ko")
        .text("a@example.org").i8(0).i32(33).i8(0);
    return r;
  }
  static Req DeviceRegistration(const std::string& name) {
    Req r(Command::UserReg);
    r.text(name).text(Digest("device")).text("kr").text(name).text("op").text("ko").text("")
        .i8(0).i32(33).i8(0);
    return r;
  }
  static Req Login(const std::string& name, const std::string& password) {
    Req r(Command::LoginEdu);
    r.u32(0).text(name).text(Digest(password)).text("kr").text(name).text("op").text("ko").text("")
        .i8(0).i32(33).i8(0);
    return r;
  }

  TempDir dir;
  ServerConfig config;
  std::unique_ptr<SqliteStorage> db;
  PasswordHasher hasher{1000};
  std::unique_ptr<CommandTable> table;
  int64_t now = 1766500000LL * kSecond;
  int64_t msgNo = 1766500000LL * kSecond;
  ClientAddress A{"127.0.0.1", 40001}, B{"10.1.2.3", 40002};
};

// Names and texts must be valid UTF-8 without control or bidirectional-control characters.
TEST_F(Sessionless, OnlyCleanTextIsStored) {
  struct Case {
    const char* what;
    std::string name;
    bool stored;
  };
  const std::vector<Case> cases = {
      {"Korean name", "\xEA\xB9\x80\xEC\xB2\xA0\xEC\x88\x98", true},
      {"Latin name", "teacher_01", true},
      {"sixty continuation bytes", std::string(60, '\x80'), false},
      {"truncated sequence", "kim\xEA\xB9", false},
      {"overlong slash", "a\xC0\xAF", false},
      {"surrogate", "a\xED\xA0\x80", false},
      {"beyond U+10FFFF", "a\xF4\x90\x80\x80", false},
      {"newline", "kim\nlee", false},
      {"escape", "kim\x1B[2J", false},
      {"DEL", "kim\x7F", false},
      {"C1 control", "kim\xC2\x85", false},
      {"right-to-left override", "kim\xE2\x80\xAEgnp.exe", false},
      {"isolate", "kim\xE2\x81\xA6x", false},
      {"right-to-left mark", "kim\xE2\x80\x8F", false},
  };
  for (const auto& c : cases) {
    int32_t code = Code(Send(Registration(RegistrationKey(A), c.name), A));
    EXPECT_EQ(code == 0, c.stored) << c.what << " code " << code;
    EXPECT_EQ(db->FindAccountByName(c.name).has_value(), c.stored) << c.what;
    if (!c.stored) {
      EXPECT_EQ(code, kErrInvalidField) << c.what;
    }
  }
  // The same holds for the texts of the registration check.
  EXPECT_EQ(Code(Send(Req(Command::RegisterCheck).text("Kim\xE2\x80\xAE").i32(900101).text("010"), A)),
            kErrInvalidField);
}

// A device account (1320) can never take a name a manager registers under (1298), and one
// address cannot make device accounts without end.
TEST_F(Sessionless, DeviceRegistrationCannotTakeAcademyNames) {
  const std::vector<std::string> refused = {
      "SeoulAcademy", "Seoul Academy 1", "kim", std::string(256, 'a'), "abcdefghijklmnop\xEA\xB9\x80",
      "bad name with spaces!",
  };
  for (const auto& name : refused) {
    EXPECT_EQ(Code(Send(DeviceRegistration(name), B)), kErrInvalidField) << name;
    EXPECT_FALSE(db->FindAccountByName(name).has_value()) << name;
  }
  EXPECT_EQ(Send(Registration(RegistrationKey(A), "SeoulAcademy"), A)->Command, Command::LoginReply);

  // Device identifiers register, up to the limit per address; other addresses are not held up.
  for (int i = 0; i < config.deviceRegistrationsPerAddress; ++i) {
    std::string id = "0123456789abcdef" + std::to_string(1000 + i);
    EXPECT_EQ(Send(DeviceRegistration(id), B)->Command, Command::UserRegReply) << i;
  }
  EXPECT_EQ(Code(Send(DeviceRegistration("0123456789abcdef-one-more"), B)), kErrWithText);
  EXPECT_FALSE(db->FindAccountByName("0123456789abcdef-one-more").has_value());
  EXPECT_EQ(Send(DeviceRegistration("0123456789abcdef-one-more"), A)->Command, Command::UserRegReply);
  // A registered device logging in through its registration again is not a new account.
  EXPECT_EQ(Send(DeviceRegistration("0123456789abcdef1000"), B)->Command, Command::UserRegReply);
}

// A device registers under an identifier of up to 64 characters, and logs in under it later.
TEST_F(Sessionless, TheLongestDeviceIdentifierLogsIn) {
  const std::string id(64, 'f');
  ASSERT_EQ(Send(DeviceRegistration(id), B)->Command, Command::UserRegReply);
  EXPECT_EQ(Send(Login(id, "device"), B)->Command, Command::LoginEduReply);
  EXPECT_EQ(Code(Send(Login(id + "f", "device"), B)), kErrInvalidField);
}

// The account keeps the device's country as whole characters, whatever letters it is in.
TEST_F(Sessionless, TheCountryIsKeptAsWholeCharacters) {
  const std::string id = "0123456789abcdef-country";
  Req r(Command::UserReg);
  r.text(id).text(Digest("device")).text("\xed\x95\x9c\xea\xb5\xad").text(id).text("op").text("ko").text("")
      .i8(0).i32(33).i8(0);
  ASSERT_EQ(Send(r, B)->Command, Command::UserRegReply);
  EXPECT_EQ(db->FindAccountByName(id)->country, "\xed\x95\x9c\xea\xb5\xad");
}

// Lost-password mails are limited per account and requesting address, per account from
// strangers' addresses and per address; none of them locks the manager out, and strangers
// cannot use up the manager's own share.
TEST_F(Sessionless, LostPasswordRequestsAreLimitedAndKeepTheOldPassword) {
  ASSERT_EQ(Send(Registration(RegistrationKey(A), "manager1"), A)->Command, Command::LoginReply);
  auto lost = [&](const std::string& name, const ClientAddress& from) {
    return Send(Req(Command::LostPassword).text(name).text("ko").text("a@example.org"), from);
  };
  for (int i = 0; i < config.lostPasswordPerRequester; ++i) {
    EXPECT_EQ(lost("manager1", B)->Command, Command::LostPassword + 1) << i;
  }
  EXPECT_EQ(Code(lost("manager1", B)), kErrWithText);
  // Strangers' addresses together have the account's larger share ...
  int mails = config.lostPasswordPerRequester;
  for (int host = 0; mails < config.lostPasswordPerAccount; ++host) {
    ClientAddress stranger{"10.9.9." + std::to_string(host), 1};
    for (int i = 0; i < config.lostPasswordPerRequester && mails < config.lostPasswordPerAccount; ++i, ++mails) {
      EXPECT_EQ(lost("manager1", stranger)->Command, Command::LostPassword + 1) << host;
    }
  }
  EXPECT_EQ(Code(lost("manager1", {"10.9.8.1", 1})), kErrWithText);
  // ... and the address the manager logs in from keeps its own.
  EXPECT_EQ(lost("manager1", A)->Command, Command::LostPassword + 1);
  EXPECT_EQ(db->ListMail().size(), static_cast<size_t>(config.lostPasswordPerAccount + 1));
  EXPECT_EQ(Send(Login("manager1", "secret1"), A)->Command, Command::LoginEduReply);

  // Per address: guesses at many names from one address stop too.
  ClientAddress guesser{"10.7.7.7", 5};
  for (int i = 0; i < config.lostPasswordPerAddress; ++i) {
    EXPECT_EQ(Code(lost("nobody" + std::to_string(i), guesser)), kErrWrongNameOrPassword);
  }
  EXPECT_EQ(Code(lost("nobody-else", guesser)), kErrWithText);

  // An hour later the account may ask again.
  now += config.rateWindowMicros;
  EXPECT_EQ(lost("manager1", B)->Command, Command::LostPassword + 1);
}

// The registration check (3718) resent after a restart, when the reply cache is gone and it
// runs again, hands out the same key and stores no second row.
TEST_F(Sessionless, RegistrationCheckRunsOnceAcrossARestart) {
  JDMsgPtr check = Req(Command::RegisterCheck).text("Kim").i32(900101).text("010").Make(msgNo + kSecond);
  auto run = [&] {
    JDMsgPtr reply = Received(*table->Handle(*Received(*check, A.host, A.port), A, 3).reply);
    EXPECT_EQ(reply->Command, Command::RegisterCheck + 1);
    return reply->pop64();
  };
  int64_t first = run();
  Restart();
  int64_t again = run();
  EXPECT_EQ(again, first);
  // One row: the key is taken once, then it is gone.
  EXPECT_TRUE(db->TakeRegistrationKey(first).has_value());
  EXPECT_FALSE(db->TakeRegistrationKey(first).has_value());
  // Another request with the same content is a new registration with a key of its own.
  EXPECT_NE(RegistrationKey(A), first);
}

}  // namespace
