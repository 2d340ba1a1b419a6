// The command handlers driven message by message (no sockets): the test lifecycle and its
// result rule, and the security refusals, each leaving storage unchanged.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <set>

#include "platform/core/Log.h"
#include "server/CommandTable.h"
#include "server/SqliteStorage.h"
#include "tests/server/ServerTestKit.h"

using namespace varnok::server;
using namespace varnok::server::testkit;

namespace {

constexpr int64_t kSecond = 1000000;

class Commands : public ::testing::Test {
 protected:
  struct Manager {
    uint32_t userNo = 0;
    int64_t key = 0;
    std::string digest;
    ClientAddress at;
  };

  void SetUp() override {
    UseTestSecret();
    config = TestConfig(dir);
    db = OpenStorage(config);
    for (const auto& n : config.notices) db->PutNotice({n.noticeNo, n.text});
    table = std::make_unique<CommandTable>(config, *db, hasher, [this] { return now; });
  }

  // Sends one request from an address; returns the decoded reply (null when none).
  JDMsgPtr Send(Req req, const ClientAddress& from, int64_t number = 0) {
    msgNo += kSecond / 10;
    JDMsgPtr sent = req.Make(number != 0 ? number : msgNo);
    lastMsgNo = sent->MsgNo;
    JDMsgPtr in = Received(*sent, from.host, from.port);
    Outcome out = table->Handle(*in, from, 3);
    pushes = out.pushes;
    return out.reply ? Received(*out.reply) : JDMsgPtr();
  }

  static void ExpectError(JDMsgPtr reply, int32_t code) {
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->Command, kErrorReplyCommand);
    reply->popu16();
    EXPECT_EQ(reply->pop32(), code);
  }

  Manager Register(const std::string& name, const std::string& password, ClientAddress at) {
    JDMsgPtr check = Send(Req(3718).text("Student Kim").i32(990902).text("010-1234-5678"), at);
    EXPECT_EQ(check->Command, 3719);
    int64_t regKey = check->pop64();
    EXPECT_EQ(check->pop8(), 1);
    Manager m;
    m.digest = Digest(password);
    m.at = at;
    JDMsgPtr r = Send(Req(1298).i64(regKey).text(name).text(m.digest).text("kr").text("op")
                          .text("ko").text(name + "@example.org").i8(0).i32(33).i8(0),
                      at);
    EXPECT_EQ(r->Command, 1341);
    m.key = r->pop64();
    m.userNo = r->popu32();
    return m;
  }

  Manager Login(const std::string& name, const std::string& password, ClientAddress at) {
    Manager m;
    m.digest = Digest(password);
    m.at = at;
    JDMsgPtr r = Send(Req(1342).u32(0).text(name).text(m.digest).text("kr").text(name)
                          .text("op").text("ko").text("").i8(0).i32(33).i8(0),
                      at);
    if (r->Command != 1343) return m;
    m.key = r->pop64();
    m.userNo = r->popu32();
    return m;
  }

  // A group of `students` students, filled in, with tests granted; returns its key.
  int64_t GroupWithTests(const Manager& m, int students) {
    int64_t key = now + static_cast<int64_t>(m.userNo);
    JDMsgPtr r = Send(Req(3002).i64(m.key).u32(m.userNo).i64(key).i16(static_cast<int16_t>(students))
                          .text("Class A").text("Lee").text("Seoul").text("Gangnam"),
                      m.at);
    EXPECT_EQ(r->Command, 3003);
    auto rows = db->ListStudents(m.userNo, key);
    EXPECT_EQ(rows.size(), static_cast<size_t>(students));
    Req save(3024);
    save.i64(m.key).u32(m.userNo).i64(key).i16(static_cast<int16_t>(rows.size()));
    int i = 0;
    for (const auto& s : rows) {
      save.u32(s.studentNo).i32(100101 + i).i16(20).i16(15).text("kid" + std::to_string(i));
      ++i;
    }
    EXPECT_EQ(Send(save, m.at)->Command, 3025);
    EXPECT_EQ(Send(Req(3006).i64(m.key).u32(m.userNo).i64(key), m.at)->Command, 3007);
    return key;
  }

  Req Board(const Manager& m, int64_t group, uint32_t student, int8_t no, int32_t sw, int32_t cw,
            int32_t moves, int8_t status) {
    Req r(3602);
    r.u32(m.userNo).i64(group).u32(student).i8(no).i32(sw).i32(cw).i32(moves).i8(status)
        .i16(0).u8(9).i16(4).u8(0x22).u8(0x33).u8(0x44).u8(0x55);
    return r;
  }

  TempDir dir;
  ServerConfig config;
  std::unique_ptr<SqlStorage> db;
  PasswordHasher hasher{1000};
  std::unique_ptr<CommandTable> table;
  int64_t now = 1766500000LL * kSecond;
  int64_t msgNo = 1766500000LL * kSecond;
  int64_t lastMsgNo = 0;
  std::vector<Push> pushes;
  ClientAddress A{"127.0.0.1", 40001}, B{"127.0.0.1", 40002};
};

