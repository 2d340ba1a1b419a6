// A request whose transaction the database gives up because of another, concurrent one is
// run again and answered as done, its write committed; the other writer's work stays too.
// Real writers on the backend under test: on SQLite a second connection holding the write
// lock past the server's busy wait; on PostgreSQL a second connection that makes a deadlock
// of which the server's transaction is the victim.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "net/codec/PacketLayer.h"
#include "platform/core/Clock.h"
#include "server/OpenStorage.h"
#include "server/ServerApp.h"
#include "tests/server/HeardReply.h"
#include "tests/server/RawClient.h"
#include "tests/server/ServerTestKit.h"

using namespace varnok::server;
using namespace varnok::server::testkit;

namespace {

// The server may wait out a held lock before it answers.
constexpr int kReplyWaitMs = 5000;

// Waits (bounded) until done() holds; false when it never did.
template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A libpq connection of the test's own, with statements run one by one.
class PgWriter {
 public:
  explicit PgWriter(const std::string& connection) : conn_(PQconnectdb(connection.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_));
  }
  ~PgWriter() { PQfinish(conn_); }
  // Runs sql; returns the first value of the first row ("" when none); throws on failure.
  std::string Exec(const std::string& sql) {
    PGresult* r = PQexec(conn_, sql.c_str());
    ExecStatusType status = PQresultStatus(r);
    std::string value = status == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    std::string why = PQresultErrorMessage(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw std::runtime_error(why);
    return value;
  }

 private:
  PGconn* conn_;
};

class ConflictRetry : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestSecret();
    config = TestConfig(dir);
    config.sqliteBusyMillis = 20;
    if (OnPostgres()) {
      // The server's connections look for a deadlock soon after they start waiting; the
      // test's own connection only much later, so the server's transaction is the victim.
      PgWriter(config.postgresConnection)
          .Exec("ALTER DATABASE " + DatabaseName() + " SET deadlock_timeout = '200ms'");
    }
    app = std::make_unique<ServerApp>(config);
    AccountRecord a;
    a.name = "han";
    a.passwordHash = PasswordHasher(config.pbkdf2Iterations).Hash(Digest("pw"));
    userNo = app->Store().InsertAccount(a);
    app->Start();
    port = app->MainPorts()[0];
    Heard h = Ask(client, Req(1342).u32(0).text("han").text(Digest("pw")).text("kr").text("x")
                              .text("op").text("ko").text("").i8(0).i32(33).i8(0).Make(),
                  port, kReplyWaitMs);
    ASSERT_EQ(h.command, 1343);
    key = h.msg->pop64();
    ASSERT_EQ(Ask(client, Save("first"), port, kReplyWaitMs).command, 3003);
  }
  void TearDown() override {
    if (app) app->Stop();
  }

  std::string DatabaseName() const {
    const std::string& c = config.postgresConnection;
    size_t at = c.find("dbname=");
    return c.substr(at + 7, c.find(' ', at) == std::string::npos ? std::string::npos
                                                                 : c.find(' ', at) - at - 7);
  }
  // Makes the server's transaction a deadlock victim: another transaction holds the group's
  // row while `start` sets the server waiting for it, then asks for the session's row the
  // server already holds, and commits once the server has let go.
  void DeadlockWhile(uint32_t owner, int64_t group, int64_t sessionKey, const std::function<void()>& start,
                     const char* waiter) {
    PgWriter other(config.postgresConnection);
    PgWriter watcher(config.postgresConnection);
    other.Exec("SET deadlock_timeout = '10s'");
    other.Exec("BEGIN");
    other.Exec("UPDATE academy_groups SET extra_text = 'held' WHERE owner = " + std::to_string(owner) +
               " AND group_key = " + std::to_string(group));
    start();
    ASSERT_TRUE(WaitFor([&] {
      return watcher.Exec("SELECT COUNT(*) FROM pg_locks WHERE NOT granted") != "0";
    })) << waiter << " never waited for the held row";
    // Blocks until the server's transaction is chosen as the victim and lets go of the row.
    other.Exec("UPDATE sessions SET socket_index = socket_index WHERE login_key = " + std::to_string(sessionKey));
    other.Exec("COMMIT");
  }
  JDMsgPtr Save(const std::string& name) { return SaveOf(key, userNo, kGroup, name); }
  static JDMsgPtr SaveOf(int64_t key, uint32_t userNo, int64_t group, const std::string& name) {
    return Req(3002).i64(key).u32(userNo).i64(group).i16(1).text(name).text("Han").text("a")
        .text("b").Make();
  }

  static constexpr int64_t kGroup = 77;
  TempDir dir;
  ServerConfig config;
  std::unique_ptr<ServerApp> app;
  RawClient client;
  uint32_t userNo = 0;
  int64_t key = 0;
  uint16_t port = 0;
};

