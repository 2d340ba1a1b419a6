// Storage, configuration, password hashing and the session replay rules.
#include <gtest/gtest.h>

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

// One record of each kind goes in through the storage's own calls and is read back by key, so a
// column that is lost, swapped or narrowed shows as a difference.
TEST(SqliteStorage, CreatesSchemaAndRoundTripsRecords) {
  TempDir dir;
  SqliteStorage db(dir.Path("a.db"));
  EXPECT_EQ(db.SchemaVersion(), SqliteStorage::kSchemaVersion);

  AccountRecord a;
  a.name = "kim";
  a.passwordHash = "h";
  a.email = "kim@example.org";
  // A negative value has to come back negative, which an unsigned column or conversion would
  // spoil.
  a.useStopUntil = -1;
  a.pendingPasswordHash = "p";
  // InsertAccount takes the record by reference and fills in userNo, which the group and board
  // below use as their owner.
  db.InsertAccount(a);
  ASSERT_GT(a.userNo, 0u);
  auto back = db.FindAccountByName("kim");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->userNo, a.userNo);
  EXPECT_EQ(back->useStopUntil, -1);
  EXPECT_EQ(back->pendingPasswordHash, "p");

  GroupRecord g;
  g.owner = a.userNo;
  // This key needs 51 bits, so a 32-bit column or parameter on the way would cut it.
  g.groupKey = 1766500000000000;
  g.name = "G";
  g.testCount = 3;
  db.PutGroup(g);
  BoardRecord b;
  b.owner = a.userNo;
  b.groupKey = g.groupKey;
  b.studentNo = 7;
  b.boardNo = 1;
  // A zero byte ends a C string, and 0xff and 0x80 are not valid UTF-8 here, so the moves survive
  // only if they are stored as binary data and not as text.
  b.moves = {0x00, 0x11, 0xff, 0x80};
  db.PutBoard(b);
  auto boards = db.ListBoards(a.userNo, g.groupKey, 7);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].moves, b.moves);
  EXPECT_EQ(db.IntegrityCheck(), "");
}

TEST(SqliteStorage, MetacharactersAreStoredAsText) {
  TempDir dir;
  SqliteStorage db(dir.Path("a.db"));
  // Spliced into a statement, the quote and parenthesis would end the value list early and the
  // rest would run as SQL. The % and _ are LIKE wildcards, which a lookup must not interpret.
  const std::string evil = "x'); DROP TABLE accounts; --\"%_\\";
  AccountRecord a;
  a.name = evil;
  a.passwordHash = "h";
  db.InsertAccount(a);
  ASSERT_TRUE(db.FindAccountByName(evil));
  // "x" is what would remain of the name if it were cut at its first quote, so it must not be
  // found.
  EXPECT_FALSE(db.FindAccountByName("x"));
  GroupRecord g;
  g.owner = a.userNo;
  g.groupKey = 5;
  g.name = evil;
  db.PutGroup(g);
  EXPECT_EQ(db.FindGroup(a.userNo, 5)->name, evil);
}