TEST_F(Commands, TestRunsToAServerDecidedResult) {
  Manager m = Register("teacher1", "secret1", A);
  int64_t group = GroupWithTests(m, 1);
  uint32_t student = db->ListStudents(m.userNo, group)[0].studentNo;

  JDMsgPtr start = Send(Req(3606).u32(m.userNo).i64(group).u32(student), A);
  ASSERT_EQ(start->Command, 3607);
  start->popu32();
  int64_t testId = start->pop64();
  EXPECT_EQ(start->pop8(), 1);
  EXPECT_EQ(start->pop64(), testId);

  JDMsgPtr all = Send(Req(3612).u32(m.userNo).i64(group).u32(student).i16(15), A);
  ASSERT_EQ(all->Command, 3613);
  all->popu32(); all->pop64(); all->popu32(); all->pop16();
  EXPECT_EQ(all->pop32(), all->pop32());  // A = B: the client draws its own positions
  EXPECT_EQ(all->pop32(), 0);

  // Try level 15 (8 kyu). Strength (sw - cw) / moves against the default (fitted) table:
  // board 0: 100 / 10 = 10 -> first limit above 10 is 11, AStep 8 (passes);
  // board 1: -3000 / 10 -> weaker than the table, AStep 26 (fails);
  // board 2: -10 / 10 = -1 -> first limit above is 2, AStep 17 (fails).
  struct B3 {
    int8_t no;
    int32_t sw, cw;
    int16_t level;
  } boards[] = {{0, 300, 200, 8}, {1, -2000, 1000, 26}, {2, 0, 10, 17}};
  for (const auto& b : boards) {
    JDMsgPtr r = Send(Board(m, group, student, b.no, b.sw, b.cw, 10, 2), A);
    ASSERT_EQ(r->Command, 3603);
    r->popu32(); r->pop64(); r->popu32();
    EXPECT_EQ(r->popu8(), b.no);
    EXPECT_EQ(r->pop16(), b.level);
    int8_t state = r->pop8();
    int8_t result = r->pop8();
    int16_t resultLevel = r->pop16();
    if (b.no < 2) {
      EXPECT_EQ(state, 1);
    } else {
      EXPECT_EQ(state, 2);
      // The test is graded by its pooled sums, (100 - 3000 - 10) / 30 = -97: weaker than the
      // table, so it fails (the median of its board levels would be 17, a fail too).
      EXPECT_EQ(result, 0);
      EXPECT_EQ(resultLevel, 26);
      EXPECT_EQ(r->pop64(), testId);
    }
  }
  auto s = db->FindStudent(m.userNo, group, student);
  EXPECT_EQ(s->testStatus, 2);
  EXPECT_EQ(s->resultLevel, 26);
  auto history = db->ListHistory(m.userNo, 10);
  ASSERT_GE(history.size(), 2u);
  EXPECT_NE(history[0].event.find("finished: level 26, failed"), std::string::npos) << history[0].event;
  EXPECT_EQ(history.back().event, "registered");
  // The end check resends an ended board: the same answer, nothing changes.
  JDMsgPtr again = Send(Board(m, group, student, 1, 9999, 0, 10, 2), A);
  again->popu32(); again->pop64(); again->popu32(); again->popu8();
  EXPECT_EQ(again->pop16(), 26);
  EXPECT_EQ(again->pop8(), 2);
  EXPECT_EQ(db->ListBoards(m.userNo, group, student)[1].studentWorth, -2000);
}

TEST_F(Commands, WrongKeyIsRefusedAndChangesNothing) {
  Manager m = Register("teacher1", "secret1", A);
  ExpectError(Send(Req(3002).i64(m.key ^ 1).u32(m.userNo).i64(77).i16(3).text("G").text("M")
                       .text("a").text("b"),
                   A),
              kErrNotLoggedIn);
  ExpectError(Send(Req(3008).i64(m.key).u32(m.userNo + 1), A), kErrNotLoggedIn);
  EXPECT_FALSE(db->FindGroup(m.userNo, 77));
}

TEST_F(Commands, TestsAreGrantedOnlyWhenEveryRowHoldsASavedStudent) {
  Manager m = Register("teacher1", "secret1", A);
  const int64_t group = now + 5;
  ASSERT_EQ(Send(Req(3002).i64(m.key).u32(m.userNo).i64(group).i16(2).text("Class A").text("Lee").text("Seoul")
                     .text("Mapo"),
                 m.at)->Command,
            3003);
  auto rows = db->ListStudents(m.userNo, group);
  ASSERT_EQ(rows.size(), 2u);
  // The rows as the group made them, never saved: refused, and the group stays open for editing.
  ExpectError(Send(Req(3006).i64(m.key).u32(m.userNo).i64(group), m.at), kErrInvalidField);
  EXPECT_EQ(db->FindGroup(m.userNo, group)->status, 0);
  // Every row saved: granted, and priced by its students.
  ASSERT_EQ(Send(Req(3024).i64(m.key).u32(m.userNo).i64(group).i16(2).u32(rows[0].studentNo).i32(100101)
                     .i16(20).i16(15).text("Min").u32(rows[1].studentNo).i32(100202).i16(18).i16(14).text("Ara"),
                 m.at)->Command,
            3025);
  JDMsgPtr granted = Send(Req(3006).i64(m.key).u32(m.userNo).i64(group), m.at);
  ASSERT_EQ(granted->Command, 3007);
  granted->popu32();
  EXPECT_EQ(granted->pop64(), 2 * static_cast<int64_t>(config.testPrice));
  EXPECT_EQ(granted->pop8(), 2);
}

TEST_F(Commands, AnotherManagersRecordsAreOutOfReach) {
  Manager a = Register("teacher1", "secret1", A);
  Manager b = Register("teacher2", "secret2", B);
  int64_t group = GroupWithTests(a, 2);
  auto students = db->ListStudents(a.userNo, group);
  uint32_t student = students[0].studentNo;

  // b names a's records with its own key and address.
  ExpectError(Send(Req(3004).i64(b.key).u32(b.userNo).i64(group), B), kErrNotYours);
  ExpectError(Send(Req(3020).i64(b.key).u32(b.userNo).i64(group), B), kErrNotYours);
  ExpectError(Send(Req(3020).i64(b.key).u32(a.userNo).i64(group), B), kErrNotLoggedIn);
  ExpectError(Send(Req(3606).u32(a.userNo).i64(group).u32(student), B), kErrNotYours);
  ExpectError(Send(Req(3606).u32(b.userNo).i64(group).u32(student), B), kErrNotYours);
  ExpectError(Send(Board(a, group, student, 0, 1, 1, 1, 2), B), kErrNotYours);
  ExpectError(Send(Req(3014).i64(now).u32(a.userNo).i64(group).i8(3).text(b.digest), B),
              kErrNotYours);
  ExpectError(Send(Req(3000).u32(a.userNo).i64(0), B), kErrNotYours);
  // A student number of a's group saved into b's own group is refused too.
  int64_t bGroup = now + 999;
  Send(Req(3002).i64(b.key).u32(b.userNo).i64(bGroup).i16(1).text("B").text("M").text("a").text("b"), B);
  ExpectError(Send(Req(3024).i64(b.key).u32(b.userNo).i64(bGroup).i16(1).u32(student).i32(1)
                       .i16(1).i16(1).text("thief"),
                   B),
              kErrNotYours);

  EXPECT_TRUE(db->FindGroup(a.userNo, group));
  EXPECT_EQ(db->FindStudent(a.userNo, group, student)->testStatus, 0);
  EXPECT_EQ(db->FindStudent(a.userNo, group, student)->name, "kid0");
  EXPECT_TRUE(db->ListBoards(a.userNo, group, student).empty());
  EXPECT_EQ(db->FindGroup(a.userNo, group)->status, 2);
}

