// The lost-password mail as a manager receives it: asked for through the command table,
// delivered by the outbox worker to an SMTP relay on loopback (the sink of SmtpSink.h) or, with
// no relay, written to the drop folder; a relay that is down or puts a mail off loses nothing,
// a refused mail is given up, and no log line ever holds the password. Time is the test's own.
#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Timestamp.h>
#include <Poco/Timezone.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/codec/ProtocolNumbers.h"
#include "platform/core/Log.h"
#include "server/CommandTable.h"
#include "server/MailCourier.h"
#include "server/MailDelivery.h"
#include "server/ServerApp.h"
#include "tests/server/ServerTestKit.h"
#include "tests/server/SmtpSink.h"

using namespace varnok::server;
using namespace varnok::server::testkit;
namespace Command = varnok::net::Command;

namespace {

constexpr int64_t kSecond = 1000000;

// The server's wall clock as it stamps mails: the local time read as UTC.
int64_t WallNow() { return Poco::Timestamp().epochMicroseconds() + int64_t(Poco::Timezone::tzd()) * kSecond; }

// The password of a lost-password mail's text ("... is: <password>").
std::string PasswordIn(const std::string& text) {
  size_t at = text.find("is: ");
  return at == std::string::npos ? std::string() : text.substr(at + 4, 10);
}

class MailRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestSecret();
    config = TestConfig(dir);
    // On SQLite the folder is the default one beside the database file.
    if (OnPostgres()) config.mailDropDir = dir.Path("mail");
    varnok::platform::SetLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex);
      log.push_back(line);
    });
    db = OpenStorage(config);
    table = std::make_unique<CommandTable>(config, *db, hasher, [this] { return now; });
  }
  void TearDown() override {
    varnok::platform::SetLogSink({});
    // Whatever a test did, the passwords it saw were never logged.
    for (const auto& password : passwords) {
      for (const auto& line : log) EXPECT_EQ(line.find(password), std::string::npos) << line;
    }
  }

  JDMsgPtr Send(Req req, const ClientAddress& from = {"127.0.0.1", 40001}) {
    msgNo += kSecond / 10;
    JDMsgPtr sent = req.Make(msgNo);
    PasswordAnswers answers;
    Outcome out = table->Handle(*Received(*sent, from.host, from.port), from, 3, &answers);
    for (int rerun = 0; out.pending && rerun < 8; ++rerun) {
      answers.Work(*out.pending, hasher);
      out = table->Handle(*Received(*sent, from.host, from.port), from, 3, &answers);
    }
    return out.reply ? Received(*out.reply) : JDMsgPtr();
  }
  static int32_t Code(JDMsgPtr reply) {
    if (!reply || reply->Command != Command::ErrorReply) return 0;
    reply->popu16();
    return reply->pop32();
  }
  // Registers a manager with the e-mail address.
  void Manager(const std::string& name, const std::string& email) {
    JDMsgPtr check = Send(Req(Command::RegisterCheck).text("Kim").i32(900101).text("010"));
    ASSERT_EQ(check->Command, Command::RegisterCheck + 1);
    int64_t key = check->pop64();
    Req r(Command::Register);
    r.i64(key).text(name).text(Digest("secret1")).text("kr").text("op").text("ko").text(email).i8(0).i32(33).i8(0);
    ASSERT_EQ(Send(r)->Command, Command::LoginReply);
  }
  // Asks for a new password as the login screen does; the reply's code (0: done).
  int32_t LostPassword(const std::string& name, const std::string& email) {
    return Code(Send(Req(Command::LostPassword).text(name).text("ko").text(email)));
  }
  bool LogsInWith(const std::string& name, const std::string& password) {
    Req r(Command::LoginEdu);
    r.u32(0).text(name).text(Digest(password)).text("kr").text(name).text("op").text("ko").text("").i8(0).i32(33).i8(0);
    return Send(r)->Command == Command::LoginEduReply;
  }
  std::unique_ptr<MailDelivery> Delivery() {
    return std::make_unique<MailDelivery>(config, *db, MakeMailCourier(config), [this] { return now; });
  }
  void UseRelay(const SmtpSink& sink) {
    config.mailRelayHost = "127.0.0.1";
    config.mailRelayPort = sink.Port();
    config.mailRelayTimeoutMicros = 5 * kSecond;
  }
  int LogLinesWith(const std::string& text) {
    std::lock_guard<std::mutex> lock(logMutex);
    int n = 0;
    for (const auto& line : log) n += line.find(text) != std::string::npos;
    return n;
  }

  TempDir dir;
  ServerConfig config;
  std::unique_ptr<SqlStorage> db;
  PasswordHasher hasher{1000};
  std::unique_ptr<CommandTable> table;
  int64_t now = 1766500000LL * kSecond;
  int64_t msgNo = 1766500000LL * kSecond;
  std::mutex logMutex;
  std::vector<std::string> log;
  std::vector<std::string> passwords;  // seen in mails: never in the log
};

