// Storage, configuration, password hashing and the session replay rules.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>

#include <Poco/Data/Session.h>

#include <fstream>
#include <string>
#include <vector>

#include "server/PasswordHasher.h"
#include "server/ServerConfig.h"
#include "server/SessionTable.h"
#include "server/SqliteStorage.h"
#include "tests/server/ServerTestKit.h"

using namespace varnok::server;
using varnok::server::testkit::TempDir;
using varnok::server::testkit::TestStorage;

TEST(Storage, CreatesSchemaAndRoundTripsRecords) {
  TempDir dir;
  auto owned = TestStorage(dir);
  SqlStorage& db = *owned;
  EXPECT_EQ(db.SchemaVersion(), SqliteStorage::kSchemaVersion);

  AccountRecord a;
  a.name = "kim";
  a.passwordHash = "h";
  a.email = "kim@example.org";
  a.useStopUntil = -1;
  a.pendingPasswordHash = "p";
  db.InsertAccount(a);
  ASSERT_GT(a.userNo, 0u);
  auto back = db.FindAccountByName("kim");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->userNo, a.userNo);
  EXPECT_EQ(back->useStopUntil, -1);
  EXPECT_EQ(back->pendingPasswordHash, "p");

  GroupRecord g;
  g.owner = a.userNo;
  g.groupKey = 1766500000000000;
  g.name = "G";
  g.testCount = 3;
  db.PutGroup(g);
  BoardRecord b;
  b.owner = a.userNo;
  b.groupKey = g.groupKey;
  b.studentNo = 7;
  b.boardNo = 1;
  b.moves = {0x00, 0x11, 0xff, 0x80};
  db.PutBoard(b);
  auto boards = db.ListBoards(a.userNo, g.groupKey, 7);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].moves, b.moves);
  EXPECT_EQ(db.IntegrityCheck(), "");
}

TEST(Storage, MetacharactersAreStoredAsText) {
  TempDir dir;
  auto owned = TestStorage(dir);
  SqlStorage& db = *owned;
  const std::string evil = "x'); DROP TABLE accounts; --\"%_\\";
  AccountRecord a;
  a.name = evil;
  a.passwordHash = "h";
  db.InsertAccount(a);
  ASSERT_TRUE(db.FindAccountByName(evil));
  EXPECT_FALSE(db.FindAccountByName("x"));
  GroupRecord g;
  g.owner = a.userNo;
  g.groupKey = 5;
  g.name = evil;
  db.PutGroup(g);
  EXPECT_EQ(db.FindGroup(a.userNo, 5)->name, evil);
}