TEST_F(Commands, ReplayedMessagesAreRefused) {
  Manager m = Register("teacher1", "secret1", A);
  JDMsgPtr ok = Send(Req(3008).i64(m.key).u32(m.userNo), A);
  EXPECT_EQ(ok->Command, 3009);
  int64_t used = lastMsgNo;
  // The same number again (the datagram layer answers true resends from its reply cache).
  ExpectError(Send(Req(3008).i64(m.key).u32(m.userNo), A, used), kErrReplay);
  // Older than the login.
  ExpectError(Send(Req(3008).i64(m.key).u32(m.userNo), A, used - 10 * kSecond), kErrReplay);
  // More than a minute behind the newest is refused; out of order within a minute is fresh.
  EXPECT_EQ(Send(Req(3008).i64(m.key).u32(m.userNo), A, used + 100 * kSecond)->Command, 3009);
  ExpectError(Send(Req(3008).i64(m.key).u32(m.userNo), A, used + 30 * kSecond), kErrReplay);
  EXPECT_EQ(Send(Req(3008).i64(m.key).u32(m.userNo), A, used + 50 * kSecond)->Command, 3009);

  // A captured login replayed from elsewhere is not newer than the accepted one.
  JDMsgPtr login = Req(1342).u32(0).text("teacher1").text(m.digest).text("kr").text("x")
                       .text("op").text("ko").text("").i8(0).i32(33).i8(0).Make(used + 200 * kSecond);
  JDMsgPtr first = Received(*login, A.host, A.port);
  EXPECT_EQ(table->Handle(*first, A, 3).reply->Command, 1343);
  JDMsgPtr replay = Received(*login, "127.0.0.1", 40999);
  JDMsgPtr refused = Received(*table->Handle(*replay, {"127.0.0.1", 40999}, 3).reply);
  ExpectError(refused, kErrReplay);
}

TEST_F(Commands, MetacharacterNamesAreStoredAndReadBackAsText) {
  const std::string evil = "a'; DROP--";
  Manager m = Register(evil, "secret1", A);
  ASSERT_NE(m.userNo, 0u);
  const std::string groupName = "G\"); DELETE FROM academy_groups; --";
  Send(Req(3002).i64(m.key).u32(m.userNo).i64(555).i16(1).text(groupName).text("M'")
           .text("%_").text("\\"),
       A);
  JDMsgPtr list = Send(Req(3000).u32(m.userNo).i64(0), A);
  ASSERT_EQ(list->Command, 3001);
  list->popu32();
  ASSERT_EQ(list->pop32(), 1);
  for (int i = 0; i < 4; ++i) list->pop64();
  list->pop8(); list->pop16(); list->popu32(); list->popu16();
  EXPECT_EQ(list->popjdptr()->str(), groupName);
  EXPECT_EQ(list->popjdptr()->str(), "M'");
  EXPECT_TRUE(db->FindAccountByName(evil));
}

TEST_F(Commands, MalformedBodiesAreRefused) {
  Manager m = Register("teacher1", "secret1", A);
  auto group = [&](Req r) { return Send(r, A); };
  // Oversized: one byte after the last field.
  ExpectError(group(Req(3002).i64(m.key).u32(m.userNo).i64(1).i16(3).text("G").text("M")
                        .text("a").text("b").u8(0)),
              kErrMalformed);
  // Truncated: the last text is missing.
  ExpectError(group(Req(3002).i64(m.key).u32(m.userNo).i64(2).i16(3).text("G").text("M").text("a")),
              kErrMalformed);
  EXPECT_TRUE(db->ListGroups(m.userNo, GroupListKind::Current, 0, 10).empty());
  // Miscounted: three students announced, one sent; and a negative count.
  Send(Req(3002).i64(m.key).u32(m.userNo).i64(3).i16(1).text("G").text("M").text("a").text("b"), A);
  uint32_t s = db->ListStudents(m.userNo, 3)[0].studentNo;
  ExpectError(group(Req(3024).i64(m.key).u32(m.userNo).i64(3).i16(3).u32(s).i32(1).i16(1).i16(1)
                        .text("n")),
              kErrMalformed);
  ExpectError(group(Req(3024).i64(m.key).u32(m.userNo).i64(3).i16(-1)), kErrMalformed);
  EXPECT_EQ(db->FindStudent(m.userNo, 3, s)->name, "");
  // A text longer than its field, and an empty student name.
  ExpectError(group(Req(3002).i64(m.key).u32(m.userNo).i64(4).i16(3).text(std::string(300, 'x'))
                        .text("M").text("a").text("b")),
              kErrInvalidField);
  ExpectError(group(Req(3024).i64(m.key).u32(m.userNo).i64(3).i16(1).u32(s).i32(1).i16(1).i16(1)
                        .text("")),
              kErrInvalidField);
  // An unknown command and an outdated message version.
  ExpectError(Send(Req(4242), A), kErrUnknownCommand);
  JDMsgPtr old = Req(6300).Make(msgNo + 7);
  old->Buffer->data[7] = 9;  // version 9, not covered by the digest
  JDMsgPtr in = Received(*old, A.host, A.port);
  ExpectError(Received(*table->Handle(*in, A, 0).reply), kErrVersionRefused);
}