TEST_F(MailRoad, TheRelayReceivesTheMailWithTheRecipientAndThePasswordThatLogsIn) {
  SmtpSink sink;
  UseRelay(sink);
  config.mailFrom = "Varnok academy <noreply@academy.test>";
  Manager("teacher1", "teacher1@example.org");
  ASSERT_EQ(LostPassword("teacher1", "Teacher1@Example.org"), 0);
  auto delivery = Delivery();
  EXPECT_EQ(delivery->Sweep(), 1);

  ASSERT_EQ(sink.Messages().size(), 1u);
  SmtpSink::Message m = sink.Messages()[0];
  EXPECT_EQ(m.from, "noreply@academy.test");
  EXPECT_EQ(m.to, std::vector<std::string>{"teacher1@example.org"});
  EXPECT_NE(m.data.find("To: <teacher1@example.org>"), std::string::npos) << m.data;
  EXPECT_NE(m.data.find("Subject: Your new Varnok password"), std::string::npos) << m.data;
  EXPECT_NE(m.data.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos) << m.data;
  std::string password = PasswordIn(m.data);
  passwords.push_back(password);
  ASSERT_EQ(password.size(), 10u) << m.data;
  EXPECT_TRUE(LogsInWith("teacher1", password));

  // Sent once: the outbox keeps the line, not the password, and the next pass sends nothing.
  auto outbox = db->ListMail();
  ASSERT_EQ(outbox.size(), 1u);
  EXPECT_EQ(outbox[0].state, MailState::Sent);
  EXPECT_EQ(outbox[0].body, "");
  EXPECT_EQ(outbox[0].attempts, 1);
  now += kSecond * 3600;
  EXPECT_EQ(delivery->Sweep(), 0);
  EXPECT_EQ(sink.Connections(), 1);
  EXPECT_EQ(LogLinesWith("sent to the relay 127.0.0.1:" + std::to_string(sink.Port())), 1);
}

TEST_F(MailRoad, ARelayThatIsDownLosesNothingAndIsLoggedOnce) {
  SmtpSink sink(/*up=*/false);
  UseRelay(sink);
  config.mailRetryFirstMicros = 30 * kSecond;
  config.mailRetryMaxMicros = 120 * kSecond;
  Manager("teacher1", "teacher1@example.org");
  Manager("teacher2", "teacher2@example.org");
  ASSERT_EQ(LostPassword("teacher1", "teacher1@example.org"), 0);
  ASSERT_EQ(LostPassword("teacher2", "teacher2@example.org"), 0);
  std::vector<std::string> queued;
  for (const auto& mail : db->ListMail()) queued.push_back(PasswordIn(mail.body));
  passwords = queued;
  auto delivery = Delivery();

  // Down for a while: tried with waits of 30, 60, 120, 120 s; one line says so.
  EXPECT_EQ(delivery->Sweep(), 0);
  EXPECT_TRUE(delivery->RelayFailing());
  for (int64_t wait : {29, 1, 59, 1, 119, 1, 120}) {
    now += wait * kSecond;
    EXPECT_EQ(delivery->Sweep(), 0) << wait;
  }
  EXPECT_EQ(LogLinesWith("mail cannot go to the relay"), 1);
  for (const auto& mail : db->ListMail()) {
    EXPECT_EQ(mail.state, MailState::Waiting);
    EXPECT_EQ(PasswordIn(mail.body).size(), 10u);
  }
  // Only the first mail was tried, at each of the five times the relay was due.
  EXPECT_EQ(db->ListMail()[0].attempts, 5);
  EXPECT_EQ(db->ListMail()[1].attempts, 0);

  // Up again: both arrive, once each, at the relay's next try; one line says it works again.
  sink.Up();
  now += 60 * kSecond;
  EXPECT_EQ(delivery->Sweep(), 0);  // its wait is not over yet
  now += 60 * kSecond;
  EXPECT_EQ(delivery->Sweep(), 2);
  EXPECT_FALSE(delivery->RelayFailing());
  ASSERT_TRUE(sink.AwaitMessages(2));
  auto got = sink.Messages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].to, std::vector<std::string>{"teacher1@example.org"});
  EXPECT_EQ(got[1].to, std::vector<std::string>{"teacher2@example.org"});
  EXPECT_EQ(PasswordIn(got[0].data), queued[0]);
  EXPECT_EQ(PasswordIn(got[1].data), queued[1]);
  EXPECT_EQ(LogLinesWith("mail goes to the relay"), 1);
  now += 3600 * kSecond;
  EXPECT_EQ(delivery->Sweep(), 0);
  EXPECT_EQ(sink.Messages().size(), 2u);
  EXPECT_TRUE(LogsInWith("teacher2", queued[1]));
}