TEST(Storage, RollsBackAFailedTransaction) {
  TempDir dir;
  auto owned = TestStorage(dir);
  SqlStorage& db = *owned;
  EXPECT_THROW(db.InTransaction([&] {
    db.PutNotice({1, "one"});
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_TRUE(db.ListNotices().empty());
}

TEST(Storage, NestedFailureUndoesOnlyItsOwnPart) {
  TempDir dir;
  auto owned = TestStorage(dir);
  SqlStorage& db = *owned;
  db.InTransaction([&] {
    db.PutNotice({1, "kept"});
    EXPECT_THROW(db.InTransaction([&] {
      db.PutNotice({2, "undone"});
      throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    db.PutNotice({3, "kept too"});
  });
  auto notices = db.ListNotices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].noticeNo, 1);
  EXPECT_EQ(notices[1].noticeNo, 3);
}

TEST(Storage, LoginFailuresAndRateEventsCountForgetAndStayBounded) {
  TempDir dir;
  auto db = TestStorage(dir);
  const std::string who = "account:o'brien; DROP TABLE accounts";
  auto refusedUntil = [&](const std::vector<std::string>& subjects) {
    int64_t until = 0;
    for (const auto& f : db->FindLoginFailures(subjects)) until = std::max(until, f.refusedUntil);
    return until;
  };
  EXPECT_EQ(refusedUntil({who, "host:10.0.0.1"}), 0);
  EXPECT_EQ(db->CountLoginFailure(who, 100, 0), 1);
  EXPECT_EQ(db->CountLoginFailure(who, 200, 0), 2);
  db->RefuseLoginsUntil(who, 900);
  db->RefuseLoginsUntil(who, 500);  // a shorter refusal leaves the longer one
  EXPECT_EQ(refusedUntil({"host:10.0.0.1", who}), 900);
  auto found = db->FindLoginFailures({"host:10.0.0.1", who});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].subject, who);
  EXPECT_EQ(found[0].failures, 2);
  EXPECT_EQ(found[0].lastFailure, 200);
  // A count last raised before the forgetting time starts over.
  EXPECT_EQ(db->CountLoginFailure(who, 5000, 1000), 1);
  db->ForgetLoginFailures(who);
  EXPECT_EQ(refusedUntil({who}), 0);
  // Pruning forgets the quiet subjects, then keeps only the most recent.
  for (int i = 0; i < 6; ++i) db->CountLoginFailure("host:10.0.0." + std::to_string(i), 1000 + i, 0);
  for (int i = 0; i < 6; ++i) db->RefuseLoginsUntil("host:10.0.0." + std::to_string(i), 9000);
  // The rows that protect accounts are never pruned for their number, only for their age.
  db->CountLoginFailure("account:kim", 1003, 0);
  db->RefuseLoginsUntil("account:kim", 9000);
  EXPECT_EQ(db->PruneLoginFailures(1002, 100), 2);
  EXPECT_EQ(db->PruneLoginFailures(0, 2), 2);
  EXPECT_EQ(refusedUntil({"host:10.0.0.3"}), 0);
  EXPECT_EQ(refusedUntil({"host:10.0.0.5"}), 9000);
  EXPECT_EQ(refusedUntil({"account:kim"}), 9000);
  EXPECT_EQ(db->PruneLoginFailures(1004, 0), 3);
  EXPECT_EQ(refusedUntil({"account:kim"}), 0);

  const std::string mail = "mail per address", registration = "registration per address";
  for (int64_t at : {10, 20, 30}) db->AddRateEvent(mail, who, at);
  db->AddRateEvent(mail, "other", 40);
  db->AddRateEvent(registration, who, 50);
  db->AddRateEvent("mail per account", "kim", 12);
  EXPECT_EQ(db->CountRateEvents(mail, who, 0), 3);
  EXPECT_EQ(db->CountRateEvents(mail, who, 20), 2);
  EXPECT_EQ(db->OldestRateEvent(mail, who, 0), 10);
  EXPECT_EQ(db->OldestRateEvent(mail, who, 11), 20);
  EXPECT_EQ(db->OldestRateEvent(mail, "nobody", 0), 0);
  EXPECT_EQ(db->PruneRateEvents(11, 100), 1);
  EXPECT_EQ(db->PruneRateEvents(0, 2), 2);
  EXPECT_EQ(db->CountRateEvents(mail, who, 0) + db->CountRateEvents(mail, "other", 0) +
                db->CountRateEvents(registration, who, 0),
            2);
  // Events counted per account are not pruned for the number of addresses.
  EXPECT_EQ(db->CountRateEvents("mail per account", "kim", 0), 1);
  EXPECT_EQ(db->PruneRateEvents(13, 0), 3);

  // Login sources: the most recent ones of each account are kept.
  db->RememberLoginSources(1, {"host:10.0.0.1", "device:abc"}, 100, 3);
  db->RememberLoginSources(1, {"host:10.0.0.2"}, 200, 3);
  db->RememberLoginSources(2, {"host:10.0.0.9"}, 200, 3);
  db->RememberLoginSources(1, {"host:10.0.0.1"}, 300, 3);
  EXPECT_EQ(db->FindLoginSources(1, {"host:10.0.0.9", "device:abc", "host:10.0.0.2"}).size(), 2u);
  db->RememberLoginSources(1, {"host:10.0.0.3"}, 400, 3);
  auto kept = db->FindLoginSources(1, {"host:10.0.0.1", "host:10.0.0.2", "host:10.0.0.3", "device:abc"});
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"host:10.0.0.1", "host:10.0.0.2", "host:10.0.0.3"}));
  EXPECT_EQ(db->FindLoginSources(2, {"host:10.0.0.9"}).size(), 1u);
  EXPECT_EQ(db->IntegrityCheck(), "");
}

TEST(SqliteStorage, RefusesFilesItCannotUseWithoutTouchingThem) {
  TempDir dir;
  {
    std::ofstream(dir.Path("bad.db")) << "this is not a database";
  }
  EXPECT_THROW(SqliteStorage(dir.Path("bad.db")), StorageError);
  std::ifstream in(dir.Path("bad.db"));
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "this is not a database");

  EXPECT_THROW(SqliteStorage(dir.Path("missing/folder/x.db")), StorageError);
}

TEST(SqliteStorage, RefusesANewerSchema) {
  TempDir dir;
  std::string path = dir.Path("a.db");
  { SqliteStorage db(path); }
  {
    // Mark the file as written by a future version of the server.
    Poco::Data::Session raw("SQLite", path);
    raw << "PRAGMA user_version = 99", Poco::Data::Keywords::now;
  }
  EXPECT_THROW(SqliteStorage db(path), StorageError);
}