TEST(SqliteStorage, RollsBackAFailedTransaction) {
  TempDir dir;
  SqliteStorage db(dir.Path("a.db"));
  // The notice is written before the exception, so there is something to undo. The exception
  // itself must also reach the caller and not be swallowed by the rollback.
  EXPECT_THROW(db.InTransaction([&] {
    db.PutNotice({1, "one"});
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_TRUE(db.ListNotices().empty());
}

TEST(SqliteStorage, NestedFailureUndoesOnlyItsOwnPart) {
  TempDir dir;
  SqliteStorage db(dir.Path("a.db"));
  db.InTransaction([&] {
    db.PutNotice({1, "kept"});
    // EXPECT_THROW catches the inner exception inside the outer work, so the outer transaction
    // never sees a failure and goes on to commit.
    EXPECT_THROW(db.InTransaction([&] {
      db.PutNotice({2, "undone"});
      throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    // Writing after the inner failure shows that the outer transaction is still open and usable.
    db.PutNotice({3, "kept too"});
  });
  auto notices = db.ListNotices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].noticeNo, 1);
  EXPECT_EQ(notices[1].noticeNo, 3);
}

TEST(SqliteStorage, RefusesFilesItCannotUseWithoutTouchingThem) {
  TempDir dir;
  {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the storage tries to open it.
    std::ofstream(dir.Path("bad.db")) << "this is not a database";
  }
  EXPECT_THROW(SqliteStorage(dir.Path("bad.db")), StorageError);
  std::ifstream in(dir.Path("bad.db"));
  std::string content((std::istreambuf_iterator<char>(in)), {});
  // Opening must fail before anything is written: a header or schema put into the file would
  // destroy what a user had there.
  EXPECT_EQ(content, "this is not a database");

  // SQLite creates a missing file but not missing folders; that failure has to arrive as the same
  // StorageError.
  EXPECT_THROW(SqliteStorage(dir.Path("missing/folder/x.db")), StorageError);
}

TEST(SqliteStorage, RefusesANewerSchema) {
  TempDir dir;
  std::string path = dir.Path("a.db");
  { SqliteStorage db(path); }
  {
    // Mark the file as written by a future version of the server.
    Poco::Data::Session raw("SQLite", path);
    // Poco runs the statement at once because of the trailing "now"; the version is then in the
    // file before the block closes this connection.
    raw << "PRAGMA user_version = 99", Poco::Data::Keywords::now;
  }
  // The variable needs a name: SqliteStorage(path) alone as a statement would declare a new
  // variable called path instead of opening the file.
  EXPECT_THROW(SqliteStorage db(path), StorageError);
}

TEST(SqliteStorage, MigratesOlderFilesKeepingTheirData) {
  // Each older schema is made by undoing the later steps on a new file, one account and one
  // session put in; opening it must bring it to this build's version with both intact.
  struct Case {
    int version;
    // Read together, the cases show which step brought which column: last_reset_msgno is missing
    // only in version 1, newest_msgno in 1 and 2, and pending_password_hash in all three. A new
    // schema step needs its undo statement added to every case here, and a case for the version
    // before it.
    std::vector<std::string> undo;
  } cases[] = {
      {1, {"ALTER TABLE accounts DROP COLUMN pending_password_hash",
           "ALTER TABLE accounts DROP COLUMN last_reset_msgno",
           "ALTER TABLE sessions DROP COLUMN newest_msgno"}},
      {2, {"ALTER TABLE accounts DROP COLUMN pending_password_hash",
           "ALTER TABLE sessions DROP COLUMN newest_msgno"}},
      {3, {"ALTER TABLE accounts DROP COLUMN pending_password_hash"}},
  };
  // The LL suffix makes this a 64-bit product; 1766500000000000 would overflow a 32-bit int.
  const int64_t login = 1766500000LL * 1000000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // A new folder for each case keeps one version's migrated file from being opened by the next.
    TempDir dir;
    std::string path = dir.Path("old.db");
    { SqliteStorage db(path); }
    {
      Poco::Data::Session raw("SQLite", path);
      for (const auto& sql : c.undo) raw << sql, Poco::Data::Keywords::now;
      // Without this the file would still claim the current version although its columns are gone,
      // and opening it would have no reason to migrate.
      raw << "PRAGMA user_version = " + std::to_string(c.version), Poco::Data::Keywords::now;
      raw << "INSERT INTO accounts (name, password_hash) VALUES ('old', 'h')", Poco::Data::Keywords::now;
      raw << "INSERT INTO sessions (login_key, user_no, host, port, login_msgno, created)"
             " VALUES (77, 1, '127.0.0.1', 5000, " + std::to_string(login) + ", 9)",
          Poco::Data::Keywords::now;
      // From version 3 on the session's newest number is kept with the session itself.
      if (c.version >= 3) raw << "UPDATE sessions SET newest_msgno = login_msgno", Poco::Data::Keywords::now;
    }
    // The raw connection's block has ended by now, so the storage opens a file that holds only the
    // older schema and the two rows.
    SqliteStorage db(path);
    EXPECT_EQ(db.SchemaVersion(), SqliteStorage::kSchemaVersion);
    auto a = db.FindAccountByName("old");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->lastResetMsgNo, 0);
    EXPECT_EQ(a->pendingPasswordHash, "");
    // Writing the column as well as reading it shows that the migrated table works with the
    // current UPDATE statement, not just with the SELECT.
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
    // For versions 1 and 2 the migration has to supply this value, because the column was dropped;
    // for version 3 the UPDATE above had set it and the migration must leave it alone.
    EXPECT_EQ(sessions[0].newestMsgNo, login);
    for (int64_t step : {5, 2, 7}) db.RaiseSessionNewest(77, login + step);
    EXPECT_EQ(db.LoadSessions()[0].newestMsgNo, login + 7);
    EXPECT_EQ(db.IntegrityCheck(), "");
  }
}

TEST(PasswordHasher, MatchesThePublishedPbkdf2Vector) {
  // RFC 7914 section 11: PBKDF2-HMAC-SHA256("passwd", "salt", 1, 64); first 32 bytes.
  PasswordHasher h(1);
  // A stored hash has four parts joined by '$': the scheme, the iteration count, the salt in hex
  // and the derived hash in hex. Changing this layout would lock out accounts whose hashes are
  // already stored.
  std::string stored = "pbkdf2-sha256$1$" + std::string("73616c74") + "$" +
                       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc";
  EXPECT_TRUE(h.Verify("passwd", stored));
  EXPECT_FALSE(h.Verify("passwe", stored));
}

TEST(PasswordHasher, SaltsAndVerifies) {
  PasswordHasher h(1000);
  // Hashing the same input twice must give different texts, since each call draws its own salt;
  // both still verify because the salt travels in the stored text.
  std::string a = h.Hash("digest");
  std::string b = h.Hash("digest");
  EXPECT_NE(a, b);
  EXPECT_TRUE(h.Verify("digest", a));
  EXPECT_FALSE(h.Verify("digesT", a));
  EXPECT_EQ(a.find("digest"), std::string::npos);
  // Malformed stored text must count as a wrong password and not throw. The cases are no text,
  // missing parts, a count that is not a number, an unknown scheme and a salt that is not hex.
  for (const char* bad : {"", "pbkdf2-sha256", "pbkdf2-sha256$x$00$00", "md5$1$00$00",
                          "pbkdf2-sha256$1$zz$00"}) {
    EXPECT_FALSE(h.Verify("digest", bad)) << bad;
  }
  // The tests pass a low count for speed; this guards the count used when none is given.
  EXPECT_GE(PasswordHasher().Iterations(), 200000);
}

TEST(ServerConfig, DefaultFileLoadsAndMatchesTheBuiltInDefaults) {
  ServerConfig file = ServerConfig::LoadFile(std::string(VARNOK_SOURCE_DIR) +
                                             "/server/varnok-server.properties");
  ServerConfig def = ServerConfig::Defaults();
  // This has to be an ASSERT: the loop indexes file.steps by the size of def.steps and would run
  // past the end of a shorter table.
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
  // Each text is a complete configuration with a single bad line, so the error can only come from
  // that key. For example, 70000 is above the highest port, 65535, and 1:2:3 has three fields
  // where a step has four.
  for (const auto& c : cases) {
    try {
      ServerConfig::LoadText(c.text);
      // Reached only when LoadText did not throw. EXPECT_THROW would not do here, because the
      // message has to be searched for the key.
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
  // The second field of a step is its score limit, so "2:0:2:1" gives 0.
  EXPECT_EQ(c.steps[1].scoreLimit, 0);
  ASSERT_EQ(c.notices.size(), 1u);
  EXPECT_EQ(c.notices[0].noticeNo, 7);
  ASSERT_EQ(c.boardData.size(), 1u);
  // The number comes from the key, board.data.2, and not from the value. In the value, the seventh
  // field is the board size, 13, and the last is hex, two digits a stone: 0102 becomes {1, 2}.
  EXPECT_EQ(c.boardData[0].dataNo, 2);
  EXPECT_EQ(c.boardData[0].boardSize, 13);
  EXPECT_EQ(c.boardData[0].givenStones, (std::vector<uint8_t>{1, 2}));
  // Times are kept in microseconds: 02:00 to 03:30 is 90 minutes, or 5400000000. Comparing the
  // difference keeps the test independent of the time zone.
  EXPECT_EQ(c.stopEnd - c.stopStart, 90LL * 60 * 1000000);
}

TEST(SessionTable, ReplayRules) {
  const int64_t minute = 60LL * 1000000;
  SessionTable t(minute);
  Session s;
  s.loginKey = 11;
  s.userNo = 1;
  s.client = {"127.0.0.1", 5000};
  s.loginMsgNo = 1000 * minute;
  t.Open(s);
  // A reference to the table's own session, so that what Admit records for one step is there for
  // the next.
  Session& live = *t.ByKey(11);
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
  // The steps depend on their order. After login + 5 minutes is executed it is the newest number,
  // so login + 4 minutes + 1 lies one microsecond inside the window, while login + 3 minutes is
  // two minutes behind and refused though it never ran.
  for (const auto& st : steps) {
    EXPECT_EQ(t.Admit(live, st.msgNo), st.verdict) << st.msgNo - login;
  }
  // A new login of the account closes the old session.
  Session again = s;
  again.loginKey = 12;
  again.client = {"127.0.0.1", 5001};
  // Open hands back the sessions it closed. The reference live pointed at one of them, so it must
  // not be used from here on.
  auto closed = t.Open(again);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].loginKey, 11);
  EXPECT_EQ(t.ByKey(11), nullptr);
  // The old session has to leave the address index as well as the key index, or a request from the
  // old port would still find it.
  EXPECT_EQ(t.ByAddress({"127.0.0.1", 5000}), nullptr);
  EXPECT_NE(t.ByAddress({"127.0.0.1", 5001}), nullptr);
}

TEST(SessionTable, RestoredSessionRefusesEveryNumberUpToItsStoredNewest) {
  // After a restart only the newest executed number is known; it and all older ones may
  // have run, so they are refused even inside the window. Later numbers follow the rules.
  const int64_t minute = 60LL * 1000000;
  SessionTable t(minute);
  Session s;
  s.loginKey = 11;
  s.userNo = 1;
  s.client = {"127.0.0.1", 5000};
  s.loginMsgNo = 1000 * minute;
  s.restoredNewestMsgNo = s.loginMsgNo + 10 * minute;
  t.Open(s);
  Session& live = *t.ByKey(11);
  int64_t stored = s.restoredNewestMsgNo;
  // Open must start the newest number from the restored one, not from the login's, or the ten
  // minutes between them would be open to repeats.
  EXPECT_EQ(live.newestMsgNo, stored);
  struct Step {
    int64_t msgNo;
    ReplayVerdict verdict;
  } steps[] = {
      {stored, ReplayVerdict::Replay},               // the newest executed before
      {stored - 1, ReplayVerdict::Replay},           // within the window, but maybe run
      {s.loginMsgNo, ReplayVerdict::Replay},         // the login itself
      {stored + 1, ReplayVerdict::Execute},
      {stored + 1, ReplayVerdict::Replay},           // executed since the restart
      {stored + 30 * minute, ReplayVerdict::Execute},
      {stored + 29 * minute + 1, ReplayVerdict::Execute},  // out of order, within a minute
      {stored + 2, ReplayVerdict::Replay},           // more than a minute behind the newest
  };
  // Order matters here too. Once stored + 30 minutes has run, the window starts at about stored +
  // 29 minutes, so stored + 2 is refused by the window and no longer by the restored number.
  for (const auto& st : steps) {
    EXPECT_EQ(t.Admit(live, st.msgNo), st.verdict) << st.msgNo - stored;
  }
}