// What the relay answers a recipient decides the mail's course.
TEST_F(MailRoad, TheRelaysAnswerToARecipientDecidesBetweenLaterAndNever) {
  struct Case {
    const char* what;
    std::string answer;  // to the first RCPT TO of the address
    MailState after;     // after a pass and another one 30 s later
    size_t received;
    int attempts;
  } cases[] = {
      {"accepted", "250 ok", MailState::Sent, 1, 1},
      {"put off once (greylisting)", "451 try again later", MailState::Sent, 1, 2},
      {"no such mailbox", "550 no such user", MailState::GivenUp, 0, 1},
      {"a policy refusal", "554 refused", MailState::GivenUp, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmtpSink sink;
    sink.AnswerRecipient("kim@", c.answer, 1);
    UseRelay(sink);
    config.mailRetryFirstMicros = 30 * kSecond;
    auto delivery = Delivery();
    MailRecord mail{0, "kim@example.org", "Your new Varnok password", "your new password is: Abcdefgh23\n", now};
    db->AppendMail(mail);
    delivery->Sweep();
    now += 30 * kSecond;
    delivery->Sweep();
    auto stored = db->ListMail().back();
    EXPECT_EQ(stored.id, mail.id);
    EXPECT_EQ(stored.state, c.after);
    EXPECT_EQ(stored.attempts, c.attempts);
    EXPECT_EQ(sink.Messages().size(), c.received);
    if (c.after == MailState::GivenUp) {
      EXPECT_EQ(stored.body, "");
      EXPECT_EQ(LogLinesWith("mail " + std::to_string(mail.id) + " given up"), 1);
    }
    EXPECT_FALSE(delivery->RelayFailing());
  }
  passwords.push_back("Abcdefgh23");
}

TEST_F(MailRoad, AddressesThatWouldChangeTheCommandOrTheHeadersAreNeverSent) {
  SmtpSink sink;
  UseRelay(sink);
  auto delivery = Delivery();
  for (std::string bad : {"kim@example.org\r\nRCPT TO:<x@evil.test>", "kim@example.org>\nBcc: x@evil.test",
                          "no-at-sign", "@example.org", "kim@", "a@b@c", "kim lee@example.org"}) {
    MailRecord mail{0, bad, "s", "b", now};
    db->AppendMail(mail);
  }
  EXPECT_EQ(delivery->Sweep(), 0);
  for (const auto& mail : db->ListMail()) EXPECT_EQ(mail.state, MailState::GivenUp) << mail.recipient;
  EXPECT_EQ(sink.Connections(), 0);
  for (const char* good : {"kim@example.org", "kim.lee+go@academy.example.co.kr"}) {
    EXPECT_TRUE(IsPlainMailAddress(good)) << good;
  }
}

TEST_F(MailRoad, WithoutARelayEachMailIsAFileOnlyItsOwnerReads) {
  ASSERT_TRUE(config.mailRelayHost.empty());
  Manager("teacher1", "teacher1@example.org");
  ASSERT_EQ(LostPassword("teacher1", "teacher1@example.org"), 0);
  auto delivery = Delivery();
  EXPECT_EQ(delivery->Describe(), "the folder " + dir.Path("mail"));
  EXPECT_EQ(delivery->Sweep(), 1);

  auto outbox = db->ListMail();
  ASSERT_EQ(outbox.size(), 1u);
  EXPECT_EQ(outbox[0].state, MailState::Written);
  EXPECT_EQ(outbox[0].body, "");
  const std::string path = dir.Path("mail/" + MailFileName(outbox[0]));
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("To: <teacher1@example.org>"), std::string::npos) << text.str();
  std::string password = PasswordIn(text.str());
  passwords.push_back(password);
  EXPECT_TRUE(LogsInWith("teacher1", password));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dir.Path("mail").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(LogLinesWith("written to " + path + " (no mail relay is set"), 1);
  EXPECT_FALSE(Poco::File(path + ".part").exists());

  // A folder that cannot be written is the relay being down: the mail waits.
  config.mailDropDir = dir.Path("mail/" + MailFileName(outbox[0]) + "/inside-a-file");
  auto blocked = Delivery();
  MailRecord second{0, "teacher1@example.org", "s", "your new password is: Zyxwvuts98\n", now};
  db->AppendMail(second);
  passwords.push_back("Zyxwvuts98");
  EXPECT_EQ(blocked->Sweep(), 0);
  EXPECT_EQ(db->ListMail().back().state, MailState::Waiting);
  EXPECT_EQ(LogLinesWith("mail cannot go to the folder"), 1);
}