TEST_F(ConflictRetry, SqliteWriteWaitingPastTheBusyTimeIsRunAgainAndAnswered) {
  if (OnPostgres()) GTEST_SKIP() << "the busy wait is SQLite's";
  // Another connection takes the write lock and keeps it until the server has given up once.
  std::promise<void> holding;
  std::future<bool> writer = std::async(std::launch::async, [&] {
    SqliteStorage other(config.databasePath);
    bool retried = false;
    other.InTransaction([&] {
      other.PutNotice({9, "written while the server waited"});
      holding.set_value();
      retried = WaitFor([&] { return app->Udp().ConflictRetries() >= 1; });
    });
    return retried;
  });
  holding.get_future().wait();
  Heard h = Ask(client, Save("second"), port, kReplyWaitMs);
  ASSERT_TRUE(writer.get()) << "the server never met the held lock";
  EXPECT_EQ(h.command, 3003) << "error code " << h.code;
  EXPECT_EQ(app->Store().FindGroup(userNo, kGroup)->name, "second");
  bool noticeKept = false;
  for (const auto& n : app->Store().ListNotices()) noticeKept = noticeKept || n.noticeNo == 9;
  EXPECT_TRUE(noticeKept);
}

TEST_F(ConflictRetry, PostgresDeadlockVictimIsRunAgainAndAnswered) {
  if (!OnPostgres()) GTEST_SKIP() << "deadlock detection is PostgreSQL's";
  // The other transaction holds the group's row; the server's request takes its session's
  // row, then waits for the group; the other then waits for the session: a deadlock.
  std::future<Heard> answer;
  ASSERT_NO_FATAL_FAILURE(DeadlockWhile(userNo, kGroup, key, [&] {
    answer = std::async(std::launch::async, [&] { return Ask(client, Save("second"), port, kReplyWaitMs); });
  }, "the server's request"));
  Heard h = answer.get();
  EXPECT_EQ(h.command, 3003) << "error code " << h.code;
  EXPECT_GE(app->Udp().ConflictRetries(), 1u);
  auto group = app->Store().FindGroup(userNo, kGroup);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->name, "second");
  EXPECT_EQ(group->extraText, "held");
}

TEST_F(ConflictRetry, PostgresDeadlockVictimLaterInABatchRunsInTheNextTransaction) {
  if (!OnPostgres()) GTEST_SKIP() << "deadlock detection is PostgreSQL's";
  // A second account, logged in and with a group of its own.
  AccountRecord a;
  a.name = "kim";
  a.passwordHash = PasswordHasher(config.pbkdf2Iterations).Hash(Digest("pw"));
  const uint32_t kimNo = app->Store().InsertAccount(a);
  RawClient kimClient;
  Heard h = Ask(kimClient, Req(1342).u32(0).text("kim").text(Digest("pw")).text("kr").text("x")
                               .text("op").text("ko").text("").i8(0).i32(33).i8(0).Make(),
                port, kReplyWaitMs);
  ASSERT_EQ(h.command, 1343);
  const int64_t kimKey = h.msg->pop64();
  const int64_t kimGroup = 78;
  ASSERT_EQ(Ask(kimClient, SaveOf(kimKey, kimNo, kimGroup, "first"), port, kReplyWaitMs).command, 3003);

  // A loop of its own, fed both saves as one batch: han's (the lower port) runs first, kim's
  // second meets the deadlock.
  auto db = OpenStorage(config);
  PasswordHasher hasher(config.pbkdf2Iterations);
  CommandTable table(config, *db, hasher, [] { return varnok::platform::LocalWallMicros(); });
  UdpServer loop(config, table, varnok::platform::RealClock::Shared(), db.get());
  std::map<int64_t, Heard> replies;
  loop.SetTransmit([&](size_t, const ClientAddress&, const uint8_t* data, size_t n) {
    varnok::net::PacketHeader ph;
    if (varnok::net::ParsePacketHeader(data, static_cast<int>(n), ph) != varnok::net::kPacketSound ||
        ph.kind != varnok::net::kPacketData) {
      return;
    }
    replies[ph.msgNo] = Decode(std::vector<uint8_t>(data + 20, data + n));
  });
  JDMsgPtr hanSave = Save("second"), kimSave = SaveOf(kimKey, kimNo, kimGroup, "second");
  auto feed = [&](const JDMsgPtr& m, uint16_t fromPort) {
    for (const auto& p : varnok::net::CutIntoPackets(m->Bytes(), m->Length, m->MsgNo)) {
      loop.HandleDatagram(3, ClientAddress{"127.0.0.1", fromPort}, p->data,
                          static_cast<size_t>(p->len));
    }
  };
  feed(hanSave, 1);
  feed(kimSave, 2);

  std::future<void> batch;
  ASSERT_NO_FATAL_FAILURE(DeadlockWhile(
      kimNo, kimGroup, kimKey, [&] { batch = std::async(std::launch::async, [&] { loop.Step(); }); }, "the batch"));
  batch.get();
  EXPECT_GE(loop.ConflictRetries(), 1u);
  EXPECT_EQ(replies[hanSave->MsgNo].command, 3003) << "error code " << replies[hanSave->MsgNo].code;
  EXPECT_EQ(replies[kimSave->MsgNo].command, 3003) << "error code " << replies[kimSave->MsgNo].code;
  EXPECT_EQ(app->Store().FindGroup(userNo, kGroup)->name, "second");
  auto kims = app->Store().FindGroup(kimNo, kimGroup);
  ASSERT_TRUE(kims);
  EXPECT_EQ(kims->name, "second");
  EXPECT_EQ(kims->extraText, "held");
}

}  // namespace