// Undoing schema steps 8 (login sources), 7 (mail delivery), 6 (shared back-off) and 5
// (sessions kept for every process).
const char* kUndo8 = "DROP TABLE login_sources";
const char* kUndo7a = "DROP INDEX mail_outbox_due";
const char* kUndo7b = "ALTER TABLE mail_outbox DROP COLUMN state";
const char* kUndo7c = "ALTER TABLE mail_outbox DROP COLUMN attempts";
const char* kUndo7d = "ALTER TABLE mail_outbox DROP COLUMN next_attempt";
const char* kUndo7e = "ALTER TABLE mail_outbox DROP COLUMN finished";
const char* kUndo6a = "DROP TABLE login_failures";
const char* kUndo6b = "DROP TABLE rate_events";
const char* kUndo5a = "DROP TABLE session_numbers";
const char* kUndo5b = "DROP INDEX sessions_address";
const char* kUndo5c = "ALTER TABLE sessions DROP COLUMN socket_index";
const char* kUndo5d = "ALTER TABLE sessions DROP COLUMN floor_msgno";
const char* kUndo5e = "ALTER TABLE sessions DROP COLUMN last_seen";

TEST(SqliteStorage, MigratesOlderFilesKeepingTheirData) {
  // Each older schema is made by undoing the later steps on a new file, one account and one
  // session put in; opening it must bring it to this build's version with both intact.
  struct Case {
    int version;
    std::vector<std::string> undo;
  } cases[] = {
      {1, {kUndo8, kUndo7a, kUndo7b, kUndo7c, kUndo7d, kUndo7e, kUndo6a, kUndo6b, kUndo5a, kUndo5b, kUndo5c, kUndo5d, kUndo5e,
           "ALTER TABLE accounts DROP COLUMN pending_password_hash",
           "ALTER TABLE accounts DROP COLUMN last_reset_msgno",
           "ALTER TABLE sessions DROP COLUMN newest_msgno"}},
      {2, {kUndo8, kUndo7a, kUndo7b, kUndo7c, kUndo7d, kUndo7e, kUndo6a, kUndo6b, kUndo5a, kUndo5b, kUndo5c, kUndo5d, kUndo5e,
           "ALTER TABLE accounts DROP COLUMN pending_password_hash",
           "ALTER TABLE sessions DROP COLUMN newest_msgno"}},
      {3, {kUndo8, kUndo7a, kUndo7b, kUndo7c, kUndo7d, kUndo7e, kUndo6a, kUndo6b, kUndo5a, kUndo5b, kUndo5c, kUndo5d, kUndo5e,
           "ALTER TABLE accounts DROP COLUMN pending_password_hash"}},
      {4, {kUndo8, kUndo7a, kUndo7b, kUndo7c, kUndo7d, kUndo7e, kUndo6a, kUndo6b, kUndo5a, kUndo5b, kUndo5c, kUndo5d, kUndo5e}},
  };
  const int64_t login = 1766500000LL * 1000000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    TempDir dir;
    std::string path = dir.Path("old.db");
    { SqliteStorage db(path); }
    {
      Poco::Data::Session raw("SQLite", path);
      for (const auto& sql : c.undo) raw << sql, Poco::Data::Keywords::now;
      raw << "PRAGMA user_version = " + std::to_string(c.version), Poco::Data::Keywords::now;
      raw << "INSERT INTO accounts (name, password_hash) VALUES ('old', 'h')", Poco::Data::Keywords::now;
      raw << "INSERT INTO sessions (login_key, user_no, host, port, login_msgno, created)"
             " VALUES (77, 1, '127.0.0.1', 5000, " + std::to_string(login) + ", 9)",
          Poco::Data::Keywords::now;
      // From version 3 on the session's newest number is kept with the session itself.
      if (c.version >= 3) raw << "UPDATE sessions SET newest_msgno = login_msgno", Poco::Data::Keywords::now;
    }
    SqliteStorage db(path);
    EXPECT_EQ(db.SchemaVersion(), SqliteStorage::kSchemaVersion);
    auto a = db.FindAccountByName("old");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->lastResetMsgNo, 0);
    EXPECT_EQ(a->pendingPasswordHash, "");
    a->lastResetMsgNo = 5;
    db.UpdateAccount(*a);
    EXPECT_EQ(db.FindAccountByName("old")->lastResetMsgNo, 5);

    // The session stored before the newest number was kept starts from its login's number;
    // the number then only rises.
    auto sessions = db.LoadSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].loginKey, 77);
    EXPECT_EQ(sessions[0].host, "127.0.0.1");
    EXPECT_EQ(sessions[0].port, 5000);
    EXPECT_EQ(sessions[0].loginMsgNo, login);
    EXPECT_EQ(sessions[0].created, 9);
    if (c.version < 3) {
      EXPECT_EQ(sessions[0].newestMsgNo, login);
    }
    // Its last use is taken to be its login, and numbers up to its newest stay refused.
    EXPECT_EQ(sessions[0].lastSeen, 9);
    EXPECT_EQ(sessions[0].floorMsgNo, sessions[0].newestMsgNo);
    EXPECT_EQ(sessions[0].socketIndex, 3);
    for (int64_t step : {5, 2, 7}) db.RaiseSessionNewest(77, login + step);
    EXPECT_EQ(db.LoadSessions()[0].newestMsgNo, login + 7);
    EXPECT_EQ(db.IntegrityCheck(), "");
  }
}