TEST_F(MailRoad, TheOutboxIsBoundedAndOldMailsAreGivenUp) {
  config.mailQueueMax = 2;
  config.lostPasswordPerAccount = 10;
  Manager("teacher1", "teacher1@example.org");
  EXPECT_EQ(LostPassword("teacher1", "teacher1@example.org"), 0);
  EXPECT_EQ(LostPassword("teacher1", "teacher1@example.org"), 0);
  // Full: refused in words, nothing queued, and the old password still works.
  EXPECT_EQ(LostPassword("teacher1", "teacher1@example.org"), kErrWithText);
  EXPECT_EQ(db->ListMail().size(), 2u);
  EXPECT_EQ(LogLinesWith("mails wait in the outbox"), 1);
  for (const auto& mail : db->ListMail()) passwords.push_back(PasswordIn(mail.body));
  EXPECT_TRUE(LogsInWith("teacher1", "secret1"));

  // Mails the relay never took within the expiry are given up unsent; the outbox has room.
  SmtpSink sink;
  UseRelay(sink);
  now += config.mailExpiryMicros + kSecond;
  EXPECT_EQ(Delivery()->Sweep(), 0);
  for (const auto& mail : db->ListMail()) EXPECT_EQ(mail.state, MailState::GivenUp);
  EXPECT_EQ(sink.Connections(), 0);
  EXPECT_EQ(LostPassword("teacher1", "teacher1@example.org"), 0);
}

TEST_F(MailRoad, AMailIsClaimedByOneWorkerOnly) {
  MailRecord mail{0, "kim@example.org", "s", "b", now};
  db->AppendMail(mail);
  auto other = OpenStorage(config);
  auto due = db->ListDueMail(now, 10);
  ASSERT_EQ(due.size(), 1u);
  // Two workers read it due at once; the first claim wins, the second finds it taken.
  EXPECT_TRUE(db->ClaimMail(mail.id, due[0].nextAttempt, now + 60 * kSecond));
  EXPECT_FALSE(other->ClaimMail(mail.id, due[0].nextAttempt, now + 60 * kSecond));
  EXPECT_TRUE(other->ListDueMail(now + 59 * kSecond, 10).empty());
  // A worker that died while sending leaves it due again once the lease is over.
  EXPECT_EQ(other->ListDueMail(now + 60 * kSecond, 10).size(), 1u);
  EXPECT_EQ(db->CountWaitingMail(), 1);
  db->FinishMail(mail.id, MailState::Sent, now);
  EXPECT_EQ(db->CountWaitingMail(), 0);
  EXPECT_TRUE(other->ListDueMail(now + 3600 * kSecond, 10).empty());
}

