// The server program killed with SIGKILL at random moments while it writes, round after
// round: the database must stay sound and keep every write that was answered. Then two
// server processes on one database honour each other's logins and replay rules. Runs on the
// backend under test (SQLite, or PostgreSQL with VARNOK_TEST_STORAGE=postgresql).
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include "server/ErrorCodes.h"
#include "server/SqliteStorage.h"
#include "tests/server/RawClient.h"
#include "tests/server/ServerTestKit.h"
#include "tests/support/BuiltProgram.h"

using namespace varnok::server;
using namespace varnok::server::testkit;

namespace {

constexpr int kRounds = 50;

struct Running {
  std::unique_ptr<Poco::ProcessHandle> handle;
  uint16_t mainPort = 0;
};

Running Launch(const TempDir& dir, const ServerConfig& storage) {
  Poco::Pipe out;
  std::vector<std::string> args = {
      "--deployment", dir.Path("deployment.properties"),
      "--set", "storage.backend=" + storage.storageBackend,
      "--set", "storage.path=" + storage.databasePath,
      "--set", "storage.postgresql=" + storage.postgresConnection,
      "--set", "security.pbkdf2.iterations=1000",
      "--set", "server.port.service=0", "--set", "server.port.router=0",
      "--set", "server.port.hostcheck=0", "--set", "server.port.main=0"};
  Running r;
  const auto server = testsupport::Built(std::string(VARNOK_BINARY_DIR) + "/server/varnok-server", args);
  r.handle = std::make_unique<Poco::ProcessHandle>(
      Poco::Process::launch(server.program, server.args, nullptr, &out, nullptr));
  Poco::PipeInputStream in(out);
  std::string line;
  std::getline(in, line);  // "varnok-server listening on ...: ..., main <port>; database ..."
  size_t at = line.find(", main ");
  if (at != std::string::npos) r.mainPort = static_cast<uint16_t>(std::atoi(line.c_str() + at + 7));
  return r;
}

// Sends a request and waits briefly for its reply; empty when none came.
std::vector<uint8_t> Ask(RawClient& raw, JDMsgPtr m, uint16_t port, int waitMs,
                         const std::atomic<bool>* killed = nullptr) {
  raw.SendMessage(*m, port);
  return raw.AwaitMessage(m->MsgNo, nullptr, waitMs, killed);
}

JDMsgPtr Decode(const std::vector<uint8_t>& bytes) {
  ByteBufferPtr b = ByteBuffer::copyOf(bytes.data(), static_cast<int32_t>(bytes.size()));
  JDMsgPtr m(JDMsgClass::create(b.get(), ABSocketAddress("127.0.0.1", 0)));
  m->ParseHeader();
  return m;
}

TEST(ServerCrash, KilledWhileWritingKeepsEveryAnsweredWrite) {
  UseTestSecret();
  TempDir dir;
  {
    std::ofstream(dir.Path("deployment.properties")) << "secret.digest = t3st-s3cret-key\n";
  }
  // The database of the backend under test (a file, or a PostgreSQL database).
  ServerConfig storage = TestConfig(dir);
  std::mt19937 random(20261223);
  const std::string digest = Digest("crash-test");
  std::vector<int64_t> answered;
  uint32_t userNo = 0;
  int endedByKill = 0;

  for (int round = 0; round < kRounds; ++round) {
    Running server = Launch(dir, storage);
    ASSERT_NE(server.mainPort, 0) << "round " << round << ": the server did not start";
    RawClient raw;
    int64_t key = 0;
    if (round == 0) {
      auto check = Decode(Ask(raw, Req(3718).text("Crash").i32(101010).text("010").Make(), server.mainPort, 2000));
      int64_t regKey = check->pop64();
      auto reply = Decode(Ask(raw, Req(1298).i64(regKey).text("crash").text(digest).text("kr").text("")
                                       .text("ko").text("c@example.org").i8(0).i32(1).i8(0).Make(),
                              server.mainPort, 2000));
      ASSERT_EQ(reply->Command, 1341);
      key = reply->pop64();
      userNo = reply->popu32();
    } else {
      auto reply = Decode(Ask(raw, Req(1342).u32(userNo).text("crash").text(digest).text("kr").text("crash")
                                       .text("").text("ko").text("").i8(0).i32(1).i8(0).Make(),
                              server.mainPort, 2000));
      ASSERT_EQ(reply->Command, 1343) << "round " << round;
      key = reply->pop64();
    }
    // Once the first write of the round is answered, kill at a random moment within the next
    // 40 ms while writes keep streaming in.
    pid_t pid = static_cast<pid_t>(server.handle->id());
    int delayMs = std::uniform_int_distribution<int>(0, 40)(random);
    std::atomic<bool> killed{false};
    std::thread killer;
    for (int i = 0; i < 100000; ++i) {
      int64_t groupKey = static_cast<int64_t>(round) * 1000 + i + 1;
      auto bytes = Ask(raw, Req(3002).i64(key).u32(userNo).i64(groupKey).i16(3).text("G").text("M")
                                .text("a").text("b").Make(),
                       server.mainPort, 500, &killed);
      if (bytes.empty()) {
        ++endedByKill;
        break;
      }
      auto reply = Decode(bytes);
      ASSERT_EQ(reply->Command, 3003);
      answered.push_back(groupKey);
      if (!killer.joinable()) {
        killer = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
          ::kill(pid, SIGKILL);
          killed = true;
        });
      }
    }
    if (killer.joinable()) killer.join();
    if (!killed) ::kill(pid, SIGKILL);
    server.handle->wait();
  }

  auto opened = OpenStorage(storage);
  Storage& db = *opened;
  EXPECT_EQ(db.IntegrityCheck(), "");
  for (int64_t groupKey : answered) {
    ASSERT_TRUE(db.FindGroup(userNo, groupKey)) << "answered write " << groupKey << " lost";
    EXPECT_EQ(db.ListStudents(userNo, groupKey).size(), 3u) << groupKey;
  }
  EXPECT_GE(answered.size(), static_cast<size_t>(kRounds));
  EXPECT_GT(endedByKill, kRounds / 2);
  std::printf("crash test: %d rounds, %zu answered writes, %d rounds ended by the kill\n", kRounds,
              answered.size(), endedByKill);
}

}  // namespace