TEST_F(Commands, ClosingTestsNeedsThePasswordDigest) {
  Manager m = Register("teacher1", "secret1", A);
  int64_t group = GroupWithTests(m, 1);
  ExpectError(Send(Req(3014).i64(now).u32(m.userNo).i64(group).i8(3).text(Digest("wrong1")), A),
              kErrWrongNameOrPassword);
  EXPECT_EQ(db->FindGroup(m.userNo, group)->status, 2);
  JDMsgPtr r = Send(Req(3014).i64(now).u32(m.userNo).i64(group).i8(3).text(m.digest), A);
  ASSERT_EQ(r->Command, 3015);
  r->popu32(); r->pop64();
  EXPECT_EQ(r->pop8(), 3);
  // A closed group moves to the history list.
  JDMsgPtr history = Send(Req(3012).u32(m.userNo).i64(0), A);
  history->popu32();
  EXPECT_EQ(history->pop32(), 1);
}

TEST_F(Commands, LostPasswordMailsANewOneThatLogsIn) {
  std::vector<std::string> log;
  varnok::platform::SetLogSink([&](const std::string& line) { log.push_back(line); });
  Manager m = Register("teacher1", "secret1", A);
  ExpectError(Send(Req(1308).text("teacher1").text("ko").text("other@example.org"), B),
              kErrWrongNameOrPassword);
  JDMsgPtr lost = Req(1308).text("teacher1").text("ko").text("teacher1@example.org").Make(msgNo + kSecond);
  EXPECT_EQ(table->Handle(*Received(*lost, B.host, B.port), B, 3).reply->Command, 1309);
  // The same captured request from elsewhere does not reset the password again.
  ExpectError(Received(*table->Handle(*Received(*lost, "127.0.0.1", 41000), {"127.0.0.1", 41000}, 3).reply),
              kErrReplay);
  msgNo += 2 * kSecond;
  auto mail = db->ListMail();
  ASSERT_EQ(mail.size(), 1u);
  EXPECT_EQ(mail[0].recipient, "teacher1@example.org");
  std::string body = mail[0].body;
  size_t at = body.find("is: ");
  ASSERT_NE(at, std::string::npos);
  std::string plain = body.substr(at + 4, 10);
  varnok::platform::SetLogSink({});

  // A stranger who knows name and e-mail does not lock the manager out: the old password
  // works until the mailed one is used, and from then on only the mailed one does.
  EXPECT_EQ(Login("teacher1", "secret1", B).userNo, m.userNo);
  EXPECT_EQ(Login("teacher1", plain, B).userNo, m.userNo);
  EXPECT_EQ(Login("teacher1", "secret1", B).userNo, 0u);
  EXPECT_EQ(Login("teacher1", plain, A).userNo, m.userNo);
  for (const auto& line : log) {
    EXPECT_EQ(line.find(plain), std::string::npos) << line;
    EXPECT_EQ(line.find(m.digest), std::string::npos) << line;
  }
}

TEST_F(Commands, LoginElsewherePushesToTheOldSession) {
  Manager first = Register("teacher1", "secret1", A);
  Manager second = Login("teacher1", "secret1", B);
  ASSERT_EQ(second.userNo, first.userNo);
  bool told = false;
  for (const auto& p : pushes) {
    if (p.message->Command == 8010 && p.client == A) told = true;
  }
  EXPECT_TRUE(told);
  ExpectError(Send(Req(3008).i64(first.key).u32(first.userNo), A), kErrNotLoggedIn);
  EXPECT_EQ(Send(Req(3008).i64(second.key).u32(second.userNo), B)->Command, 3009);
  ExpectError(Send(Req(1342).u32(0).text("nobody").text("d").text("kr").text("x").text("op")
                       .text("ko").text("").i8(0).i32(33).i8(0),
                   B),
              kErrNoSuchUser);
}

TEST_F(Commands, RandomlyDamagedBodiesAreAnsweredNeverCrash) {
  Manager m = Register("teacher1", "secret1", A);
  int64_t group = GroupWithTests(m, 2);
  uint32_t student = db->ListStudents(m.userNo, group)[0].studentNo;
  Send(Req(3606).u32(m.userNo).i64(group).u32(student), A);
  // Sound bodies of many commands; each is damaged at random and sent with a sound header.
  std::vector<JDMsgPtr> samples = {
      Req(1342).u32(0).text("teacher1").text(m.digest).text("kr").text("x").text("op").text("ko")
          .text("").i8(0).i32(33).i8(0).Make(),
      Req(3002).i64(m.key).u32(m.userNo).i64(5).i16(3).text("G").text("M").text("a").text("b").Make(),
      Req(3024).i64(m.key).u32(m.userNo).i64(group).i16(1).u32(student).i32(1).i16(20).i16(15)
          .text("kid").Make(),
      Req(3610).u32(m.userNo).i32(1).u32(m.userNo).i64(group).u32(student).i8(0).i32(1).i32(2)
          .i32(3).i8(0).i16(0).u8(9).i16(2).u8(1).u8(2).Make(),
      Board(m, group, student, 1, 10, 5, 3, 0).Make(),
      Req(4148).i16(15).i16(2).i32(0).i32(1).i16(2).i32(1).i32(2).Make(),
      Req(3612).u32(m.userNo).i64(group).u32(student).i16(15).Make(),
      Req(3014).i64(now).u32(m.userNo).i64(group).i8(3).text("x").Make(),
      Req(1304).u32(m.userNo).text("a@b").text("c@d").text("x").Make(),
      Req(6000).i64(m.key).u32(m.userNo).u8(1).text("kr").text("en").Make(),
  };
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const JDMsgClass& sample = *samples[round % samples.size()];
    std::vector<uint8_t> body(sample.Bytes() + 38, sample.Bytes() + sample.Length);
    switch (random() % 4) {
      case 0:  // flip some bytes
        for (int k = 0; k < 3 && !body.empty(); ++k) body[random() % body.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        break;
      case 1:  // cut short
        body.resize(body.empty() ? 0 : random() % body.size());
        break;
      case 2:  // grow
        for (int k = 0; k < 1 + static_cast<int>(random() % 40); ++k) body.push_back(static_cast<uint8_t>(random()));
        break;
      default:  // a huge length field in the middle
        if (body.size() > 4) {
          size_t at = random() % (body.size() - 2);
          body[at] = 0x7f;
          body[at + 1] = 0xff;
        }
    }
    JDMsgPtr damaged(JDMsgClass::create());
    for (uint8_t b : body) damaged->push(b);
    msgNo += 1000;
    damaged->MakeHeader(sample.Command, msgNo, true);
    JDMsgPtr in = Received(*damaged, A.host, A.port);
    Outcome out = table->Handle(*in, A, 3);
    if (out.reply) {
      JDMsgPtr reply = Received(*out.reply);
      EXPECT_EQ(reply->Status, JDMsgClass::StatusOk);
    }
  }
  EXPECT_EQ(db->IntegrityCheck(), "");
}