TEST(SqliteStorage, MigrationFromTheVersion4SchemaKeepsEveryRow) {
  // A file of the schema before sessions were shared, with rows in every table (the
  // session with a newest number above its login), opened by this build.
  TempDir dir;
  std::string path = dir.Path("v4.db");
  { SqliteStorage db(path); }
  const char* tables[] = {"accounts", "sessions", "registration_keys", "academy_groups",
                          "students", "tests", "boards", "histories", "notices", "mail_outbox"};
  auto counts = [&](Poco::Data::Session& raw) {
    std::vector<int> out;
    for (const char* t : tables) {
      int n = 0;
      raw << std::string("SELECT COUNT(*) FROM ") + t, Poco::Data::Keywords::into(n),
          Poco::Data::Keywords::now;
      out.push_back(n);
    }
    return out;
  };
  std::vector<int> before;
  {
    Poco::Data::Session raw("SQLite", path);
    for (const char* sql : {kUndo8, kUndo7a, kUndo7b, kUndo7c, kUndo7d, kUndo7e, kUndo6a, kUndo6b, kUndo5a, kUndo5b, kUndo5c, kUndo5d, kUndo5e}) {
      raw << sql, Poco::Data::Keywords::now;
    }
    raw << "PRAGMA user_version = 4", Poco::Data::Keywords::now;
    for (const char* sql : {
             "INSERT INTO accounts (name, password_hash, email) VALUES ('a', 'h', 'a@x.org')",
             "INSERT INTO accounts (name, password_hash, email) VALUES ('b', 'h', 'b@x.org')",
             "INSERT INTO sessions (login_key, user_no, host, port, login_msgno, created,"
             " newest_msgno) VALUES (77, 1, '127.0.0.1', 5000, 1000, 9, 1500)",
             "INSERT INTO registration_keys VALUES (5, 'Kim', 900101, '010', 3)",
             "INSERT INTO academy_groups (owner, group_key, name) VALUES (1, 42, 'G')",
             "INSERT INTO students (owner, group_key, name) VALUES (1, 42, 'kid')",
             "INSERT INTO students (owner, group_key, name) VALUES (1, 42, 'kid2')",
             "INSERT INTO tests (owner, group_key, student_no, try_level, state, started)"
             " VALUES (1, 42, 1, 15, 1, 4)",
             "INSERT INTO boards VALUES (1, 42, 1, 0, 5, 6, 7, 2, 15, 9, '0a0b')",
             "INSERT INTO histories (user_no, event, created) VALUES (1, 'registered', 2)",
             "INSERT INTO notices VALUES (1, 'hello')",
             "INSERT INTO mail_outbox (recipient, subject, body, created) VALUES ('a', 's', 'b', 1)",
         }) {
      raw << sql, Poco::Data::Keywords::now;
    }
    before = counts(raw);
  }
  {
    SqliteStorage db(path);
    EXPECT_EQ(db.SchemaVersion(), SqliteStorage::kSchemaVersion);
    EXPECT_EQ(db.IntegrityCheck(), "");
    auto s = db.FindSession(77);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->newestMsgNo, 1500);
    EXPECT_EQ(s->floorMsgNo, 1500);
    EXPECT_EQ(db.ListBoards(1, 42, 1).at(0).moves, (std::vector<uint8_t>{0x0a, 0x0b}));
    EXPECT_EQ(db.FindAccountByName("b")->email, "b@x.org");
    // A mail queued before the outbox was delivered waits to be delivered now.
    auto mail = db.ListMail();
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].state, MailState::Waiting);
    EXPECT_EQ(mail[0].attempts, 0);
    EXPECT_EQ(mail[0].body, "b");
    EXPECT_EQ(db.ListDueMail(1, 10).size(), 1u);
  }
  Poco::Data::Session raw("SQLite", path);
  EXPECT_EQ(counts(raw), before);
}