namespace {

// The error code of a reply, 0 when it is no error (or none came).
int CodeOf(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return 0;
  JDMsgPtr m = Decode(bytes);
  if (m->Command != kErrorReplyCommand) return 0;
  m->popu16();
  return m->pop32();
}

}  // namespace

// Two server processes on one database, as deployed for a chain of academies.
TEST(ServerProcesses, TwoProcessesShareLoginsAndReplayRules) {
  UseTestSecret();
  TempDir dir;
  {
    std::ofstream(dir.Path("deployment.properties")) << "secret.digest = t3st-s3cret-key\n";
  }
  ServerConfig storage = TestConfig(dir);
  Running a = Launch(dir, storage), b = Launch(dir, storage);
  ASSERT_NE(a.mainPort, 0);
  ASSERT_NE(b.mainPort, 0);
  RawClient client;
  const std::string digest = Digest("two-processes");
  JDMsgPtr check = Decode(Ask(client, Req(3718).text("Two").i32(101010).text("010").Make(), a.mainPort, 2000));
  int64_t regKey = check->pop64();
  JDMsgPtr reply = Decode(Ask(client, Req(1298).i64(regKey).text("twoproc").text(digest).text("kr").text("")
                                          .text("ko").text("t@example.org").i8(0).i32(1).i8(0).Make(),
                              a.mainPort, 2000));
  ASSERT_EQ(reply->Command, 1341);
  int64_t key = reply->pop64();
  uint32_t userNo = reply->popu32();
  auto save = [&](int64_t group) {
    return Req(3002).i64(key).u32(userNo).i64(group).i16(1).text("G").text("M").text("a").text("b").Make();
  };
  // Logged in on A, a group is saved on B with the same key.
  EXPECT_EQ(Decode(Ask(client, save(1), b.mainPort, 2000))->Command, 3003);
  // A request captured on A and replayed to B, from another socket, is refused.
  JDMsgPtr onA = save(2);
  EXPECT_EQ(Decode(Ask(client, onA, a.mainPort, 2000))->Command, 3003);
  RawClient attacker;
  EXPECT_EQ(CodeOf(Ask(attacker, onA, b.mainPort, 2000)), kErrReplay);
  // A second login on B refuses the older key on both.
  RawClient laptop;
  reply = Decode(Ask(laptop, Req(1342).u32(userNo).text("twoproc").text(digest).text("kr").text("x")
                                 .text("").text("ko").text("").i8(0).i32(1).i8(0).Make(),
                     b.mainPort, 2000));
  ASSERT_EQ(reply->Command, 1343);
  int64_t newKey = reply->pop64();
  EXPECT_EQ(CodeOf(Ask(client, Req(3008).i64(key).u32(userNo).Make(), a.mainPort, 2000)), kErrNotLoggedIn);
  EXPECT_EQ(CodeOf(Ask(client, Req(3008).i64(key).u32(userNo).Make(), b.mainPort, 2000)), kErrNotLoggedIn);
  EXPECT_EQ(Decode(Ask(laptop, Req(3008).i64(newKey).u32(userNo).Make(), a.mainPort, 2000))->Command, 3009);
  for (Running* r : {&a, &b}) {
    ::kill(static_cast<pid_t>(r->handle->id()), SIGTERM);
    EXPECT_EQ(r->handle->wait(), 0);
  }
  auto opened = OpenStorage(storage);
  EXPECT_TRUE(opened->FindGroup(userNo, 1));
  EXPECT_TRUE(opened->FindGroup(userNo, 2));
}