TEST_F(Commands, ServiceStopIsToldWhereItApplies) {
  config.stopStart = now + 3600 * kSecond;
  config.stopEnd = now + 2 * 3600 * kSecond;
  JDMsgPtr state = Send(Req(6300), A);
  EXPECT_EQ(state->pop64(), 0);  // not yet: loading goes on
  EXPECT_EQ(state->pop64(), 0);
  JDMsgPtr settings = Send(Req(1100), A);
  settings->pop32();
  settings->pop64();
  EXPECT_EQ(settings->pop64(), config.stopStart);
  EXPECT_EQ(settings->pop64(), config.stopEnd);

  Register("teacher1", "secret1", A);
  bool announced = false, time = false;
  for (const auto& p : pushes) {
    JDMsgPtr m = Received(*p.message);
    if (m->Command == 6330) {
      m->pop16();
      announced = m->pop64() == config.stopStart && m->pop64() == config.stopEnd;
    }
    if (m->Command == 1021) time = m->pop64() == now;
  }
  EXPECT_TRUE(announced);
  EXPECT_TRUE(time);

  now = config.stopStart + 600 * kSecond;
  state = Send(Req(6300), B);
  EXPECT_EQ(state->pop64(), config.stopStart);
  EXPECT_EQ(state->pop64(), config.stopEnd);
}