TEST(PasswordHasher, MatchesThePublishedPbkdf2Vector) {
  // RFC 7914 section 11: PBKDF2-HMAC-SHA256("passwd", "salt", 1, 64); first 32 bytes.
  PasswordHasher h(1);
  std::string stored = "pbkdf2-sha256$1$" + std::string("73616c74") + "$" +
                       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc";
  EXPECT_TRUE(h.Verify("passwd", stored));
  EXPECT_FALSE(h.Verify("passwe", stored));
}

TEST(PasswordHasher, SaltsAndVerifies) {
  PasswordHasher h(1000);
  std::string a = h.Hash("digest");
  std::string b = h.Hash("digest");
  EXPECT_NE(a, b);
  EXPECT_TRUE(h.Verify("digest", a));
  EXPECT_FALSE(h.Verify("digesT", a));
  EXPECT_EQ(a.find("digest"), std::string::npos);
  for (const char* bad : {"", "pbkdf2-sha256", "pbkdf2-sha256$x$00$00", "md5$1$00$00",
                          "pbkdf2-sha256$1$zz$00"}) {
    EXPECT_FALSE(h.Verify("digest", bad)) << bad;
  }
  EXPECT_GE(PasswordHasher().Iterations(), 200000);
}

TEST(ServerConfig, DefaultFileLoadsAndMatchesTheBuiltInDefaults) {
  ServerConfig file = ServerConfig::LoadFile(std::string(VARNOK_SOURCE_DIR) +
                                             "/server/varnok-server.properties");
  ServerConfig def = ServerConfig::Defaults();
  ASSERT_EQ(file.steps.size(), def.steps.size());
  for (size_t i = 0; i < def.steps.size(); ++i) {
    EXPECT_EQ(file.steps[i].aStep, def.steps[i].aStep);
    EXPECT_EQ(file.steps[i].scoreLimit, def.steps[i].scoreLimit);
    EXPECT_EQ(file.steps[i].bStep, def.steps[i].bStep);
    EXPECT_EQ(file.steps[i].stepSub, def.steps[i].stepSub);
  }
  EXPECT_EQ(file.levelGroups.size(), def.levelGroups.size());
  EXPECT_EQ(file.servicePort, 21001);
  EXPECT_EQ(file.routerPort, 21101);
  EXPECT_EQ(file.hostCheckPort, 21201);
  EXPECT_GE(file.pbkdf2Iterations, 200000);
  EXPECT_EQ(file.steps.front().bStep, 18);  // 18 kyu
  EXPECT_EQ(file.steps.back().bStep, 7);    // 7 dan
  EXPECT_EQ(file.steps.back().stepSub, 0);
}

TEST(ServerConfig, BadValuesNameTheirKey) {
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {"server.port.main = 70000", "server.port.main"},
      {"codes.boards = 9", "codes.boards"},
      {"codes.steps = 1:2:3", "codes.steps"},
      {"codes.steps = 1:10:1:1, 2:5:2:1", "codes.steps"},
      {"security.pbkdf2.iterations = many", "security.pbkdf2.iterations"},
      {"service.stop.start = tomorrow", "service.stop.start"},
      {"board.data.1 = 1:2", "board.data.1"},
      {"directory.servers = 1:host:0:1", "directory.servers"},
  };
  for (const auto& c : cases) {
    try {
      ServerConfig::LoadText(c.text);
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ServerConfig::LoadFile("/nonexistent/varnok.properties"), ConfigError);
}