// The running server delivers on its own worker while the loops serve.
TEST_F(MailRoad, TheRunningServerDeliversOnItsOwnThread) {
  SmtpSink sink;
  UseRelay(sink);
  config.mailPollMicros = 20000;
  ServerApp app(config);
  app.Start();
  MailRecord mail{0, "kim@example.org", "Your new Varnok password", "your new password is: Qrstuvwx45\n",
                  WallNow()};
  passwords.push_back("Qrstuvwx45");
  app.Store().AppendMail(mail);
  ASSERT_TRUE(sink.AwaitMessages(1));
  EXPECT_EQ(PasswordIn(sink.Messages()[0].data), "Qrstuvwx45");
  app.Stop();
  EXPECT_EQ(app.Store().ListMail()[0].state, MailState::Sent);
  EXPECT_EQ(LogLinesWith("mail is sent to the relay 127.0.0.1:" + std::to_string(sink.Port())), 1);
}

TEST_F(MailRoad, TheRunningServerWithoutARelaySaysWhereTheMailsGo) {
  config.mailPollMicros = 20000;
  ServerApp app(config);
  app.Start();
  MailRecord mail{0, "kim@example.org", "Your new Varnok password", "your new password is: Mnpqrstu67\n",
                  WallNow()};
  passwords.push_back("Mnpqrstu67");
  app.Store().AppendMail(mail);
  const std::string path = dir.Path("mail/" + MailFileName(mail));
  for (int i = 0; i < 500 && !Poco::File(path).exists(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Poco::File(path).exists()) << path;
  app.Stop();
  EXPECT_EQ(LogLinesWith("no mail relay is set (mail.relay.host): each mail, such as a new password, is written as"
                         " an .eml file to " + dir.Path("mail")), 1);
}

TEST(MailSettings, AreReadCheckedAndPlaceTheFolderBesideTheDatabase) {
  ServerConfig c = ServerConfig::LoadText(
      "mail.relay.host = smtp.academy.test\nmail.relay.port = 2525\nmail.relay.timeout.seconds = 7\n"
      "mail.from = Academy <a@academy.test>\nmail.queue.max = 5\nmail.retry.first.seconds = 10\n"
      "mail.retry.max.seconds = 600\nmail.expiry.hours = 3\nmail.poll.ms = 250\n");
  EXPECT_TRUE(c.warnings.empty());
  EXPECT_EQ(c.mailRelayHost, "smtp.academy.test");
  EXPECT_EQ(c.mailRelayPort, 2525);
  EXPECT_EQ(c.mailRelayTimeoutMicros, 7 * kSecond);
  EXPECT_EQ(c.mailFrom, "Academy <a@academy.test>");
  EXPECT_EQ(c.mailQueueMax, 5);
  EXPECT_EQ(c.mailRetryFirstMicros, 10 * kSecond);
  EXPECT_EQ(c.mailRetryMaxMicros, 600 * kSecond);
  EXPECT_EQ(c.mailExpiryMicros, 3 * 3600 * kSecond);
  EXPECT_EQ(c.mailPollMicros, 250000);
  EXPECT_EQ(MakeMailCourier(c)->Describe(), "the relay smtp.academy.test:2525");

  EXPECT_EQ(ServerConfig::LoadText("storage.path = /srv/varnok/varnok.db\n").MailDropFolder(), "/srv/varnok/mail");
  EXPECT_EQ(ServerConfig::LoadText("mail.drop.dir = /tmp/x\n").MailDropFolder(), "/tmp/x");
  for (const char* bad : {"mail.relay.port = 0\n", "mail.from = nobody\n", "mail.queue.max = 0\n",
                          "mail.retry.first.seconds = 60\nmail.retry.max.seconds = 30\n", "mail.poll.ms = 1\n"}) {
    EXPECT_THROW(ServerConfig::LoadText(bad), ConfigError) << bad;
  }
}

}  // namespace