TEST_F(Commands, ServerListDescribesRunsOfMainPorts) {
  table->SetMainPorts({30010, 30001, 30002});
  JDMsgPtr list = Send(Req(1004), A);
  ASSERT_EQ(list->popu32(), 2u);
  struct Entry {
    uint16_t first;
    uint8_t count;
  } expected[] = {{30001, 2}, {30010, 1}};
  for (const auto& e : expected) {
    EXPECT_EQ(list->pop8(), 1);
    EXPECT_EQ(list->popjdptr()->str(), "127.0.0.1");
    EXPECT_EQ(list->popu16(), e.first);
    EXPECT_EQ(list->popu8(), e.count);
  }
  // The main-server reply hands the ports out in turn.
  std::set<uint16_t> seen;
  for (int i = 0; i < 3; ++i) {
    JDMsgPtr main = Send(Req(1000), A);
    main->pop64();
    seen.insert(main->popu16());
  }
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace

// Saves carry absolute sums and no sequence number: resent and overtaken saves must not undo
// progress, reopen an ended board or count a board twice.
TEST_F(Commands, BoardSavesNeverGoBack) {
  Manager m = Register("teacher1", "secret1", A);
  int64_t group = GroupWithTests(m, 1);
  uint32_t student = db->ListStudents(m.userNo, group)[0].studentNo;
  ASSERT_EQ(Send(Req(3606).u32(m.userNo).i64(group).u32(student), A)->Command, 3607);
  auto save = [&](int8_t no, int moveBytes, int8_t status, int32_t studentWorth) {
    Req r(3602);
    r.u32(m.userNo).i64(group).u32(student).i8(no).i32(studentWorth).i32(0).i32(moveBytes / 4).i8(status)
        .i16(0).u8(9).i16(static_cast<int16_t>(moveBytes));
    for (int i = 0; i < moveBytes; ++i) r.u8(static_cast<uint8_t>(0x80 | (i % 8)));
    JDMsgPtr reply = Send(r, A);
    EXPECT_EQ(reply->Command, 3603);
    return reply;
  };
  auto stored = [&](int no) { return db->ListBoards(m.userNo, group, student)[no]; };

  struct Step {
    const char* what;
    int8_t board;
    int moveBytes;
    int8_t status;
    int32_t worth;
    size_t storedBytes;  // after the step
    int8_t storedStatus;
  } steps[] = {
      {"a save of 24 bytes is stored", 0, 24, 1, -10, 24, 1},
      {"an overtaken save of 20 bytes is ignored", 0, 20, 1, -5, 24, 1},
      {"a save of as many bytes is stored", 0, 24, 1, -12, 24, 1},
      {"the ending save is stored", 0, 28, 2, -40, 28, 2},
      {"a save of playing status after the end changes nothing", 0, 32, 1, 0, 28, 2},
      {"a resend of the ending save changes nothing", 0, 28, 2, 900, 28, 2},
  };
  for (const auto& s : steps) {
    save(s.board, s.moveBytes, s.status, s.worth);
    EXPECT_EQ(stored(s.board).moves.size(), s.storedBytes) << s.what;
    EXPECT_EQ(stored(s.board).status, s.storedStatus) << s.what;
  }
  EXPECT_EQ(stored(0).studentWorth, -40);
  // Board 0 ended twice over counts once: the test (three boards) is not over until the
  // other two have ended.
  EXPECT_EQ(db->FindLatestTest(m.userNo, group, student)->state, 1);
  save(1, 8, 2, -10);
  EXPECT_EQ(db->FindLatestTest(m.userNo, group, student)->state, 1);
  JDMsgPtr last = save(2, 8, 2, -10);
  last->popu32(); last->pop64(); last->popu32(); last->popu8(); last->pop16();
  EXPECT_EQ(last->pop8(), 2);
  EXPECT_EQ(db->FindLatestTest(m.userNo, group, student)->state, 2);
}

// A strength above every ScoreLimit is the strongest row's level, not weaker than the table.
TEST_F(Commands, AStrengthAboveEveryLimitIsTheStrongestLevel) {
  config.steps = {{3, -100, 3, 1}, {2, 0, 2, 1}, {1, 100, 1, 0}};
  table = std::make_unique<CommandTable>(config, *db, hasher, [this] { return now; });
  Manager m = Register("teacher1", "secret1", A);
  int64_t group = GroupWithTests(m, 1);
  uint32_t student = db->ListStudents(m.userNo, group)[0].studentNo;
  ASSERT_EQ(Send(Req(3606).u32(m.userNo).i64(group).u32(student), A)->Command, 3607);
  JDMsgPtr r = Send(Board(m, group, student, 0, 5000, 0, 10, 2), A);  // strength 500
  ASSERT_EQ(r->Command, 3603);
  r->popu32(); r->pop64(); r->popu32(); r->popu8();
  EXPECT_EQ(r->pop16(), 1);
}

// The code of an error reply, 0 for any other reply.
static int32_t CodeOf(const Outcome& out) {
  if (!out.reply) return 0;
  JDMsgPtr r = Received(*out.reply);
  if (r->Command != kErrorReplyCommand) return 0;
  r->popu16();
  return r->pop32();
}

TEST_F(Commands, FailedLoginsBackOffPerAccountAndPerHostWithoutHashing) {
  Manager m = Register("teacher1", "secret1", A);
  // A login as the server loop runs it: handed back while its hash is unchecked, then run
  // again with the pool's answer. hashed tells whether a hash was needed at all.
  auto login = [&](const std::string& name, const std::string& password, const ClientAddress& from,
                   bool* hashed) {
    msgNo += kSecond / 10;
    JDMsgPtr in = Received(*Req(1342).u32(0).text(name).text(Digest(password)).text("kr").text(name)
                                .text("op").text("ko").text("").i8(0).i32(33).i8(0).Make(msgNo),
                           from.host, from.port);
    PasswordAnswers answers;
    Outcome out = table->Handle(*in, from, 3, &answers);
    *hashed = out.pending.has_value();
    if (out.pending) {
      answers.Work(*out.pending, hasher);
      in = Received(*Req(1342).u32(0).text(name).text(Digest(password)).text("kr").text(name)
                         .text("op").text("ko").text("").i8(0).i32(33).i8(0).Make(msgNo),
                    from.host, from.port);
      out = table->Handle(*in, from, 3, &answers);
      EXPECT_FALSE(out.pending);
    }
    return out.reply && Received(*out.reply)->Command == 1343 ? 0 : CodeOf(out);
  };
  bool hashed = false;
  const ClientAddress guesser{"10.0.0.7", 5000}, manager{"10.0.0.8", 5000};
  for (int i = 0; i < config.loginFailuresPerAccount; ++i) {
    EXPECT_EQ(login("teacher1", "guess" + std::to_string(i), guesser, &hashed), kErrWrongNameOrPassword);
    EXPECT_TRUE(hashed) << i;
  }
  // The account backs off: the right password from a host it never logged in from is
  // refused at once as too many attempts, without a hash being checked.
  EXPECT_EQ(login("teacher1", "secret1", manager, &hashed), kErrTooManyAttempts);
  EXPECT_FALSE(hashed);
  now += 2 * kSecond;  // the first back-off is one second
  EXPECT_EQ(login("teacher1", "secret1", manager, &hashed), 0);
  EXPECT_TRUE(hashed);

  // Per host: wrong passwords over many names from one host stop being checked there, while
  // the manager elsewhere logs in.
  const ClientAddress sprayer{"10.0.0.9", 6000};
  for (int i = 0; i < config.loginFailuresPerAddress; ++i) {
    Register("user" + std::to_string(i), "pw" + std::to_string(i), {"10.1.0." + std::to_string(i), 7000});
    EXPECT_EQ(login("user" + std::to_string(i), "wrong", sprayer, &hashed), kErrWrongNameOrPassword);
  }
  EXPECT_EQ(login("user0", "pw0", sprayer, &hashed), kErrTooManyAttempts);
  EXPECT_FALSE(hashed);
  EXPECT_EQ(login("teacher1", "secret1", manager, &hashed), 0);
  // The back-off doubles with each failure and ends.
  now += config.loginBackoffMaxMicros + kSecond;
  EXPECT_EQ(login("user0", "pw0", sprayer, &hashed), 0);
}

TEST_F(Commands, IdleSessionsExpireForKeyAndAddress) {
  Manager m = Register("teacher1", "secret1", A);
  EXPECT_EQ(Send(Req(1370).u32(m.userNo), A)->Command, 1371);
  // In use, a session lives on: every request counts as use.
  for (int i = 0; i < 3; ++i) {
    now += config.sessionIdleMicros / 2;
    EXPECT_EQ(Send(Req(1370).u32(m.userNo), A)->Command, 1371) << i;
  }
  // A restarted server (a new table on the same database) honours it within the idle time.
  table = std::make_unique<CommandTable>(config, *db, hasher, [this] { return now; });
  now += config.sessionIdleMicros / 2;
  EXPECT_EQ(Send(Req(1306).u32(m.userNo), A)->Command, 1307);
  // Left without a logout, it expires: a later process bound to the same port reads nothing,
  // and the key is refused too.
  now += config.sessionIdleMicros + kSecond;
  ExpectError(Send(Req(1306).u32(m.userNo), A), kErrNotLoggedIn);
  ExpectError(Send(Req(3008).i64(m.key).u32(m.userNo), A), kErrNotLoggedIn);
  table->Sweep();
  EXPECT_TRUE(db->LoadSessions().empty());
}

TEST_F(Commands, TheKeyMovesItsSessionToTheSendersAddress) {
  Manager m = Register("teacher1", "secret1", A);
  ExpectError(Send(Req(1370).u32(m.userNo), B), kErrNotLoggedIn);
  EXPECT_EQ(Send(Req(3008).i64(m.key).u32(m.userNo), B)->Command, 3009);
  EXPECT_EQ(Send(Req(1370).u32(m.userNo), B)->Command, 1371);
  ExpectError(Send(Req(1370).u32(m.userNo), A), kErrNotLoggedIn);
}

TEST_F(Commands, AReplayedLogoutCannotEndANewerSession) {
  Manager m = Register("teacher1", "secret1", A);
  msgNo += kSecond;
  JDMsgPtr logout = Req(1314).u32(m.userNo).Make(msgNo);
  EXPECT_EQ(table->Handle(*Received(*logout, A.host, A.port), A, 3).reply->Command, 1315);
  ExpectError(Send(Req(3008).i64(m.key).u32(m.userNo), A), kErrNotLoggedIn);
  Manager again = Login("teacher1", "secret1", A);
  ASSERT_NE(again.key, 0);
  // The captured logout sent again once the reply cache forgot it (256 messages later, or
  // after a restart) reaches the handler: it is older than the new login and ends nothing.
  ExpectError(Received(*table->Handle(*Received(*logout, A.host, A.port), A, 3).reply), kErrReplay);
  EXPECT_EQ(Send(Req(3008).i64(again.key).u32(again.userNo), A)->Command, 3009);
  EXPECT_EQ(Send(Req(1370).u32(again.userNo), A)->Command, 1371);
  // The session's own logout still ends it.
  EXPECT_EQ(Send(Req(1314).u32(again.userNo), A)->Command, 1315);
  ExpectError(Send(Req(1370).u32(again.userNo), A), kErrNotLoggedIn);
}

TEST_F(Commands, MessageNumbersFarAheadOfTheClockAreRefusedUnrecorded) {
  Manager m = Register("teacher1", "secret1", A);
  const int64_t year = 365LL * 24 * 3600 * kSecond;
  auto loginReq = [&] {
    return Req(1342).u32(0).text("teacher1").text(m.digest).text("kr").text("x").text("op")
        .text("ko").text("").i8(0).i32(33).i8(0);
  };
  ExpectError(Send(loginReq(), B, now + year), kErrReplay);
  ExpectError(Send(Req(1308).text("teacher1").text("ko").text("teacher1@example.org"), B,
                   std::numeric_limits<int64_t>::max()),
              kErrReplay);
  ExpectError(Send(Req(3008).i64(m.key).u32(m.userNo), A, now + year), kErrReplay);
  // Nothing of them was kept: the next ordinary numbers are served.
  EXPECT_EQ(Send(loginReq(), B)->Command, 1343);
  EXPECT_EQ(Send(Req(1308).text("teacher1").text("ko").text("teacher1@example.org"), B)->Command, 1309);
  // Numbers a little ahead (a client clock somewhat fast) are still fine: the login's and the
  // next requests' alike.
  const int64_t fast = now + config.futureMsgNoMicros / 2;
  EXPECT_EQ(Send(loginReq(), B, fast)->Command, 1343);
  EXPECT_EQ(Send(Req(1370).u32(m.userNo), B, fast + kSecond)->Command, 1371);
}

// Two servers on one database (two processes in production): each has its own table and
// connection, and shares nothing else.
TEST_F(Commands, TwoServersOnOneDatabaseShareLoginsAndReplayRules) {
  auto otherDb = OpenStorage(config);
  CommandTable other(config, *otherDb, hasher, [this] { return now; });
  auto sendTo = [&](CommandTable& server, Req req, const ClientAddress& from, int64_t number = 0) {
    msgNo += kSecond / 10;
    JDMsgPtr sent = req.Make(number != 0 ? number : msgNo);
    lastMsgNo = sent->MsgNo;
    Outcome out = server.Handle(*Received(*sent, from.host, from.port), from, 3);
    return out.reply ? Received(*out.reply) : JDMsgPtr();
  };
  Manager m = Register("teacher1", "secret1", A);  // on the first server
  auto save = [&](const std::string& name) {
    return Req(3002).i64(m.key).u32(m.userNo).i64(77).i16(1).text(name).text("M").text("a").text("b");
  };
  EXPECT_EQ(sendTo(other, save("on B"), A)->Command, 3003);
  EXPECT_EQ(db->FindGroup(m.userNo, 77)->name, "on B");
  // A request executed on the first server, replayed to the second, is refused there.
  EXPECT_EQ(sendTo(*table, save("on A"), A)->Command, 3003);
  int64_t captured = lastMsgNo;
  ExpectError(sendTo(other, save("on A"), {"10.9.9.9", 9999}, captured), kErrReplay);
  ExpectError(sendTo(other, save("replayed"), {"10.9.9.9", 9999}, captured), kErrReplay);
  EXPECT_EQ(db->FindGroup(m.userNo, 77)->name, "on A");
  // A second login on the second server refuses the older key on both.
  JDMsgPtr r = sendTo(other, Req(1342).u32(0).text("teacher1").text(m.digest).text("kr").text("x")
                                 .text("op").text("ko").text("").i8(0).i32(33).i8(0),
                      B);
  ASSERT_EQ(r->Command, 1343);
  int64_t newKey = r->pop64();
  ExpectError(sendTo(*table, Req(3008).i64(m.key).u32(m.userNo), A), kErrNotLoggedIn);
  ExpectError(sendTo(other, Req(3008).i64(m.key).u32(m.userNo), A), kErrNotLoggedIn);
  EXPECT_EQ(sendTo(*table, Req(3008).i64(newKey).u32(m.userNo), B)->Command, 3009);
  EXPECT_EQ(db->IntegrityCheck(), "");
}

TEST_F(Commands, LoginBackOffAndMailLimitsHoldAcrossServersAndRestarts) {
  Manager m = Register("teacher1", "secret1", A);
  auto otherDb = OpenStorage(config);
  auto other = std::make_unique<CommandTable>(config, *otherDb, hasher, [this] { return now; });
  // A login as the loop runs it (see FailedLoginsBackOff...); hashed tells whether a hash
  // was checked at all.
  auto login = [&](CommandTable& server, const std::string& password, const ClientAddress& from,
                   bool* hashed) {
    msgNo += kSecond / 10;
    auto make = [&] {
      return Received(*Req(1342).u32(0).text("teacher1").text(Digest(password)).text("kr")
                           .text("x").text("op").text("ko").text("").i8(0).i32(33).i8(0).Make(msgNo),
                      from.host, from.port);
    };
    PasswordAnswers answers;
    Outcome out = server.Handle(*make(), from, 3, &answers);
    *hashed = out.pending.has_value();
    if (out.pending) {
      answers.Work(*out.pending, hasher);
      out = server.Handle(*make(), from, 3, &answers);
    }
    return out.reply && Received(*out.reply)->Command == 1343 ? 0 : CodeOf(out);
  };
  bool hashed = false;
  const ClientAddress guesser{"10.0.0.7", 5000}, manager{"10.0.0.8", 5000};
  // The guesses alternate between the servers: each saw fewer than the limit, together they
  // reach it, and both refuse the right password at once.
  for (int i = 0; i < config.loginFailuresPerAccount; ++i) {
    CommandTable& server = i % 2 == 0 ? *table : *other;
    EXPECT_EQ(login(server, "guess" + std::to_string(i), guesser, &hashed), kErrWrongNameOrPassword);
    EXPECT_TRUE(hashed) << i;
  }
  for (CommandTable* server : {table.get(), other.get()}) {
    EXPECT_EQ(login(*server, "secret1", manager, &hashed), kErrTooManyAttempts);
    EXPECT_FALSE(hashed);
  }
  // Restarted, both still refuse; the back-off then ends as before.
  other.reset();
  otherDb.reset();
  table.reset();
  db.reset();
  db = OpenStorage(config);
  table = std::make_unique<CommandTable>(config, *db, hasher, [this] { return now; });
  otherDb = OpenStorage(config);
  other = std::make_unique<CommandTable>(config, *otherDb, hasher, [this] { return now; });
  EXPECT_EQ(login(*other, "secret1", manager, &hashed), kErrTooManyAttempts);
  EXPECT_FALSE(hashed);
  now += 2 * kSecond;
  EXPECT_EQ(login(*other, "secret1", manager, &hashed), 0);
  EXPECT_TRUE(hashed);

  // Lost-password mails per account, asked of either server and across a restart, stay
  // within the one limit.
  auto lost = [&](CommandTable& server, const ClientAddress& from) {
    msgNo += kSecond / 10;
    JDMsgPtr in = Received(*Req(1308).text("teacher1").text("ko").text("teacher1@example.org").Make(msgNo),
                           from.host, from.port);
    return CodeOf(server.Handle(*in, from, 3));
  };
  for (int i = 0; i < config.lostPasswordPerAccount; ++i) {
    EXPECT_EQ(lost(i % 2 == 0 ? *table : *other, {"10.2.0." + std::to_string(i), 5000}), 0) << i;
  }
  other.reset();
  otherDb.reset();
  otherDb = OpenStorage(config);
  other = std::make_unique<CommandTable>(config, *otherDb, hasher, [this] { return now; });
  EXPECT_EQ(lost(*other, {"10.2.1.1", 5000}), kErrWithText);
  EXPECT_EQ(lost(*table, {"10.2.1.2", 5000}), kErrWithText);
  EXPECT_EQ(db->ListMail().size(), static_cast<size_t>(config.lostPasswordPerAccount));
  // Past the window the account may ask again, and the pruning forgets what is old.
  now += config.rateWindowMicros;
  table->Sweep();
  EXPECT_EQ(lost(*other, {"10.2.1.3", 5000}), 0);
  EXPECT_EQ(db->IntegrityCheck(), "");
}

TEST_F(Commands, AFloodOfRefusedRequestsLogsAFewLinesAndACount) {
  std::vector<std::string> log;
  varnok::platform::SetLogSink([&](const std::string& line) { log.push_back(line); });
  constexpr int kFlood = 3000;
  auto flood = [&] {
    for (int i = 0; i < kFlood; ++i) {
      Send(Req(4242), {"10.3.0.1", static_cast<uint16_t>(1000 + i % 50000)});
    }
  };
  auto count = [&](const std::string& part) {
    int n = 0;
    for (const auto& line : log) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  };
  flood();
  EXPECT_LE(log.size(), 10u);
  EXPECT_GE(count("refused"), 1);
  // The next second's first refusal is told after a count of the ones held back.
  now += kSecond;
  ExpectError(Send(Req(4242), A), kErrUnknownCommand);
  int told = count("held back");
  EXPECT_EQ(told, 1);
  int64_t held = 0;
  for (const auto& line : log) {
    size_t at = line.find(" more \"refused\" lines held back");
    if (at == std::string::npos) continue;
    size_t start = line.rfind(' ', at - 1);
    held = std::stoll(line.substr(start + 1, at - start - 1));
  }
  EXPECT_EQ(held + count("cmd[4242] from"), kFlood + 1) << "every refusal is written or counted";
  // A flood that ends is counted by the loop's next step, without waiting for another refusal.
  now += kSecond;
  log.clear();
  flood();
  table->FlushHeldLogLines();
  EXPECT_EQ(count("held back"), 0);  // its second is not over yet
  now += kSecond;
  table->FlushHeldLogLines();
  EXPECT_EQ(count("held back"), 1);
  EXPECT_LE(log.size(), 10u);
  varnok::platform::SetLogSink({});
}