TEST(ServerConfig, ReadsTablesNoticesAndBoardData) {
  ServerConfig c = ServerConfig::LoadText(
      "codes.steps = 3:-10:3:1, 2:0:2:1, 1:99:1:0\n"
      "codes.groups = 1:2:3, 2:1:1\n"
      "notice.7 = hello\n"
      "board.data.2 = 4:3:2:1:2:0:13:0102\n"
      "service.stop.start = 2026-12-24 02:00\n"
      "service.stop.end = 2026-12-24 03:30\n");
  ASSERT_EQ(c.steps.size(), 3u);
  EXPECT_EQ(c.steps[1].scoreLimit, 0);
  ASSERT_EQ(c.notices.size(), 1u);
  EXPECT_EQ(c.notices[0].noticeNo, 7);
  ASSERT_EQ(c.boardData.size(), 1u);
  EXPECT_EQ(c.boardData[0].dataNo, 2);
  EXPECT_EQ(c.boardData[0].boardSize, 13);
  EXPECT_EQ(c.boardData[0].givenStones, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(c.stopEnd - c.stopStart, 90LL * 60 * 1000000);
}

// A notice and the test's name may come in each language; the shipped file has them for every
// language but English, the plain text's, and warns of nothing.
TEST(ServerConfig, ReadsNoticesAndTheTestNameByLanguage) {
  ServerConfig c = ServerConfig::LoadText(
      "notice.3 = Closed on Monday.\n"
      "notice.3.ko = 월요일 휴무\n"
      "notice.3.ja = 月曜休み\n"
      "test.name = Strength test\n"
      "test.name.ko = 실력 테스트\n");
  EXPECT_TRUE(c.warnings.empty());
  ASSERT_EQ(c.notices.size(), 1u);
  EXPECT_EQ(c.notices[0].text, "Closed on Monday.");
  EXPECT_EQ(c.notices[0].translations, (std::map<std::string, std::string>{{"ja", "月曜休み"}, {"ko", "월요일 휴무"}}));
  EXPECT_EQ(c.testName, "Strength test");
  EXPECT_EQ(c.testNames.at("ko"), "실력 테스트");

  ServerConfig file = ServerConfig::LoadFile(std::string(VARNOK_SOURCE_DIR) + "/server/varnok-server.properties");
  EXPECT_TRUE(file.warnings.empty());
  for (const char* lang : {"ko", "ja", "zhrcn", "zhrtw"}) {
    EXPECT_EQ(file.testNames.count(lang), 1u) << lang;
    ASSERT_FALSE(file.notices.empty());
    EXPECT_EQ(file.notices[0].translations.count(lang), 1u) << lang;
  }
}

TEST(SessionTable, ReplayRules) {
  const int64_t minute = 60LL * 1000000;
  TempDir dir;
  ServerConfig config = varnok::server::testkit::TestConfig(dir);
  auto db = OpenStorage(config);
  SessionTable t(*db, minute, 60 * minute);
  Session s;
  s.loginKey = 11;
  s.userNo = 1;
  s.client = {"127.0.0.1", 5000};
  s.loginMsgNo = 1000 * minute;
  int64_t now = s.loginMsgNo;
  t.Open(s, now);
  Session live = *t.ByKey(11, now);
  int64_t login = s.loginMsgNo;
  struct Step {
    int64_t msgNo;
    ReplayVerdict verdict;
  } steps[] = {
      {login, ReplayVerdict::Replay},               // the login itself
      {login - 1, ReplayVerdict::Replay},           // older than the login
      {login + 5 * minute, ReplayVerdict::Execute},
      {login + 5 * minute, ReplayVerdict::Replay},  // executed already
      {login + 4 * minute + 1, ReplayVerdict::Execute},  // out of order, within a minute
      {login + 3 * minute, ReplayVerdict::Replay},  // more than a minute behind the newest
  };
  // Each number arrives when the client's clock, which numbers them, shows it.
  for (const auto& st : steps) {
    EXPECT_EQ(t.Admit(live, st.msgNo, std::max(now, st.msgNo)), st.verdict) << st.msgNo - login;
  }
  // The rules hold for another table on the same database (another process), which finds
  // the executed numbers stored.
  auto other = OpenStorage(config);
  SessionTable elsewhere(*other, minute, 60 * minute);
  Session there = *elsewhere.ByKey(11, now);
  EXPECT_EQ(there.newestMsgNo, login + 5 * minute);
  EXPECT_EQ(elsewhere.Admit(there, login + 5 * minute, now), ReplayVerdict::Replay);
  EXPECT_EQ(elsewhere.Admit(there, login + 4 * minute + 1, now), ReplayVerdict::Replay);
  EXPECT_EQ(elsewhere.Admit(there, login + 4 * minute + 2, now), ReplayVerdict::Execute);
  // A number further ahead of the newest than the time since the last use allows is not the
  // client's own: refused, and it moves nothing.
  const int64_t later = login + 5 * minute;
  EXPECT_EQ(elsewhere.Admit(there, login + 25 * 60 * minute, later), ReplayVerdict::Replay);
  EXPECT_EQ(elsewhere.Admit(there, later + minute / 3, later), ReplayVerdict::Execute);
  EXPECT_EQ(elsewhere.Admit(there, later + 2 * minute, later + minute), ReplayVerdict::Replay);
  EXPECT_EQ(elsewhere.Admit(there, later + minute, later + minute), ReplayVerdict::Execute);

  // A new login of the account closes the old session.
  Session again = s;
  again.loginKey = 12;
  again.client = {"127.0.0.1", 5001};
  auto closed = t.Open(again, now);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].loginKey, 11);
  EXPECT_FALSE(t.ByKey(11, now));
  EXPECT_FALSE(t.ByAddress({"127.0.0.1", 5000}, now));
  EXPECT_TRUE(t.ByAddress({"127.0.0.1", 5001}, now));
  EXPECT_EQ(db->IntegrityCheck(), "");
}

// A session stored before executed numbers were kept: its login at minute 1000 and its
// newest number, also its floor, ten minutes later.
SessionRecord PutOldSession(Storage& db, int64_t key, uint32_t user, uint16_t port, int64_t minute) {
  SessionRecord r;
  r.loginKey = key;
  r.userNo = user;
  r.host = "127.0.0.1";
  r.port = port;
  r.loginMsgNo = 1000 * minute;
  r.newestMsgNo = r.floorMsgNo = r.loginMsgNo + 10 * minute;
  r.created = r.lastSeen = r.loginMsgNo;
  db.PutSession(r);
  return r;
}

TEST(SessionTable, StoredFloorRefusesEveryNumberUpToIt) {
  // A session stored before executed numbers were kept only knows its newest number; it and
  // all older ones may have run, so they are refused even inside the window.
  const int64_t minute = 60LL * 1000000;
  TempDir dir;
  auto db = TestStorage(dir);
  SessionTable t(*db, minute, 60 * minute);
  const SessionRecord r = PutOldSession(*db, 11, 1, 5000, minute);
  int64_t now = r.loginMsgNo;
  Session live = *t.ByKey(11, now);
  int64_t stored = r.floorMsgNo;
  EXPECT_EQ(live.newestMsgNo, stored);
  struct Step {
    int64_t msgNo;
    ReplayVerdict verdict;
  } steps[] = {
      {stored, ReplayVerdict::Replay},               // the newest executed before
      {stored - 1, ReplayVerdict::Replay},           // within the window, but maybe run
      {r.loginMsgNo, ReplayVerdict::Replay},         // the login itself
      {stored + 1, ReplayVerdict::Execute},
      {stored + 1, ReplayVerdict::Replay},           // executed since
      {stored + 30 * minute, ReplayVerdict::Execute},
      {stored + 29 * minute + 1, ReplayVerdict::Execute},  // out of order, within a minute
      {stored + 2, ReplayVerdict::Replay},           // more than a minute behind the newest
  };
  for (const auto& st : steps) {
    EXPECT_EQ(t.Admit(live, st.msgNo, std::max(now, st.msgNo)), st.verdict) << st.msgNo - stored;
  }
}

TEST(SessionTable, OneStepAdmissionKeepsTheReplayRulesAndMovesTheSession) {
  // The request path admits in one step (one statement on PostgreSQL): the same rules as
  // Admit, the account checked, and the session moved to the sender.
  const int64_t minute = 60LL * 1000000;
  TempDir dir;
  auto db = TestStorage(dir);
  SessionTable t(*db, minute, 30 * minute);
  const SessionRecord r = PutOldSession(*db, 31, 3, 7000, minute);
  const int64_t stored = r.floorMsgNo;
  const ClientAddress home{"127.0.0.1", 7000}, moved{"127.0.0.1", 7001};
  struct Step {
    int64_t key;
    uint32_t userNo;
    ClientAddress from;
    int64_t msgNo;
    int64_t now;
    Admitted verdict;
  } steps[] = {
      {0, 3, home, stored, r.loginMsgNo, Admitted::Replay},      // the newest executed before
      {0, 3, home, stored - 1, r.loginMsgNo, Admitted::Replay},  // at or below the floor
      {0, 4, home, stored + 1, r.loginMsgNo, Admitted::OtherAccount},
      {31, 4, home, stored + 1, r.loginMsgNo, Admitted::OtherAccount},
      {32, 3, home, stored + 1, r.loginMsgNo, Admitted::NoSession},
      {0, 3, moved, stored + 1, r.loginMsgNo, Admitted::NoSession},
      {0, 0, home, stored + 1, r.loginMsgNo, Admitted::Execute},  // any account's
      {0, 3, home, stored + 1, r.loginMsgNo, Admitted::Replay},   // executed since
      // The key moves the session: the old address no longer finds it.
      {31, 3, moved, stored + 30 * minute, r.loginMsgNo + minute, Admitted::Execute},
      {0, 3, home, stored + 30 * minute + 1, r.loginMsgNo + minute, Admitted::NoSession},
      {0, 3, moved, stored + 29 * minute + 1, r.loginMsgNo + minute, Admitted::Execute},
      {0, 3, moved, stored + 2, r.loginMsgNo + minute, Admitted::Replay},  // behind the window
      {31, 3, moved, stored + 31 * minute, r.loginMsgNo + 30 * minute, Admitted::Execute},
      // Idle past 30 minutes since the last use: gone for key and address.
      {31, 3, moved, stored + 32 * minute, r.loginMsgNo + 63 * minute, Admitted::NoSession},
      {0, 3, moved, stored + 32 * minute, r.loginMsgNo + 63 * minute, Admitted::NoSession},
  };
  int i = 0;
  for (const auto& st : steps) {
    Session s;
    EXPECT_EQ(t.AdmitRequest(st.key, st.userNo, st.from, 4, st.msgNo, st.now, s), st.verdict)
        << "step " << i;
    if (st.verdict == Admitted::Execute) {
      auto kept = db->FindSession(31);
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->port, st.from.port) << "step " << i;
      EXPECT_EQ(kept->socketIndex, 4);
      EXPECT_EQ(kept->lastSeen, st.now);
      EXPECT_EQ(s.newestMsgNo, kept->newestMsgNo);
      EXPECT_EQ(s.client, st.from);
    }
    ++i;
  }
  // The window turned while the newest rose by 20 minutes: numbers a window behind it were
  // forgotten (the age rule refuses them), the recent ones are still kept.
  EXPECT_TRUE(db->MarkExecuted(31, stored + 1));
  EXPECT_FALSE(db->MarkExecuted(31, stored + 31 * minute));
  EXPECT_EQ(db->IntegrityCheck(), "");
}

TEST(SessionTable, IdleSessionsExpireForKeyAndAddress) {
  const int64_t minute = 60LL * 1000000;
  TempDir dir;
  auto db = TestStorage(dir);
  SessionTable t(*db, minute, 30 * minute);
  Session s;
  s.loginKey = 21;
  s.userNo = 2;
  s.client = {"127.0.0.1", 6000};
  s.loginMsgNo = 1000 * minute;
  int64_t now = s.loginMsgNo;
  t.Open(s, now);
  // Use keeps it alive: 20 minutes, used, 20 minutes more is within 30 of the last use.
  now += 20 * minute;
  Session live = *t.ByAddress(s.client, now);
  EXPECT_EQ(t.Admit(live, now, now), ReplayVerdict::Execute);
  now += 20 * minute;
  EXPECT_TRUE(t.ByKey(21, now));
  EXPECT_TRUE(t.ByAddress(s.client, now));
  now += 11 * minute;
  EXPECT_FALSE(t.ByKey(21, now));
  EXPECT_FALSE(t.ByAddress(s.client, now));
  EXPECT_EQ(t.Sweep(now), 1);
  EXPECT_TRUE(db->LoadSessions().empty());
}

TEST(PostgresStorage, ReconnectsWhenItsConnectionBreaks) {
  if (!varnok::server::testkit::OnPostgres()) GTEST_SKIP() << "a PostgreSQL run only";
  TempDir dir;
  ServerConfig config = varnok::server::testkit::TestConfig(dir);
  auto db = OpenStorage(config);
  db->PutNotice({1, "before"});
  std::string name = config.postgresConnection.substr(config.postgresConnection.rfind("dbname=") + 7);
  {
    // As when the database server restarts: the backend serving the connection ends.
    Poco::Data::Session admin("PostgreSQL", varnok::server::testkit::TestClusterConnection());
    admin << "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'",
        Poco::Data::Keywords::now;
  }
  // The transaction that meets the broken connection may fail; the next one reconnects.
  bool stored = false;
  for (int attempt = 0; attempt < 2 && !stored; ++attempt) {
    try {
      db->InTransaction([&] { db->PutNotice({2, "after"}); });
      stored = true;
    } catch (const StorageError&) {
    }
  }
  EXPECT_TRUE(stored);
  EXPECT_EQ(db->ListNotices().size(), 2u);
}

// Keys no setting reads are warnings naming the nearest known key; keys with empty parts
// (one such file sent the key walk round in circles until the stack ran out) are no trouble.
TEST(ServerConfig, UnknownKeysAreWarningsNamingTheNearestKnownOne) {
  ServerConfig c = ServerConfig::LoadText(
      "server.prot.main = 1\nsecurity.replay.window.second = 5\ngtp.komi = 6.5\n"
      "a..b = 1\nx. = 2\n.y = 3\nserver..port = 4\n");
  const std::vector<std::string> expected = {
      "unknown setting server.prot.main ignored (nearest known: server.port.main)",
      "unknown setting security.replay.window.second ignored (nearest known: security.replay.window.seconds)",
      "setting gtp.komi ignored: it belongs in the deployment settings (--deployment FILE or $VARNOK_CONFIG), not the server's own",
  };
  for (const auto& w : expected) {
    EXPECT_NE(std::find(c.warnings.begin(), c.warnings.end(), w), c.warnings.end()) << w;
  }
  EXPECT_EQ(c.mainPort, ServerConfig::Defaults().mainPort);
}
