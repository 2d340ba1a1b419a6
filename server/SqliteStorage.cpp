/*
 * Stores the server's records through SQL texts shared by SQLite and PostgreSQL. The record
 * methods bind values and go through Run, Change or InsertId, which pick the database: SqliteRun
 * steps a cached statement, PgRun translates the text with ForPostgres and sends it by PgSend.
 * InTransaction nests by savepoints, and on PostgreSQL its control statements wait in pending_
 * until the next statement takes them along. The constructors connect and then call Migrate, so
 * the record methods find the current tables. A StorageConflict marks work that lost to another
 * connection and may be run again; other database failures leave as StorageError.
 */
#include "server/SqliteStorage.h"

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/SQLite/SQLiteException.h>
#include <Poco/Data/SQLite/Utility.h>
#include <sqlite3.h>
#include <Poco/Data/Session.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <libpq-fe.h>

#include <Poco/String.h>
#include <Poco/StringTokenizer.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <mutex>

#include "platform/core/Log.h"

namespace varnok::server {

using RecordSet = SqlStorage::Rows;
using Poco::Data::Keywords::bind;
using Poco::Data::Keywords::now;
using Binds = std::vector<SqlStorage::Value>;

namespace {

// The two overloads tag a value as number or text. The tag decides more than the binding call: on
// PostgreSQL it also picks the cast written into the statement, so a column must be bound with the
// kind it is declared with.
SqlStorage::Value B(int64_t v) { return {false, v, {}}; }
SqlStorage::Value B(const std::string& v) { return {true, 0, v}; }

// Two lowercase digits per byte, high half first: 0xA3 becomes "a3". FromHex reads just this form
// back, so the digits must stay lowercase.
std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Decodes pairs until the first one that is not lowercase hex and keeps what it has so far; a
// single digit left at the end is ignored. "a3f" gives the one byte 0xA3, and an empty text gives
// no bytes.
std::vector<uint8_t> FromHex(const std::string& text) {
  std::vector<uint8_t> out;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return out;
}

// A result row reader: column values by index with conversions.
struct Row {
  // A reference, not a copy: the result set must outlive the Row, which is why a Row is made and
  // read while the set is still at hand.
  const RecordSet& rs;
  size_t row;
  // A NULL column reads as 0 here and as an empty text in S, so callers cannot tell NULL from
  // those values. Aggregates over no rows, such as MIN or MAX, rely on this.
  int64_t I(size_t col) const { return rs.IsNull(col, row) ? 0 : rs.Int(col, row); }
  std::string S(size_t col) const { return rs.IsNull(col, row) ? std::string() : rs.Text(col, row); }
};

// Schema steps: step n brings a file from version n to n + 1.
const std::vector<std::vector<std::string>>& Migrations() {
  // The position in this list is the schema version, and its length is the version this server
  // expects: eight steps mean version 8. A step that databases have already run will not run on
  // them again, so a schema change belongs in a new step at the end. The same texts run on
  // PostgreSQL through ForPostgres, so they must keep to SQL that it can translate.
  static const std::vector<std::vector<std::string>> steps = {
      {
          "CREATE TABLE accounts (user_no INTEGER PRIMARY KEY AUTOINCREMENT,"
          " name TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, email TEXT NOT NULL DEFAULT '',"
          " nick_name TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '',"
          " flag_nation TEXT NOT NULL DEFAULT '', language TEXT NOT NULL DEFAULT '',"
          " device_id TEXT NOT NULL DEFAULT '', push_reg_id TEXT NOT NULL DEFAULT '',"
          " operator_name TEXT NOT NULL DEFAULT '', store_type INTEGER NOT NULL DEFAULT 0,"
          " os_version INTEGER NOT NULL DEFAULT 0, config_byte INTEGER NOT NULL DEFAULT 0,"
          " admin_flag INTEGER NOT NULL DEFAULT 0, use_stop INTEGER NOT NULL DEFAULT 0,"
          " use_stop_flag INTEGER NOT NULL DEFAULT 0, use_stop_reason INTEGER NOT NULL DEFAULT 0,"
          " use_stop_until INTEGER NOT NULL DEFAULT 0, bpower_astep INTEGER NOT NULL DEFAULT 0,"
          " bpower_test_id INTEGER NOT NULL DEFAULT 0, last_login_msgno INTEGER NOT NULL DEFAULT 0,"
          " gold INTEGER NOT NULL DEFAULT 0, gem INTEGER NOT NULL DEFAULT 0,"
          " created INTEGER NOT NULL DEFAULT 0)",
          "CREATE TABLE sessions (login_key INTEGER PRIMARY KEY, user_no INTEGER NOT NULL,"
          " host TEXT NOT NULL, port INTEGER NOT NULL, login_msgno INTEGER NOT NULL,"
          " created INTEGER NOT NULL)",
          "CREATE INDEX sessions_user ON sessions(user_no)",
          "CREATE TABLE registration_keys (reg_key INTEGER PRIMARY KEY, real_name TEXT NOT NULL,"
          " birth_date INTEGER NOT NULL, phone TEXT NOT NULL, created INTEGER NOT NULL)",
          "CREATE TABLE academy_groups (owner INTEGER NOT NULL, group_key INTEGER NOT NULL,"
          " value1 INTEGER NOT NULL DEFAULT 0, value2 INTEGER NOT NULL DEFAULT 0,"
          " value3 INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL DEFAULT 0,"
          " test_count INTEGER NOT NULL DEFAULT 0, value4 INTEGER NOT NULL DEFAULT 0,"
          " value5 INTEGER NOT NULL DEFAULT 0, name TEXT NOT NULL DEFAULT '',"
          " manager_name TEXT NOT NULL DEFAULT '', address1 TEXT NOT NULL DEFAULT '',"
          " address2 TEXT NOT NULL DEFAULT '', extra_text TEXT NOT NULL DEFAULT '',"
          " PRIMARY KEY (owner, group_key))",
          "CREATE TABLE students (student_no INTEGER PRIMARY KEY AUTOINCREMENT,"
          " owner INTEGER NOT NULL, group_key INTEGER NOT NULL, value1 INTEGER NOT NULL DEFAULT 0,"
          " birth_date INTEGER NOT NULL DEFAULT 0, current_level INTEGER NOT NULL DEFAULT 0,"
          " try_level INTEGER NOT NULL DEFAULT 0, result_level INTEGER NOT NULL DEFAULT 0,"
          " test_status INTEGER NOT NULL DEFAULT 0, value2 INTEGER NOT NULL DEFAULT 0,"
          " name TEXT NOT NULL DEFAULT '')",
          "CREATE INDEX students_group ON students(owner, group_key)",
          "CREATE TABLE tests (test_id INTEGER PRIMARY KEY AUTOINCREMENT, owner INTEGER NOT NULL,"
          " group_key INTEGER NOT NULL, student_no INTEGER NOT NULL, try_level INTEGER NOT NULL,"
          " state INTEGER NOT NULL, result INTEGER NOT NULL DEFAULT 0,"
          " result_level INTEGER NOT NULL DEFAULT 0, started INTEGER NOT NULL,"
          " finished INTEGER NOT NULL DEFAULT 0)",
          "CREATE INDEX tests_student ON tests(owner, group_key, student_no)",
          "CREATE TABLE boards (owner INTEGER NOT NULL, group_key INTEGER NOT NULL,"
          " student_no INTEGER NOT NULL, board_no INTEGER NOT NULL,"
          " student_worth INTEGER NOT NULL, computer_worth INTEGER NOT NULL,"
          " student_moves INTEGER NOT NULL, status INTEGER NOT NULL, level INTEGER NOT NULL,"
          " board_size INTEGER NOT NULL, moves TEXT NOT NULL DEFAULT '',"
          " PRIMARY KEY (owner, group_key, student_no, board_no))",
          "CREATE TABLE histories (id INTEGER PRIMARY KEY AUTOINCREMENT, user_no INTEGER NOT NULL,"
          " event TEXT NOT NULL, created INTEGER NOT NULL)",
          "CREATE TABLE notices (notice_no INTEGER PRIMARY KEY, text TEXT NOT NULL)",
          "CREATE TABLE mail_outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, recipient TEXT NOT NULL,"
          " subject TEXT NOT NULL, body TEXT NOT NULL, created INTEGER NOT NULL)",
      },
      {
          // The newest lost-password request executed per account (replays are refused).
          "ALTER TABLE accounts ADD COLUMN last_reset_msgno INTEGER NOT NULL DEFAULT 0",
      },
      {
          // The newest message number executed per session, so that a restart keeps older
          // numbers refused. Sessions stored before this step recorded nothing after their
          // login; they start from the login's number, as they did before.
          "ALTER TABLE sessions ADD COLUMN newest_msgno INTEGER NOT NULL DEFAULT 0",
          "UPDATE sessions SET newest_msgno = login_msgno",
      },
      {
          // The mailed password of a lost-password request, valid beside the old one until
          // it is first used.
          "ALTER TABLE accounts ADD COLUMN pending_password_hash TEXT NOT NULL DEFAULT ''",
      },
      {
          // Sessions are read from here by every server process sharing the database: when
          // each was last used (idle ones expire), which socket its pushes leave from, the
          // numbers it executed within the replay window, and the floor at and below which
          // numbers are refused. Sessions stored before this step kept no executed numbers,
          // so their floor is their newest number, as after a restart before; their last use
          // is taken to be their login.
          "ALTER TABLE sessions ADD COLUMN last_seen INTEGER NOT NULL DEFAULT 0",
          "UPDATE sessions SET last_seen = created",
          "ALTER TABLE sessions ADD COLUMN floor_msgno INTEGER NOT NULL DEFAULT 0",
          "UPDATE sessions SET floor_msgno = newest_msgno",
          "ALTER TABLE sessions ADD COLUMN socket_index INTEGER NOT NULL DEFAULT 3",
          "CREATE INDEX sessions_address ON sessions(host, port)",
          "CREATE TABLE session_numbers (login_key INTEGER NOT NULL, msg_no INTEGER NOT NULL,"
          " PRIMARY KEY (login_key, msg_no))",
      },
      {
          // Failed logins and rate-limited events are counted here rather than in each
          // process's memory, so that neither more processes nor a restart multiply the
          // guesses or mails allowed.
          "CREATE TABLE login_failures (subject TEXT PRIMARY KEY, failures INTEGER NOT NULL,"
          " refused_until INTEGER NOT NULL DEFAULT 0, last_failure INTEGER NOT NULL)",
          "CREATE INDEX login_failures_last ON login_failures(last_failure)",
          "CREATE TABLE rate_events (kind TEXT NOT NULL, subject TEXT NOT NULL,"
          " at INTEGER NOT NULL)",
          "CREATE INDEX rate_events_subject ON rate_events(kind, subject, at)",
          "CREATE INDEX rate_events_at ON rate_events(at)",
      },
      {
          // The outbox is delivered: each mail waits until it is sent to the relay or written
          // to the drop folder, tried again later after a failure, or given up. Mails queued
          // before this step were never sent; they wait like new ones (the delivery gives up
          // those older than its expiry).
          "ALTER TABLE mail_outbox ADD COLUMN state INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE mail_outbox ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE mail_outbox ADD COLUMN next_attempt INTEGER NOT NULL DEFAULT 0",
          "ALTER TABLE mail_outbox ADD COLUMN finished INTEGER NOT NULL DEFAULT 0",
          "CREATE INDEX mail_outbox_due ON mail_outbox(state, next_attempt)",
      },
      {
          // The hosts and devices each account logged in from: a login from one of them is not
          // held back by other people's failed guesses.
          "CREATE TABLE login_sources (user_no INTEGER NOT NULL, source TEXT NOT NULL,"
          " last_login INTEGER NOT NULL, PRIMARY KEY (user_no, source))",
      },
  };
  return steps;
}

// ReadAccount reads these columns by position, 0 for user_no to 26 for pending_password_hash.
// Adding or moving a name here means changing the indexes there, and a new column also needs its
// place in AccountBinds and in the two statements that use it.
const char* kAccountColumns =
    "user_no, name, password_hash, email, nick_name, country, flag_nation, language, device_id,"
    " push_reg_id, operator_name, store_type, os_version, config_byte, admin_flag, use_stop,"
    " use_stop_flag, use_stop_reason, use_stop_until, bpower_astep, bpower_test_id,"
    " last_login_msgno, gold, gem, created, last_reset_msgno, pending_password_hash";

// The database holds 64-bit integers; each field is cut down to its record type here. Flags count
// as set for a value other than 0.
AccountRecord ReadAccount(const Row& r) {
  AccountRecord a;
  a.userNo = static_cast<uint32_t>(r.I(0));
  a.name = r.S(1);
  a.passwordHash = r.S(2);
  a.email = r.S(3);
  a.nickName = r.S(4);
  a.country = r.S(5);
  a.flagNation = r.S(6);
  a.language = r.S(7);
  a.deviceId = r.S(8);
  a.pushRegId = r.S(9);
  a.operatorName = r.S(10);
  a.storeType = static_cast<int8_t>(r.I(11));
  a.osVersion = static_cast<int32_t>(r.I(12));
  a.configByte = static_cast<uint8_t>(r.I(13));
  a.adminFlag = r.I(14) != 0;
  a.useStop = r.I(15) != 0;
  a.useStopFlag = static_cast<int8_t>(r.I(16));
  a.useStopReason = static_cast<int8_t>(r.I(17));
  a.useStopUntil = r.I(18);
  a.bpowerAStep = static_cast<uint16_t>(r.I(19));
  a.bpowerTestId = r.I(20);
  a.lastLoginMsgNo = r.I(21);
  a.gold = r.I(22);
  a.gem = r.I(23);
  a.created = r.I(24);
  a.lastResetMsgNo = r.I(25);
  a.pendingPasswordHash = r.S(26);
  return a;
}

// The 26 columns without user_no, in the order InsertAccount and UpdateAccount name them. The
// number is left out because an insert lets the database choose it and an update needs it last,
// for the WHERE clause.
Binds AccountBinds(const AccountRecord& a) {
  return {B(a.name), B(a.passwordHash), B(a.email), B(a.nickName), B(a.country),
          B(a.flagNation), B(a.language), B(a.deviceId), B(a.pushRegId), B(a.operatorName),
          B(a.storeType), B(a.osVersion), B(a.configByte), B(a.adminFlag ? 1 : 0),
          B(a.useStop ? 1 : 0), B(a.useStopFlag), B(a.useStopReason), B(a.useStopUntil),
          B(a.bpowerAStep), B(a.bpowerTestId), B(a.lastLoginMsgNo), B(a.gold), B(a.gem),
          B(a.created), B(a.lastResetMsgNo), B(a.pendingPasswordHash)};
}

// Shared by the reads and by PutGroup's insert list, so its order binds three places: this text,
// the indexes in ReadGroup and the values in PutGroup.
const char* kGroupColumns =
    "owner, group_key, value1, value2, value3, status, test_count, value4, value5, name,"
    " manager_name, address1, address2, extra_text";

GroupRecord ReadGroup(const Row& r) {
  GroupRecord g;
  g.owner = static_cast<uint32_t>(r.I(0));
  g.groupKey = r.I(1);
  g.value1 = r.I(2);
  g.value2 = r.I(3);
  g.value3 = r.I(4);
  g.status = static_cast<int8_t>(r.I(5));
  g.testCount = static_cast<int16_t>(r.I(6));
  g.value4 = static_cast<uint32_t>(r.I(7));
  g.value5 = static_cast<uint16_t>(r.I(8));
  g.name = r.S(9);
  g.managerName = r.S(10);
  g.address1 = r.S(11);
  g.address2 = r.S(12);
  g.extraText = r.S(13);
  return g;
}

// The order ReadStudent expects. PutStudent spells out its own lists with student_no in another
// place, so a new column has to be added there separately.
const char* kStudentColumns =
    "owner, group_key, student_no, value1, birth_date, current_level, try_level, result_level,"
    " test_status, value2, name";

StudentRecord ReadStudent(const Row& r) {
  StudentRecord s;
  s.owner = static_cast<uint32_t>(r.I(0));
  s.groupKey = r.I(1);
  s.studentNo = static_cast<uint32_t>(r.I(2));
  s.value1 = r.I(3);
  s.birthDate = static_cast<int32_t>(r.I(4));
  s.currentLevel = static_cast<int16_t>(r.I(5));
  s.tryLevel = static_cast<int16_t>(r.I(6));
  s.resultLevel = static_cast<int16_t>(r.I(7));
  s.testStatus = static_cast<int8_t>(r.I(8));
  s.value2 = static_cast<int8_t>(r.I(9));
  s.name = r.S(10);
  return s;
}

// Used for the reads and, with the test number first, for replacing a known test in PutTest;
// ReadTest's indexes follow the same order.
const char* kTestColumns =
    "test_id, owner, group_key, student_no, try_level, state, result, result_level, started,"
    " finished";

TestRecord ReadTest(const Row& r) {
  TestRecord t;
  t.testId = r.I(0);
  t.owner = static_cast<uint32_t>(r.I(1));
  t.groupKey = r.I(2);
  t.studentNo = static_cast<uint32_t>(r.I(3));
  t.tryLevel = static_cast<int16_t>(r.I(4));
  t.state = static_cast<int8_t>(r.I(5));
  t.result = static_cast<int8_t>(r.I(6));
  t.resultLevel = static_cast<int16_t>(r.I(7));
  t.started = r.I(8);
  t.finished = r.I(9);
  return t;
}

// The text is built once and kept. FindGroup and the batched PostgreSQL reads use the same string,
// so they share one prepared statement; a text differing by a blank would be prepared a second
// time.
const std::string& FindGroupSql() {
  static const std::string sql = std::string("SELECT ") + kGroupColumns +
                                 " FROM academy_groups WHERE owner = ? AND group_key = ?";
  return sql;
}

const std::string& FindStudentSql() {
  static const std::string sql = std::string("SELECT ") + kStudentColumns +
                                 " FROM students WHERE owner = ? AND group_key = ? AND student_no = ?";
  return sql;
}

// The newest test is the one with the highest number, not the latest start time: test numbers are
// handed out by the database in rising order.
const std::string& LatestTestSql() {
  static const std::string sql = std::string("SELECT ") + kTestColumns +
                                 " FROM tests WHERE owner = ? AND group_key = ? AND student_no = ?"
                                 " ORDER BY test_id DESC LIMIT 1";
  return sql;
}

// The column order is the one ReadBoards indexes. Sorting by board_no gives callers the boards in
// a stable order, however they were last written.
const std::string& ListBoardsSql() {
  static const std::string sql =
      "SELECT owner, group_key, student_no, board_no, student_worth,"
      " computer_worth, student_moves, status, level, board_size, moves"
      " FROM boards WHERE owner = ? AND group_key = ? AND student_no = ?"
      " ORDER BY board_no";
  return sql;
}

const std::string& ListGroupsSql(GroupListKind kind) {
  // Pages run downwards by key. Cursor 0 starts at the top; otherwise the page begins below the
  // cursor, so a caller passes the last key it received. With keys 9, 7, 4 and a limit of 2,
  // cursor 0 gives 9 and 7, and cursor 7 gives 4. The cursor is bound twice, once for each
  // question mark that tests it.
  auto make = [](const char* status) {
    return std::string("SELECT ") + kGroupColumns + " FROM academy_groups WHERE owner = ?" + status +
           " AND (? = 0 OR group_key < ?) ORDER BY group_key DESC LIMIT ?";
  };
  // Status 3 is the dividing line: lower values list as current, 3 and above as history, so a
  // group appears in exactly one of the two lists.
  static const std::string current = make(" AND status < 3"), history = make(" AND status >= 3");
  return kind == GroupListKind::History ? history : current;
}

const std::string& ListStudentsSql() {
  static const std::string sql = std::string("SELECT ") + kStudentColumns +
                                 " FROM students WHERE owner = ? AND group_key = ? ORDER BY student_no";
  return sql;
}

std::vector<GroupRecord> ReadGroups(const RecordSet& rs) {
  std::vector<GroupRecord> out;
  for (size_t i = 0; i < rs.rowCount(); ++i) out.push_back(ReadGroup(Row{rs, i}));
  return out;
}

std::vector<StudentRecord> ReadStudents(const RecordSet& rs) {
  std::vector<StudentRecord> out;
  for (size_t i = 0; i < rs.rowCount(); ++i) out.push_back(ReadStudent(Row{rs, i}));
  return out;
}

std::vector<BoardRecord> ReadBoards(const RecordSet& rs) {
  std::vector<BoardRecord> out;
  for (size_t i = 0; i < rs.rowCount(); ++i) {
    Row r{rs, i};
    BoardRecord b;
    b.owner = static_cast<uint32_t>(r.I(0));
    b.groupKey = r.I(1);
    b.studentNo = static_cast<uint32_t>(r.I(2));
    b.boardNo = static_cast<int8_t>(r.I(3));
    b.studentWorth = static_cast<int32_t>(r.I(4));
    b.computerWorth = static_cast<int32_t>(r.I(5));
    b.studentMoves = static_cast<int32_t>(r.I(6));
    b.status = static_cast<int8_t>(r.I(7));
    b.level = static_cast<int16_t>(r.I(8));
    b.boardSize = static_cast<uint8_t>(r.I(9));
    // The moves are bytes kept as hex text, which lets a zero byte pass through a text column. A
    // damaged text yields the moves before the damage, not an error.
    b.moves = FromHex(r.S(10));
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace

// Runs a piece of database work and turns Poco's exceptions into the storage ones, with what was
// being done in front. The two lock exceptions must be caught before Poco::Exception, their base,
// or a retryable conflict would turn into a plain failure. Exceptions of other types, such as
// those SqliteRun and Checked throw, pass through unchanged. The work's result is handed on; work
// without one returns a 0 that callers drop.
template <class F>
static auto Guard(const char* what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Poco::Data::SQLite::DBLockedException& e) {
    // Another connection kept the write lock past the busy wait.
    throw StorageConflict(std::string(what) + ": " + e.displayText());
  } catch (const Poco::Data::SQLite::TableLockedException& e) {
    throw StorageConflict(std::string(what) + ": " + e.displayText());
  } catch (const Poco::Exception& e) {
    throw StorageError(std::string(what) + ": " + e.displayText());
  }
}

namespace {

// The cast matters: isalnum is undefined for a negative char, which a byte of UTF-8 text can be.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Replaces every whole word `from` by `to`.
std::string ReplaceWord(const std::string& text, const std::string& from, const std::string& to) {
  // A match touching a letter, digit or underscore on either side is copied as it is. In
  // "MY_INTEGER INTEGER" just the second word changes. The search goes on behind the match in the
  // source text, so replaced text is not searched again.
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t at = text.find(from, i);
    if (at == std::string::npos) break;
    bool before = at > 0 && IsWordChar(text[at - 1]);
    bool after = at + from.size() < text.size() && IsWordChar(text[at + from.size()]);
    out.append(text, i, at - i);
    out += before || after ? from : to;
    i = at + from.size();
  }
  out.append(text, i, std::string::npos);
  return out;
}

// The PostgreSQL form of a statement written for SQLite: 64-bit integer columns, an upsert
// on the table's primary key for "INSERT OR REPLACE", and numbered placeholders typed by the
// values bound to them.
std::string ForPostgres(const std::string& sql, const Binds& binds) {
  std::string s = sql;
  const std::string autoKey = "INTEGER PRIMARY KEY AUTOINCREMENT";
  // This has to come before the word INTEGER is replaced below; otherwise the phrase would no
  // longer match, and AUTOINCREMENT, which PostgreSQL does not know, would stay in the statement.
  for (size_t at; (at = s.find(autoKey)) != std::string::npos;) {
    s.replace(at, autoKey.size(), "BIGSERIAL PRIMARY KEY");
  }
  s = ReplaceWord(s, "INTEGER", "BIGINT");
  const std::string upsert = "INSERT OR REPLACE INTO ";
  // Recognized at the very start of the text only. The first pair of parentheses must be the
  // column list, with the table name between the prefix and it.
  if (s.compare(0, upsert.size(), upsert) == 0) {
    size_t open = s.find('('), close = s.find(')');
    std::string table = Poco::trim(s.substr(upsert.size(), open - upsert.size()));
    std::string set;
    // Each listed column is overwritten with the incoming value. SQLite's REPLACE writes a whole
    // new row while this update leaves unlisted columns alone, so a statement has to list every
    // column of its table for both databases to end with the same row.
    for (const auto& col : Poco::StringTokenizer(s.substr(open + 1, close - open - 1), ",",
                                                 Poco::StringTokenizer::TOK_TRIM)) {
      set += (set.empty() ? "" : ", ") + col + " = EXCLUDED." + col;
    }
    // "INSERT OR REPLACE INTO notices (notice_no, text) VALUES (?,?)" becomes an insert with "ON
    // CONFLICT ON CONSTRAINT notices_pkey DO UPDATE SET notice_no = EXCLUDED.notice_no, text =
    // EXCLUDED.text". The constraint name is the one PostgreSQL gives an unnamed primary key, so
    // the tables must not name theirs otherwise.
    s = "INSERT INTO " + s.substr(upsert.size()) + " ON CONFLICT ON CONSTRAINT " + table +
        "_pkey DO UPDATE SET " + set;
  }
  std::string out;
  size_t n = 0;
  // Placeholders are numbered from left to right: "a = ? AND b = ?" with a number and a text
  // becomes "a = $1::bigint AND b = $2::text". Every question mark counts, even inside a quoted
  // literal, so the statements must not hold one there.
  for (char c : s) {
    if (c != '?') {
      out.push_back(c);
      continue;
    }
    out += "$" + std::to_string(n + 1);
    if (n < binds.size()) out += binds[n].isText ? "::text" : "::bigint";
    ++n;
  }
  return out;
}

}  // namespace

// Rows filled by neither database count as empty, so a loop over them does nothing.
size_t SqlStorage::Rows::rowCount() const {
  if (pg_) return static_cast<size_t>(PQntuples(pg_.get()));
  return sqlite_ ? sqlite_->size() : 0;
}

// Row and column are not checked for SQLite; callers compare rowCount first and use indexes from
// their own column list.
bool SqlStorage::Rows::IsNull(size_t col, size_t row) const {
  if (pg_) return PQgetisnull(pg_.get(), static_cast<int>(row), static_cast<int>(col)) != 0;
  return (*sqlite_)[row][col].isNull;
}

namespace {

// PostgreSQL sends its values as text, so integers are parsed here. The whole text must be a
// number in the 64-bit range: "12" passes, while "", "12x" and "t" raise a StorageError. Reading
// such values as 0 would hide a wrong column index or a damaged row.
int64_t ParseNumber(const char* text, size_t col) {
  size_t n = std::strlen(text);
  int64_t out = 0;
  auto [end, error] = std::from_chars(text, text + n, out);
  if (error != std::errc() || end != text + n) {
    throw StorageError("column " + std::to_string(col) + " holds '" + text + "', not a number");
  }
  return out;
}

}  // namespace

int64_t SqlStorage::Rows::Int(size_t col, size_t row) const {
  if (pg_) return ParseNumber(PQgetvalue(pg_.get(), static_cast<int>(row), static_cast<int>(col)), col);
  const Cell& c = (*sqlite_)[row][col];
  // SQLite types values, not columns, so an integer column can come back holding text; that text
  // is held to the same strict parse as a PostgreSQL value.
  return c.isText ? ParseNumber(c.text.c_str(), col) : c.number;
}

// The counterpart of Int: a number found in a text column is written out in decimal. NULL is for
// the caller to ask about first, as Row::S does.
std::string SqlStorage::Rows::Text(size_t col, size_t row) const {
  if (pg_) return PQgetvalue(pg_.get(), static_cast<int>(row), static_cast<int>(col));
  const Cell& c = (*sqlite_)[row][col];
  return c.isText ? c.text : std::to_string(c.number);
}

// Runs one statement to its end and copies the rows into memory, so that the statement can be
// reset before the caller reads them. A result must therefore fit in memory; lists that may grow
// long are given a LIMIT by their methods. changed may be null when the count is of no interest.
SqlStorage::Rows SqlStorage::SqliteRun(const std::string& sql, const Binds& binds, size_t* changed) {
  sqlite3* db = Poco::Data::SQLite::Utility::dbHandle(*session_);
  // Each statement text is compiled once per connection and kept; a run only binds and steps.
  sqlite3_stmt*& st = sqliteStatements_[sql];
  if (st == nullptr &&
      sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    std::string why = sqlite3_errmsg(db);
    // The empty slot is taken out again, or the destructor and later runs would meet a statement
    // that was not compiled. From here on st refers to nothing.
    sqliteStatements_.erase(sql);
    throw StorageError("SQLite: " + why);
  }
  // Reset at once after the run, so that a finished read holds no snapshot of the file.
  struct Reset {
    sqlite3_stmt* st;
    ~Reset() {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  } reset{st};
  for (size_t i = 0; i < binds.size(); ++i) {
    // SQLite counts placeholders from 1 and the list from 0.
    const int at = static_cast<int>(i + 1);
    if (binds[i].isText) {
      // SQLITE_STATIC means SQLite keeps the pointer and makes no copy. That holds because binds
      // belongs to the caller and the Reset object clears the bindings before this method returns.
      sqlite3_bind_text(st, at, binds[i].text.data(), static_cast<int>(binds[i].text.size()),
                        SQLITE_STATIC);
    } else {
      sqlite3_bind_int64(st, at, binds[i].number);
    }
  }
  auto table = std::make_shared<std::vector<std::vector<Rows::Cell>>>();
  const int columns = sqlite3_column_count(st);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::vector<Rows::Cell>& row = table->emplace_back(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      Rows::Cell& cell = row[static_cast<size_t>(c)];
      // Integers and NULL keep their kind; anything else, a floating-point value included, is
      // fetched as text.
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL: cell.isNull = true; break;
        case SQLITE_INTEGER: cell.number = sqlite3_column_int64(st, c); break;
        default: {
          cell.isText = true;
          // The text is fetched before its length, since that call may convert the value and the
          // byte count must describe the converted form. Using the count keeps zero bytes inside a
          // text.
          const unsigned char* text = sqlite3_column_text(st, c);
          if (text != nullptr) {
            cell.text.assign(reinterpret_cast<const char*>(text),
                             static_cast<size_t>(sqlite3_column_bytes(st, c)));
          }
        }
      }
    }
  }
  if (rc != SQLITE_DONE) {
    // Copied now, because the reset on the way out may change the connection's message.
    std::string why = sqlite3_errmsg(db);
    // The low byte is the basic code, the rest a refinement: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xff is 5, SQLITE_BUSY. Without the mask such a refined code would miss the retry.
    const int primary = rc & 0xff;
    // Another connection kept the write lock past the busy wait.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw StorageConflict("SQLite: " + why);
    throw StorageError("SQLite: " + why);
  }
  // SQLite's count belongs to the last INSERT, UPDATE or DELETE of the connection and is not reset
  // by a SELECT, so it means something just for the statements Change runs.
  if (changed != nullptr) *changed = static_cast<size_t>(sqlite3_changes(db));
  Rows rows;
  rows.sqlite_ = std::move(table);
  return rows;
}

namespace {

// The rows, or a StorageError (a StorageConflict when another transaction was the cause) with
// the server's message.
std::shared_ptr<pg_result> Checked(std::shared_ptr<pg_result> result, pg_conn* conn) {
  // No result object at all means the command could not be sent or the connection broke; the
  // connection then holds the message. PgSend passes null on purpose to have this method throw for
  // it.
  ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  std::string why = result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn);
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  if (why.empty()) why = PQerrorMessage(conn);
  // Deadlock detected, serialization failure: the server undid the statement because of
  // another transaction, and the work may be run again.
  const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
  // The five-character state is compared, not the message, because the server's message text
  // depends on its language setting.
  if (state != nullptr && (std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0)) {
    throw StorageConflict("PostgreSQL: " + why);
  }
  throw StorageError("PostgreSQL: " + why);
}

}  // namespace

SqlStorage::PgStatement SqlStorage::PgPrepared(const std::string& sql, const Binds& binds) {
  std::string types;
  for (const auto& b : binds) types.push_back(b.isText ? 't' : 'n');
  // Each statement text is translated and prepared once per connection; afterwards only its
  // name and values travel, and the server neither parses nor plans it again.
  std::string key = sql + '\n' + types;
  // The kinds of the values are part of the key because ForPostgres writes them into the text as
  // casts. The same SQL bound once with a number and once with a text gives two entries, with the
  // keys ending in "n" and "t".
  auto known = prepared_.find(key);
  if (known == prepared_.end()) {
    // Names run s0, s1, s2 with the size of the table. They stay unique because entries are not
    // taken out one by one; Configure clears the whole table when a new server session begins. The
    // false says that the server has not been told of the statement yet.
    known = prepared_.emplace(key, Prepared{"s" + std::to_string(prepared_.size()),
                                            ForPostgres(sql, binds), false}).first;
  }
  PgStatement out;
  // Points into prepared_, so a PgStatement must be sent before that table is cleared and is not
  // to be kept between transactions.
  out.statement = &known->second;
  out.text = known->second.text;
  // Values travel as text, numbers in decimal; the casts in the statement tell the server what to
  // make of them.
  for (const auto& b : binds) out.values.push_back(b.isText ? b.text : std::to_string(b.number));
  return out;
}

std::shared_ptr<pg_result> SqlStorage::PgRun(const std::string& sql, const Binds& binds) {
  std::vector<PgStatement> one;
  one.push_back(PgPrepared(sql, binds));
  return PgSend(one).front();
}

// Sends the statements and returns one result for each, in the same order, or throws for the first
// that failed. Transaction control waiting in pending_ goes out ahead of them. A statement without
// a Prepared entry is sent as plain text without values; the others are prepared first where the
// server does not know them yet.
std::vector<std::shared_ptr<pg_result>> SqlStorage::PgSend(const std::vector<PgStatement>& statements) {
  pg_conn* conn = pg_.get();
  auto valuesOf = [](const PgStatement& s) {
    std::vector<const char*> v;
    v.reserve(s.values.size());
    // The pointers lead into the statement's own strings, which live in the caller's list until
    // the call is over.
    for (const auto& t : s.values) v.push_back(t.c_str());
    return v;
  };
  // With nothing held back and nothing to prepare, a single statement is one round trip already,
  // so the pipeline is not needed.
  if (pending_.empty() && statements.size() == 1 &&
      (statements[0].statement == nullptr || statements[0].statement->ready)) {
    const PgStatement& s = statements[0];
    std::vector<const char*> values = valuesOf(s);
    std::shared_ptr<pg_result> result(
        s.statement != nullptr
            ? PQexecPrepared(conn, s.statement->name.c_str(), static_cast<int>(values.size()),
                             values.data(), nullptr, nullptr, 0)
            : PQexec(conn, s.text.c_str()),
        PQclear);
    return {Checked(std::move(result), conn)};
  }
  // The transaction control held back, the preparations and the statements go out together
  // and their answers come back together: one round trip.
  std::vector<std::string> controls;
  // Taken out before anything is sent, whatever comes of it. After a failure InTransaction thus no
  // longer sees BEGIN as held back and sends a ROLLBACK for the transaction that may have started.
  controls.swap(pending_);
  // Checked throws for a null result, so this return and the similar one below do not hand
  // anything back.
  if (PQenterPipelineMode(conn) != 1) return {Checked(nullptr, conn)};
  // Turns false at the first call that fails; the && then skips the remaining sends, and the
  // missing results are reported below.
  bool sent = true;
  for (const auto& c : controls) {
    sent = sent && PQsendQueryParams(conn, c.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
  }
  size_t expected = controls.size();
  std::vector<Prepared*> preparing;
  std::vector<size_t> resultAt;  // where each statement's own result comes back
  for (const auto& s : statements) {
    // A statement that occurs twice in one batch is prepared once: the second time it is found in
    // the list. Preparing the same name again would be an error on the server.
    if (s.statement != nullptr && !s.statement->ready &&
        std::find(preparing.begin(), preparing.end(), s.statement) == preparing.end()) {
      // No parameter types are given here; the server takes them from the casts in the text.
      sent = sent && PQsendPrepare(conn, s.statement->name.c_str(), s.text.c_str(),
                                   static_cast<int>(s.values.size()), nullptr) == 1;
      preparing.push_back(s.statement);
      ++expected;
    }
    std::vector<const char*> values = valuesOf(s);
    if (s.statement != nullptr) {
      sent = sent && PQsendQueryPrepared(conn, s.statement->name.c_str(),
                                         static_cast<int>(values.size()), values.data(), nullptr,
                                         nullptr, 0) == 1;
    } else {
      sent = sent && PQsendQueryParams(conn, s.text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    }
    // Control statements and preparations answer too, so positions are counted over everything
    // sent. With a held-back BEGIN and two unprepared statements the answers are BEGIN 0, prepare
    // 1, first 2, prepare 3, second 4: resultAt is 2 and 4, and expected ends at 5.
    resultAt.push_back(expected++);
  }
  sent = sent && PQpipelineSync(conn) == 1;
  std::vector<std::shared_ptr<pg_result>> results;
  if (sent) {
    // One result per statement, each followed by a null; the sync's result closes the lot.
    for (int nulls = 0; nulls < 2;) {
      // Two nulls in a row, with no result between them, also end the loop; a connection lost
      // halfway would otherwise keep it waiting for a sync that does not come.
      PGresult* r = PQgetResult(conn);
      if (r == nullptr) {
        ++nulls;
        continue;
      }
      nulls = 0;
      if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
        PQclear(r);
        break;
      }
      results.emplace_back(r, PQclear);
    }
  }
  // Pipeline mode is left before a failure is thrown, so that the ROLLBACK which follows can use
  // the simple path on the same connection.
  PQexitPipelineMode(conn);
  // The first failure is the one to report; the statements after it were skipped.
  for (auto& r : results) {
    // The skipped statements have a failure status of their own, which says nothing about the
    // cause; walking in order finds the real one before them.
    ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Checked(r, conn);
  }
  // Fewer answers than statements sent means that the connection failed somewhere; the indexes in
  // resultAt could not be relied on.
  if (results.size() != expected) return {Checked(nullptr, conn)};
  for (Prepared* p : preparing) p->ready = true;
  std::vector<std::shared_ptr<pg_result>> out;
  // Callers get the results of their own statements; those of the control statements and
  // preparations are dropped with the list.
  for (size_t at : resultAt) out.push_back(results[at]);
  return out;
}

// Runs transaction control, which returns no rows. On PostgreSQL it is queued, so an error in it
// shows up with the next statement sent and not here; on SQLite, where there is no network to
// save, it runs at once.
void SqlStorage::Control(const std::string& sql) {
  if (dialect_ == Dialect::Postgres) {
    pending_.push_back(sql);
    return;
  }
  Exec(sql);
}

// For reads and for writes whose count does not matter. The Rows own their data, so they stay
// valid after further statements.
RecordSet SqlStorage::Run(const std::string& sql, const Binds& binds) {
  if (dialect_ == Dialect::Sqlite) return SqliteRun(sql, binds, nullptr);
  Rows rows;
  rows.pg_ = PgRun(sql, binds);
  return rows;
}

// Like Run, but returns how many rows were changed; MarkExecuted and ClaimMail decide who came
// first by this number.
size_t SqlStorage::Change(const std::string& sql, const Binds& binds) {
  if (dialect_ == Dialect::Sqlite) {
    size_t changed = 0;
    SqliteRun(sql, binds, &changed);
    return changed;
  }
  auto result = PgRun(sql, binds);
  // PostgreSQL gives the count as decimal text, and an empty one for commands without a count,
  // which reads as 0.
  return static_cast<size_t>(std::atoll(PQcmdTuples(result.get())));
}

void SqlStorage::Exec(const std::string& sql) {
  if (dialect_ == Dialect::Postgres) {
    PgStatement plain;
    // Sent without a Prepared entry, because schema and session commands run once and are not
    // worth keeping on the server. It takes no values. Passing through PgSend, it also flushes the
    // control statements waiting before it, which the final COMMIT depends on.
    plain.text = ForPostgres(sql, {});
    PgSend({plain});
    return;
  }
  SqliteRun(sql, {}, nullptr);
}

// The session may be null here; both databases pass null and connect afterwards, in the body of
// their own constructor.
SqlStorage::SqlStorage(Dialect dialect, std::unique_ptr<Poco::Data::Session> session)
    : dialect_(dialect), session_(std::move(session)) {}

SqlStorage::~SqlStorage() {
  // The statements go before the members are destroyed, as SQLite cannot fully close a connection
  // while compiled statements are left on it.
  for (auto& [sql, st] : sqliteStatements_) sqlite3_finalize(st);
}

SqliteStorage::SqliteStorage(const std::string& path, int busyMillis)
    : SqlStorage(Dialect::Sqlite, nullptr) {
  // Registering the connector concerns the whole process, while a storage object is made for each
  // connection; the flag has it done once, even from several threads.
  static std::once_flag registered;
  std::call_once(registered, [] { Poco::Data::SQLite::Connector::registerConnector(); });
  // SQLite would wait on a folder as on a locked file; say at once what is wrong instead.
  if (Poco::File(path).exists() && Poco::File(path).isDirectory()) {
    throw StorageError("database path " + path + " is a folder, not a database file");
  }
  Poco::Path dir = Poco::Path(path).makeParent();
  // SQLite creates a missing file but not a missing folder. For "data/varnok.db" the folder
  // "data/" must exist; a bare file name has no parent and is taken from the working directory.
  if (!dir.toString().empty() && !Poco::File(dir).exists()) {
    throw StorageError("database folder does not exist: " + dir.toString());
  }
  Guard("cannot open database", [&] {
    auto session = std::make_unique<Poco::Data::Session>("SQLite", path);
    std::string mode;
    *session << "PRAGMA journal_mode=WAL", Poco::Data::Keywords::into(mode), now;
    // The statement answers with the mode really in effect, which need not be the one asked for.
    // With a write-ahead log, readers go on while another connection writes, which several loops
    // on one file count on.
    if (mode != "wal") throw StorageError("database refuses WAL mode: " + mode);
    *session << "PRAGMA synchronous=FULL", now;
    *session << "PRAGMA foreign_keys=ON", now;
    *session << "PRAGMA busy_timeout=" + std::to_string(busyMillis), now;
    // Handed over after the settings have taken effect; if one throws, the connection closes with
    // the local pointer and the object is not built.
    Adopt(std::move(session));
    return 0;
  });
  // Comes after the busy timeout is set, so that a start beside another process waits for its
  // write lock.
  Migrate();
}

// Connect leaves a configured session and the version table behind, which Migrate then locks and
// reads.
PostgresStorage::PostgresStorage(const std::string& connection)
    : SqlStorage(Dialect::Postgres, nullptr) {
  Connect(connection);
  Migrate();
}

void SqlStorage::Connect(const std::string& connection) {
  // PQfinish is the deleter, so the connection object is freed even when connecting failed; libpq
  // returns one in that case too, to carry the message.
  pg_.reset(PQconnectdb(connection.c_str()), PQfinish);
  if (!pg_ || PQstatus(pg_.get()) != CONNECTION_OK) {
    std::string why = pg_ ? PQerrorMessage(pg_.get()) : "out of memory";
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    throw StorageError("cannot connect to the PostgreSQL database: " + why);
  }
  Configure();
  // Migrate locks this table before it reads it, so it has to exist beforehand. Later starts find
  // it and change nothing.
  Exec("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
}

// Prepares a fresh server session, both at the first connect and after a reconnect. The settings
// belong to the session and are lost with it.
void SqlStorage::Configure() {
  // A new server session knows none of the old one's prepared statements.
  prepared_.clear();
  // Must be empty before the first Exec below, which would otherwise send control statements of
  // the lost connection's transaction to the new one.
  pending_.clear();
  // An answered write must be on the database server's disk, whatever its defaults say.
  Exec("SET synchronous_commit = on");
  Exec("SET client_min_messages = warning");
}

void SqlStorage::Adopt(std::unique_ptr<Poco::Data::Session> session) {
  session_ = std::move(session);
}

int SqlStorage::SchemaVersion() {
  return Guard("reading schema version", [&] {
    int version = 0;
    if (dialect_ == Dialect::Sqlite) {
      *session_ << "PRAGMA user_version", Poco::Data::Keywords::into(version), now;
      return version;
    }
    RecordSet rs = Run("SELECT MAX(version) FROM schema_version", {});
    // MAX over an empty table gives one row holding NULL, which reads as 0: a new database. A new
    // SQLite file reports 0 by itself.
    return rs.rowCount() == 0 ? 0 : static_cast<int>(Row{rs, 0}.I(0));
  });
}

void SqlStorage::SetSchemaVersion(int version) {
  if (dialect_ == Dialect::Sqlite) {
    *session_ << "PRAGMA user_version = " + std::to_string(version), now;
    return;
  }
  // The old row is removed first, so the table holds a single version. Both statements run inside
  // the migration's transaction.
  Run("DELETE FROM schema_version", {});
  Run("INSERT INTO schema_version (version) VALUES (?)", {B(version)});
}

// Brings the database to the version this server was built for by running the steps it lacks: a
// database at version 6 gets steps[6] and steps[7] and ends at 8. PostgreSQL runs them in one
// transaction, so a failure takes back all of them; SQLite commits step by step, so a failure
// keeps the earlier ones and the next start goes on from there.
void SqlStorage::Migrate() {
  const auto& steps = Migrations();
  auto refuseNewer = [&](int version) {
    // A version equal to the number of steps is current and passes. With eight steps a database at
    // 9 is refused, since its tables may have a form these statements do not know.
    if (version > static_cast<int>(steps.size())) {
      throw StorageError("database schema version " + std::to_string(version) +
                         " is newer than this server (" + std::to_string(steps.size()) + ")");
    }
  };
  if (dialect_ == Dialect::Postgres) {
    // Processes starting together take turns: the first migrates, the others then find
    // the schema current.
    InTransaction([&] {
      Guard("locking the schema", [&] {
        Exec("LOCK TABLE schema_version IN EXCLUSIVE MODE");
        return 0;
      });
      // Read after the lock is held. A version read before it could be out of date by the time the
      // lock is granted, and the steps would run a second time.
      int version = SchemaVersion();
      refuseNewer(version);
      for (int v = version; v < static_cast<int>(steps.size()); ++v) {
        Guard("migrating the schema", [&] {
          for (const auto& sql : steps[v]) Exec(sql);
          SetSchemaVersion(v + 1);
          return 0;
        });
        VLOG("schema migrated to version %d", v + 1);
      }
    });
    return;
  }
  int version = SchemaVersion();
  refuseNewer(version);
  for (int v = version; v < static_cast<int>(steps.size()); ++v) {
    InTransaction([&] {
      for (const auto& sql : steps[v]) Exec(sql);
      // Written in the same transaction as the step, so the stored version matches the tables even
      // if the process stops in between.
      SetSchemaVersion(v + 1);
    });
    VLOG("schema migrated to version %d", v + 1);
  }
}

// Runs work so that its writes take effect together or not at all, and passes its exception on to
// the caller. Called inside another transaction it covers just its own part: the outer work may
// catch the exception and carry on, and nothing is durable until the outermost call commits.
// Methods such as DeleteGroup can therefore be used alone or within a larger transaction.
void SqlStorage::InTransaction(const std::function<void()>& work) {
  if (transactionDepth_ > 0) {
    // Inside a transaction a savepoint keeps the inner work all-or-nothing on its own.
    const std::string sp = "sp" + std::to_string(transactionDepth_);
    const std::string take = "SAVEPOINT " + sp;
    Guard("savepoint", [&] { Control(take); return 0; });
    ++transactionDepth_;
    // A savepoint still held back has seen no statement: it is dropped, not undone or released.
    auto unsent = [&] { return !pending_.empty() && pending_.back() == take; };
    try {
      work();
    } catch (...) {
      // Lowered before the cleanup, so that the depth is right for whatever the caller does next,
      // even if the cleanup fails.
      --transactionDepth_;
      bool conflict = false;
      try {
        // Thrown again just to learn its type; the inner handlers end it, and the exception being
        // handled is once more the original.
        throw;
      } catch (const StorageConflict&) {
        conflict = true;
      } catch (...) {
      }
      try {
        if (unsent()) {
          pending_.pop_back();
        } else if (conflict) {
          // The other transaction waits for the locks taken since the savepoint: they are let
          // go now rather than with the next statement, after the pause before a retry.
          Exec("ROLLBACK TO " + sp);
          Control("RELEASE " + sp);
        } else {
          // Rolling back leaves the savepoint itself in place, so it is released as well. Both
          // wait for the next statement, since no other transaction is known to be waiting.
          Control("ROLLBACK TO " + sp);
          Control("RELEASE " + sp);
        }
      } catch (const Poco::Exception& e) {
        // A failed cleanup is logged and not thrown: the caller needs the error that started it,
        // above all to recognize a conflict.
        VLOG("rollback to savepoint failed: %s", e.displayText().c_str());
      } catch (const StorageError& e) {
        VLOG("rollback to savepoint failed: %s", e.what());
      }
      throw;
    }
    --transactionDepth_;
    // The work sent no statement: taking the savepoint out of the queue saves sending it and its
    // release.
    if (unsent()) {
      pending_.pop_back();
    } else {
      Guard("release", [&] { Control("RELEASE " + sp); return 0; });
    }
    return;
  }
  Guard("begin", [&] {
    if (dialect_ == Dialect::Sqlite) {
      // The write lock is taken at once: two loops (or processes) sharing the file wait for
      // each other (busy timeout) instead of one failing on the upgrade from reading.
      Exec("BEGIN IMMEDIATE");
      return 0;
    }
    // A database server that restarted, or a connection that broke, is reconnected here,
    // between transactions, so that the loop recovers without a restart of its own.
    if (PQstatus(pg_.get()) != CONNECTION_OK) {
      VLOG("connection to the database lost; reconnecting");
      PQreset(pg_.get());
      if (PQstatus(pg_.get()) != CONNECTION_OK) throw StorageError("the database cannot be reached");
      // The new session starts with the server's defaults and without prepared statements, so it
      // is set up like the first one.
      Configure();
    }
    // Leftovers of an earlier transaction must not travel ahead of this BEGIN. unbegun below also
    // relies on BEGIN being the first entry.
    pending_.clear();
    Control("BEGIN");
    return 0;
  });
  // A transaction whose BEGIN is still held back has run no statement: there is nothing to
  // send for its end.
  auto unbegun = [&] { return dialect_ == Dialect::Postgres && !pending_.empty() && pending_.front() == "BEGIN"; };
  // Raised after the start has succeeded; when it throws, the depth stays 0 and the next call
  // begins a transaction of its own.
  ++transactionDepth_;
  try {
    work();
  } catch (...) {
    --transactionDepth_;
    try {
      // Asked before the queue is cleared, because the answer is read from the queue.
      bool begun = !unbegun();
      // Savepoint commands still waiting have lost their purpose and would otherwise go out ahead
      // of the ROLLBACK.
      pending_.clear();
      if (begun) Exec("ROLLBACK");
    } catch (const Poco::Exception& e) {
      VLOG("rollback failed: %s", e.displayText().c_str());
    } catch (const StorageError& e) {
      VLOG("rollback failed: %s", e.what());
    }
    // The original exception goes on, so that a caller can tell a conflict, which is worth another
    // try, from other failures.
    throw;
  }
  // Lowered before the commit: if that fails, the exception leaves with the depth back at 0.
  --transactionDepth_;
  if (unbegun()) {
    pending_.clear();
    return;
  }
  try {
    Guard("commit", [&] {
      // On PostgreSQL this also sends the savepoint releases still held back, ahead of the COMMIT
      // and in the same round trip.
      Exec("COMMIT");
      return 0;
    });
  } catch (const StorageError&) {
    // Nothing of it is durable; the transaction must not stay open for the next one.
    pending_.clear();
    // SQLite can leave a transaction open after a failed COMMIT, for instance when the file is
    // busy. An error from this ROLLBACK is dropped, as the commit's own failure is the one to
    // report.
    try {
      Exec("ROLLBACK");
    } catch (const std::exception&) {
    }
    throw;
  }
}

// Runs an insert and returns the key the database chose. idColumn is the key's column and matters
// just for PostgreSQL. The statement must not end with its own RETURNING clause.
int64_t SqlStorage::InsertId(const std::string& sql, const Binds& binds, const char* idColumn) {
  // PostgreSQL hands the new key back with the insert itself: no second round trip.
  if (dialect_ == Dialect::Postgres) return Row{Run(sql + " RETURNING " + idColumn, binds), 0}.I(0);
  Run(sql, binds);
  // SQLite keeps the last key per connection, so inserts by other connections do not disturb it;
  // no other insert may come between the two statements on this one.
  Poco::Int64 id = 0;
  *session_ << "SELECT last_insert_rowid()", Poco::Data::Keywords::into(id), now;
  return id;
}

// The name column is unique, so one row at most comes back. The comparison is exact, so the case
// of the letters counts.
std::optional<AccountRecord> SqlStorage::FindAccountByName(const std::string& name) {
  return Guard("reading account", [&]() -> std::optional<AccountRecord> {
    RecordSet rs = Run(std::string("SELECT ") + kAccountColumns +
                                      " FROM accounts WHERE name = ?", {B(name)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadAccount(Row{rs, 0});
  });
}

std::optional<AccountRecord> SqlStorage::FindAccount(uint32_t userNo) {
  return Guard("reading account", [&]() -> std::optional<AccountRecord> {
    RecordSet rs = Run(std::string("SELECT ") + kAccountColumns +
                                      " FROM accounts WHERE user_no = ?", {B(userNo)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadAccount(Row{rs, 0});
  });
}

// Ignores a number already in the record, and writes the one the database chose both into it and
// into the result. A name that is taken violates the unique column and ends as a StorageError.
uint32_t SqlStorage::InsertAccount(AccountRecord& account) {
  return Guard("inserting account", [&] {
    account.userNo = static_cast<uint32_t>(InsertId(
        "INSERT INTO accounts (name, password_hash, email, nick_name, country, flag_nation,"
        " language, device_id, push_reg_id, operator_name, store_type, os_version, config_byte,"
        " admin_flag, use_stop, use_stop_flag, use_stop_reason, use_stop_until, bpower_astep,"
        " bpower_test_id, last_login_msgno, gold, gem, created, last_reset_msgno,"
        " pending_password_hash) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        AccountBinds(account), "user_no"));
    return account.userNo;
  });
}

// Overwrites the whole row, so the record should come from a read in the same transaction; fields
// changed by others since then would be set back. An unknown number changes nothing and raises no
// error.
void SqlStorage::UpdateAccount(const AccountRecord& account) {
  Guard("updating account", [&] {
    Binds binds = AccountBinds(account);
    // The number comes last because its placeholder stands in the WHERE clause, after the 26
    // columns.
    binds.push_back(B(account.userNo));
    Run(
        "UPDATE accounts SET name=?, password_hash=?, email=?, nick_name=?, country=?,"
        " flag_nation=?, language=?, device_id=?, push_reg_id=?, operator_name=?, store_type=?,"
        " os_version=?, config_byte=?, admin_flag=?, use_stop=?, use_stop_flag=?,"
        " use_stop_reason=?, use_stop_until=?, bpower_astep=?, bpower_test_id=?,"
        " last_login_msgno=?, gold=?, gem=?, created=?, last_reset_msgno=?,"
        " pending_password_hash=? WHERE user_no=?",
        binds);
    return 0;
  });
}

namespace {

// ReadSession uses positions 0 to 9, and PutSession binds its ten values in this order.
// AdmitRequest appends a count behind them and reads it at position 10, so a column added here
// moves that index too.
const char* kSessionColumns =
    "login_key, user_no, host, port, login_msgno, created, newest_msgno, last_seen,"
    " floor_msgno, socket_index";

SessionRecord ReadSession(const Row& r) {
  SessionRecord s;
  s.loginKey = r.I(0);
  s.userNo = static_cast<uint32_t>(r.I(1));
  s.host = r.S(2);
  s.port = static_cast<uint16_t>(r.I(3));
  s.loginMsgNo = r.I(4);
  s.created = r.I(5);
  s.newestMsgNo = r.I(6);
  s.lastSeen = r.I(7);
  s.floorMsgNo = r.I(8);
  s.socketIndex = static_cast<int>(r.I(9));
  return s;
}

}  // namespace

// Writes a session under its login key, replacing a row with the same key. Gaps are filled on the
// way: newest and floor are at least the login's number, and a last use of 0 becomes the creation
// time. Without that last step a new session could look idle since time 0 and expire at once.
void SqlStorage::PutSession(const SessionRecord& s) {
  Guard("storing session", [&] {
    Run(
        std::string("INSERT OR REPLACE INTO sessions (") + kSessionColumns +
            ") VALUES (?,?,?,?,?,?,?,?,?,?)",
        {B(s.loginKey), B(s.userNo), B(s.host), B(s.port), B(s.loginMsgNo), B(s.created),
         B(std::max(s.newestMsgNo, s.loginMsgNo)), B(s.lastSeen == 0 ? s.created : s.lastSeen),
         B(std::max(s.floorMsgNo, s.loginMsgNo)), B(s.socketIndex)});
    return 0;
  });
}

void SqlStorage::RaiseSessionNewest(int64_t loginKey, int64_t msgNo) {
  Guard("storing session's newest number", [&] {
    // The condition leaves the row, and so the page, untouched when nothing rises.
    Run(
        "UPDATE sessions SET newest_msgno = ? WHERE login_key = ? AND newest_msgno < ?",
        {B(msgNo), B(loginKey), B(msgNo)});
    return 0;
  });
}

// No foreign key ties the executed numbers to their session, so they are deleted here by hand;
// left behind, they would be what IntegrityCheck reports as orphans on PostgreSQL. An unknown key
// deletes nothing.
void SqlStorage::DeleteSession(int64_t loginKey) {
  Guard("deleting session", [&] {
    Run("DELETE FROM session_numbers WHERE login_key = ?", {B(loginKey)});
    Run("DELETE FROM sessions WHERE login_key = ?", {B(loginKey)});
    return 0;
  });
}

// Returns the rows as stored, including those idle too long; judging the idle time is the caller's
// part.
std::vector<SessionRecord> SqlStorage::LoadSessions() {
  return Guard("reading sessions", [&] {
    RecordSet rs = Run(std::string("SELECT ") + kSessionColumns + " FROM sessions", {});
    std::vector<SessionRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) out.push_back(ReadSession(Row{rs, i}));
    return out;
  });
}

std::optional<SessionRecord> SqlStorage::FindSession(int64_t loginKey) {
  return Guard("reading session", [&]() -> std::optional<SessionRecord> {
    RecordSet rs = Run(
                       std::string("SELECT ") + kSessionColumns + " FROM sessions WHERE login_key = ?",
                       {B(loginKey)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadSession(Row{rs, 0});
  });
}

// The index on host and port is not unique, so more than one row may match. The most recently used
// one is taken, and the younger one if they tie. AdmitRequest's PostgreSQL text repeats this order
// and must agree with it.
std::optional<SessionRecord> SqlStorage::FindSessionAt(const std::string& host, uint16_t port) {
  return Guard("reading session", [&]() -> std::optional<SessionRecord> {
    RecordSet rs = Run(
                       std::string("SELECT ") + kSessionColumns +
                           " FROM sessions WHERE host = ? AND port = ?"
                           " ORDER BY last_seen DESC, created DESC LIMIT 1",
                       {B(host), B(port)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadSession(Row{rs, 0});
  });
}

// Finds what a new login replaces: the account's sessions wherever they are, and the session of
// whoever held the address before. One that matches on both grounds comes back once.
std::vector<SessionRecord> SqlStorage::FindSessionsOf(uint32_t userNo, const std::string& host,
                                                      uint16_t port) {
  return Guard("reading sessions", [&] {
    RecordSet rs = Run(
                       std::string("SELECT ") + kSessionColumns +
                           " FROM sessions WHERE user_no = ? OR (host = ? AND port = ?)",
                       {B(userNo), B(host), B(port)});
    std::vector<SessionRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) out.push_back(ReadSession(Row{rs, i}));
    return out;
  });
}

// Returns true when this call added the number and false when it was there already. The table's
// primary key on both columns decides, so no separate look beforehand is needed, which could miss
// a copy arriving at the same moment.
bool SqlStorage::MarkExecuted(int64_t loginKey, int64_t msgNo) {
  return Guard("recording executed number", [&] {
    // Two processes recording the same number: the second waits for the first's commit and
    // then finds the row, so one of them only executes it.
    return Change(dialect_ == Dialect::Sqlite
                      ? "INSERT OR IGNORE INTO session_numbers (login_key, msg_no) VALUES (?,?)"
                      : "INSERT INTO session_numbers (login_key, msg_no) VALUES (?,?)"
                        " ON CONFLICT DO NOTHING",
                  {B(loginKey), B(msgNo)}) == 1;
  });
}

// Records a use of a session: where it came from, when, and the newest number, which rises but
// does not fall. Login number, floor and creation time are left as stored, whatever the record
// says. pruneBelow 0 keeps the executed numbers; otherwise those below it go, while the limit
// itself stays.
void SqlStorage::TouchSession(const SessionRecord& s, int64_t pruneBelow) {
  Guard("storing session use", [&] {
    Run(
        "UPDATE sessions SET host = ?, port = ?, socket_index = ?, last_seen = ?,"
        " newest_msgno = CASE WHEN newest_msgno < ? THEN ? ELSE newest_msgno END"
        " WHERE login_key = ?",
        {B(s.host), B(s.port), B(s.socketIndex), B(s.lastSeen), B(s.newestMsgNo),
         B(s.newestMsgNo), B(s.loginKey)});
    if (pruneBelow > 0) {
      Run("DELETE FROM session_numbers WHERE login_key = ? AND msg_no < ?",
          {B(s.loginKey), B(pruneBelow)});
    }
    return 0;
  });
}

// Decides a request's message number and, when it is accepted, records the use and makes the reads
// asked for. The session is returned even for a refused number, so that the caller can name the
// reason; executed tells the two apart. The rules stand here twice, as one PostgreSQL statement
// and as separate steps for SQLite, and a change to one has to be made in the other.
Admission SqlStorage::AdmitRequest(const AdmitQuery& q) {
  Admission out;
  if (dialect_ == Dialect::Postgres) {
    return Guard("admitting request", [&] {
      // Session, checks, executed number, new use and pruning in one statement and one round
      // trip. A copy running at once on another process waits on the executed number's key
      // and then finds it taken: it is refused there.
      Binds binds;
      // s is the session found; ok holds it if it passes the checks; n records the number; u and d
      // update and prune where n added a row. The final SELECT reads s, so a refused request still
      // gets its session, followed by the count from n.
      std::string sql = std::string("WITH s AS (SELECT ") + kSessionColumns + " FROM sessions";
      if (q.loginKey != 0) {
        sql += " WHERE login_key = ?)";
        binds = {B(q.loginKey)};
      } else {
        sql += " WHERE host = ? AND port = ? ORDER BY last_seen DESC, created DESC LIMIT 1)";
        binds = {B(q.host), B(q.port)};
      }
      // The parts of one statement see the data as it was at its start, so s and ok keep the
      // newest number from before the update, which the pruning compares with. NULLIF turns a
      // window of 0 into NULL, which makes the comparison untrue and skips the pruning instead of
      // dividing by zero.
      sql +=
          ", ok AS (SELECT login_key, GREATEST(newest_msgno, login_msgno) AS newest FROM s"
          " WHERE last_seen >= ? AND (? = 1 OR user_no = ?)"
          " AND ? > GREATEST(floor_msgno, login_msgno)"
          " AND ? >= GREATEST(newest_msgno, login_msgno) - ?"
          " AND (? < 0 OR ? <= GREATEST(newest_msgno, login_msgno) + GREATEST(? - last_seen, 0) + ?))"
          ", n AS (INSERT INTO session_numbers (login_key, msg_no) SELECT login_key, ? FROM ok"
          " ON CONFLICT DO NOTHING RETURNING login_key)"
          ", u AS (UPDATE sessions SET host = ?, port = ?, socket_index = ?,"
          " last_seen = GREATEST(last_seen, ?), newest_msgno = GREATEST(newest_msgno, login_msgno, ?)"
          " WHERE login_key IN (SELECT login_key FROM n) RETURNING login_key)"
          ", d AS (DELETE FROM session_numbers WHERE login_key IN (SELECT login_key FROM n)"
          " AND msg_no < GREATEST((SELECT newest FROM ok), ?) - ?"
          " AND GREATEST((SELECT newest FROM ok), ?) / NULLIF(?, 0)"
          " <> (SELECT newest FROM ok) / NULLIF(?, 0))"
          " SELECT " + std::string(kSessionColumns) + ", (SELECT COUNT(*) FROM n) FROM s";
      // One value per question mark of the text above, 21 in its order: ten for the checks, one
      // for the recorded number, five for the update and five for the pruning. Repeated values are
      // bound again for each place.
      Binds rest = {B(q.liveSince), B(q.anyAccount ? 1 : 0), B(q.userNo), B(q.msgNo), B(q.msgNo),
                    B(q.window), B(q.aheadSlack), B(q.msgNo), B(q.now), B(q.aheadSlack),
                    B(q.msgNo), B(q.host), B(q.port), B(q.socketIndex), B(q.now), B(q.msgNo), B(q.msgNo), B(q.window), B(q.msgNo), B(q.window), B(q.window)};
      binds.insert(binds.end(), rest.begin(), rest.end());
      std::vector<PgStatement> statements;
      statements.push_back(PgPrepared(sql, binds));
      // The reads the request makes next go along: they change nothing, and are dropped
      // unread when the request is refused.
      if (q.readAhead) {
        for (auto& s : ReadAheadStatements(*q.readAhead)) statements.push_back(std::move(s));
      }
      auto results = PgSend(statements);
      Rows rs;
      // The admission is the first statement of the batch, the reads follow it; no row means no
      // session was found.
      rs.pg_ = results[0];
      if (rs.rowCount() > 0) {
        Row r{rs, 0};
        out.session = ReadSession(r);
        // Position 10 follows the ten session columns and is 1 when the number was recorded, 0
        // when it was refused.
        out.executed = r.I(10) > 0;
      }
      if (q.readAhead && out.executed) {
        // The first result is the admission itself; the rest line up with the statements
        // ReadAheadStatements made.
        out.read = ReadAheadOf(*q.readAhead, {results.begin() + 1, results.end()});
      }
      return out;
    });
  }
  out.session = q.loginKey != 0 ? FindSession(q.loginKey) : FindSessionAt(q.host, q.port);
  const auto& s = out.session;
  // Returns with the session set if there is one; SessionTable then works out whether it is
  // missing, expired or another account's.
  if (!s || s->lastSeen < q.liveSince || (!q.anyAccount && s->userNo != q.userNo)) return out;
  const int64_t newest = std::max(s->newestMsgNo, s->loginMsgNo);
  if (q.msgNo <= std::max(s->floorMsgNo, s->loginMsgNo) || q.msgNo < newest - q.window) return out;
  // A negative slack turns this check off. With the newest number at 1000, the last use 10 ago and
  // a slack of 500, the highest number accepted is 1510.
  if (q.aheadSlack >= 0 && q.msgNo > newest + std::max<int64_t>(q.now - s->lastSeen, 0) + q.aheadSlack) {
    return out;
  }
  // Comes after the checks, so that a refused number is not recorded, and before the update, so
  // that a copy changes nothing.
  if (!MarkExecuted(s->loginKey, q.msgNo)) return out;
  SessionRecord touched = *s;
  touched.host = q.host;
  touched.port = q.port;
  touched.socketIndex = q.socketIndex;
  touched.lastSeen = std::max(s->lastSeen, q.now);
  touched.newestMsgNo = std::max(newest, q.msgNo);
  // Numbers that fell out of the window are refused by the age rule; they are forgotten a
  // window at a time rather than on every request.
  int64_t prune = 0;
  // The division tells when the newest number enters another window: with a window of 100, 295 to
  // 310 prunes below 210, while 310 to 390 prunes nothing. Numbers from 210 on are still within
  // the window and must stay, or a copy could run again.
  if (q.window > 0 && touched.newestMsgNo / q.window != newest / q.window) {
    prune = touched.newestMsgNo - q.window;
  }
  TouchSession(touched, prune);
  out.executed = true;
  if (q.readAhead) {
    const ReadAhead& r = *q.readAhead;
    // Filled for an accepted request only, and with the same fields per kind as ReadAheadOf fills
    // from a PostgreSQL batch.
    ReadAheadRows& rows = out.read.emplace();
    switch (r.kind) {
      case ReadAhead::Kind::Student:
        rows.student = ReadStudentView(r.owner, r.groupKey, r.studentNo);
        break;
      case ReadAhead::Kind::GroupStudents:
        rows.group = FindGroup(r.owner, r.groupKey);
        rows.students = ListStudents(r.owner, r.groupKey);
        break;
      case ReadAhead::Kind::Groups:
        rows.groups = ListGroups(r.owner, r.list, r.cursor, r.limit);
        break;
    }
  }
  return out;
}

// The executed numbers go first, because they are found through the session rows deleted next. A
// session last used exactly at the limit stays, which agrees with SessionTable::Live. The result
// counts sessions, not numbers.
int SqlStorage::DeleteIdleSessions(int64_t lastSeenBefore) {
  return Guard("deleting idle sessions", [&] {
    Run(
        "DELETE FROM session_numbers WHERE login_key IN"
        " (SELECT login_key FROM sessions WHERE last_seen < ?)",
        {B(lastSeenBefore)});
    return static_cast<int>(
        Change("DELETE FROM sessions WHERE last_seen < ?", {B(lastSeenBefore)}));
  });
}

void SqlStorage::PutRegistrationKey(const RegistrationKeyRecord& k) {
  Guard("storing registration key", [&] {
    Run(
        "INSERT OR REPLACE INTO registration_keys (reg_key, real_name, birth_date, phone, created)"
        " VALUES (?,?,?,?,?)",
        {B(k.key), B(k.realName), B(k.birthDate), B(k.phone), B(k.created)});
    return 0;
  });
}

// Hands a key out for one use: the row is read and then deleted, so a later call with the same key
// finds nothing. The record is built before the delete and does not depend on the row.
std::optional<RegistrationKeyRecord> SqlStorage::TakeRegistrationKey(int64_t key) {
  return Guard("taking registration key", [&]() -> std::optional<RegistrationKeyRecord> {
    RecordSet rs = Run(
                       "SELECT reg_key, real_name, birth_date, phone, created FROM"
                       " registration_keys WHERE reg_key = ?",
                       {B(key)});
    if (rs.rowCount() == 0) return std::nullopt;
    Row r{rs, 0};
    RegistrationKeyRecord out{r.I(0), r.S(1), static_cast<int32_t>(r.I(2)), r.S(3), r.I(4)};
    Run("DELETE FROM registration_keys WHERE reg_key = ?", {B(key)});
    return out;
  });
}

// Owner and key must both match, so an account asking with another's group key gets nothing, the
// same as for a key that does not exist.
std::optional<GroupRecord> SqlStorage::FindGroup(uint32_t owner, int64_t groupKey) {
  return Guard("reading group", [&]() -> std::optional<GroupRecord> {
    RecordSet rs = Run(FindGroupSql(), {B(owner), B(groupKey)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadGroup(Row{rs, 0});
  });
}

std::vector<GroupRecord> SqlStorage::ListGroups(uint32_t owner, GroupListKind kind,
                                                   int64_t cursor, int limit) {
  return Guard("listing groups", [&] {
    return ReadGroups(Run(ListGroupsSql(kind), {B(owner), B(cursor), B(cursor), B(limit)}));
  });
}

// Creates or replaces a group as a whole; the 14 values follow kGroupColumns. The caller chooses
// the group key, unlike the numbers of students and tests.
void SqlStorage::PutGroup(const GroupRecord& g) {
  Guard("storing group", [&] {
    Run(
        std::string("INSERT OR REPLACE INTO academy_groups (") + kGroupColumns +
            ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {B(g.owner), B(g.groupKey), B(g.value1), B(g.value2), B(g.value3), B(g.status),
         B(g.testCount), B(g.value4), B(g.value5), B(g.name), B(g.managerName), B(g.address1),
         B(g.address2), B(g.extraText)});
    return 0;
  });
}

// The tables have no foreign keys, so the group's boards, tests and students are deleted by name
// along with it. The transaction keeps a failure halfway from leaving a group without its
// students.
void SqlStorage::DeleteGroup(uint32_t owner, int64_t groupKey) {
  InTransaction([&] {
    Guard("deleting group", [&] {
      for (const char* table : {"boards", "tests", "students"}) {
        Run(std::string("DELETE FROM ") + table + " WHERE owner = ? AND group_key = ?",
            {B(owner), B(groupKey)});
      }
      Run("DELETE FROM academy_groups WHERE owner = ? AND group_key = ?",
          {B(owner), B(groupKey)});
      return 0;
    });
  });
}

std::vector<StudentRecord> SqlStorage::ListStudents(uint32_t owner, int64_t groupKey) {
  return Guard("listing students", [&] {
    return ReadStudents(Run(ListStudentsSql(), {B(owner), B(groupKey)}));
  });
}

std::optional<StudentRecord> SqlStorage::FindStudent(uint32_t owner, int64_t groupKey,
                                                        uint32_t studentNo) {
  return Guard("reading student", [&]() -> std::optional<StudentRecord> {
    RecordSet rs = Run(FindStudentSql(), {B(owner), B(groupKey), B(studentNo)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadStudent(Row{rs, 0});
  });
}

// Student number 0 means a new student: the database chooses the number, which is put into the
// record and returned. Another number writes the whole row under that number, whether or not it
// existed.
uint32_t SqlStorage::PutStudent(StudentRecord& s) {
  return Guard("storing student", [&] {
    Binds binds = {B(s.owner), B(s.groupKey), B(s.value1), B(s.birthDate), B(s.currentLevel),
                   B(s.tryLevel), B(s.resultLevel), B(s.testStatus), B(s.value2), B(s.name)};
    if (s.studentNo == 0) {
      s.studentNo = static_cast<uint32_t>(InsertId(
          "INSERT INTO students (owner, group_key, value1, birth_date, current_level, try_level,"
          " result_level, test_status, value2, name) VALUES (?,?,?,?,?,?,?,?,?,?)",
          binds, "student_no"));
    } else {
      // The number goes in front because this column list starts with student_no; the insert above
      // leaves it out.
      binds.insert(binds.begin(), B(s.studentNo));
      Run(
          "INSERT OR REPLACE INTO students (student_no, owner, group_key, value1, birth_date,"
          " current_level, try_level, result_level, test_status, value2, name)"
          " VALUES (?,?,?,?,?,?,?,?,?,?,?)",
          binds);
    }
    return s.studentNo;
  });
}

// Works like DeleteGroup for a single student. The table names come from the fixed list in the
// loop, as a name cannot be a bound value.
void SqlStorage::DeleteStudent(uint32_t owner, int64_t groupKey, uint32_t studentNo) {
  InTransaction([&] {
    Guard("deleting student", [&] {
      for (const char* table : {"boards", "tests", "students"}) {
        Run(
            std::string("DELETE FROM ") + table +
                " WHERE owner = ? AND group_key = ? AND student_no = ?",
            {B(owner), B(groupKey), B(studentNo)});
      }
      return 0;
    });
  });
}

// Test number 0 inserts and writes the new number back, as PutStudent does; a known number
// replaces the row, which is how a running test gets its result. Each new test takes a higher
// number, which FindLatestTest relies on.
int64_t SqlStorage::PutTest(TestRecord& t) {
  return Guard("storing test", [&] {
    Binds binds = {B(t.owner),  B(t.groupKey),    B(t.studentNo), B(t.tryLevel), B(t.state),
                   B(t.result), B(t.resultLevel), B(t.started),   B(t.finished)};
    if (t.testId == 0) {
      t.testId = InsertId(
          "INSERT INTO tests (owner, group_key, student_no, try_level, state, result,"
          " result_level, started, finished) VALUES (?,?,?,?,?,?,?,?,?)",
          binds, "test_id");
    } else {
      binds.insert(binds.begin(), B(t.testId));
      Run(
          std::string("INSERT OR REPLACE INTO tests (") + kTestColumns +
              ") VALUES (?,?,?,?,?,?,?,?,?,?)",
          binds);
    }
    return t.testId;
  });
}

std::optional<TestRecord> SqlStorage::FindLatestTest(uint32_t owner, int64_t groupKey,
                                                      uint32_t studentNo) {
  return Guard("reading test", [&]() -> std::optional<TestRecord> {
    RecordSet rs = Run(LatestTestSql(), {B(owner), B(groupKey), B(studentNo)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadTest(Row{rs, 0});
  });
}

// State 2 marks a test as finished here and in CountFinishedTests; the two must use the same
// value, or the count and the list would disagree. Tests finished at the same time are ordered by
// number, newest first.
std::vector<TestRecord> SqlStorage::ListFinishedTests(uint32_t owner, int limit) {
  return Guard("listing tests", [&] {
    RecordSet rs = Run(std::string("SELECT ") + kTestColumns +
                                      " FROM tests WHERE owner = ? AND state = 2"
                                      " ORDER BY finished DESC, test_id DESC LIMIT ?",
                       {B(owner), B(limit)});
    std::vector<TestRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) out.push_back(ReadTest(Row{rs, i}));
    return out;
  });
}

int SqlStorage::CountFinishedTests(uint32_t owner) {
  return Guard("counting tests", [&] {
    RecordSet rs = Run("SELECT COUNT(*) FROM tests WHERE owner = ? AND state = 2", {B(owner)});
    // COUNT gives one row even for an account without tests, so the first row can be read without
    // asking.
    return static_cast<int>(Row{rs, 0}.I(0));
  });
}

std::vector<BoardRecord> SqlStorage::ListBoards(uint32_t owner, int64_t groupKey,
                                                   uint32_t studentNo) {
  return Guard("listing boards", [&] {
    return ReadBoards(Run(ListBoardsSql(), {B(owner), B(groupKey), B(studentNo)}));
  });
}

// A board is identified by owner, group, student and board number. Writing it again replaces it
// whole, move list included, so a caller passes the complete list and not the latest moves.
void SqlStorage::PutBoard(const BoardRecord& b) {
  Guard("storing board", [&] {
    Run(
        "INSERT OR REPLACE INTO boards (owner, group_key, student_no, board_no, student_worth,"
        " computer_worth, student_moves, status, level, board_size, moves)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?)",
        {B(b.owner), B(b.groupKey), B(b.studentNo), B(b.boardNo), B(b.studentWorth),
         B(b.computerWorth), B(b.studentMoves), B(b.status), B(b.level), B(b.boardSize),
         B(ToHex(b.moves))});
    return 0;
  });
}

// Collects what concerns one student: group, student, latest test and boards. SQLite reads them
// one after another, as there is no round trip to save. Missing rows leave their field empty and
// are not an error.
StudentView SqlStorage::ReadStudentView(uint32_t owner, int64_t groupKey, uint32_t studentNo) {
  if (dialect_ == Dialect::Sqlite) {
    StudentView v;
    v.group = FindGroup(owner, groupKey);
    v.student = FindStudent(owner, groupKey, studentNo);
    v.latestTest = FindLatestTest(owner, groupKey, studentNo);
    v.boards = ListBoards(owner, groupKey, studentNo);
    return v;
  }
  return Guard("reading student", [&] {
    // The four reads go out together: one round trip.
    return StudentViewOf(PgSend(StudentViewStatements(owner, groupKey, studentNo)));
  });
}

// The statements for the rows a request needs next. Their number and order per kind are a contract
// with ReadAheadOf, which takes the results by position.
std::vector<SqlStorage::PgStatement> SqlStorage::ReadAheadStatements(const ReadAhead& r) {
  switch (r.kind) {
    case ReadAhead::Kind::Student:
      return StudentViewStatements(r.owner, r.groupKey, r.studentNo);
    case ReadAhead::Kind::GroupStudents:
      return {PgPrepared(FindGroupSql(), {B(r.owner), B(r.groupKey)}),
              PgPrepared(ListStudentsSql(), {B(r.owner), B(r.groupKey)})};
    case ReadAhead::Kind::Groups:
      // The cursor stands twice, as in ListGroups, for the two question marks that test it.
      return {PgPrepared(ListGroupsSql(r.list), {B(r.owner), B(r.cursor), B(r.cursor), B(r.limit)})};
  }
  return {};
}

ReadAheadRows SqlStorage::ReadAheadOf(const ReadAhead& r,
                                      const std::vector<std::shared_ptr<pg_result>>& results) {
  std::vector<Rows> rows(results.size());
  // The result objects are shared, not copied, so wrapping them costs little and they live as long
  // as either side holds them.
  for (size_t i = 0; i < results.size(); ++i) rows[i].pg_ = results[i];
  ReadAheadRows out;
  switch (r.kind) {
    case ReadAhead::Kind::Student:
      out.student = StudentViewOf(results);
      break;
    case ReadAhead::Kind::GroupStudents:
      // No row leaves the group unset, the same answer FindGroup gives.
      if (rows[0].rowCount() > 0) out.group = ReadGroup(Row{rows[0], 0});
      out.students = ReadStudents(rows[1]);
      break;
    case ReadAhead::Kind::Groups:
      out.groups = ReadGroups(rows[0]);
      break;
  }
  return out;
}

std::vector<SqlStorage::PgStatement> SqlStorage::StudentViewStatements(uint32_t owner, int64_t groupKey,
                                                                       uint32_t studentNo) {
  const Binds student = {B(owner), B(groupKey), B(studentNo)};
  // Group, student, latest test, boards: StudentViewOf reads the results in this order. The texts
  // are the ones the single reads use, so the prepared statements are shared with them.
  return {PgPrepared(FindGroupSql(), {B(owner), B(groupKey)}), PgPrepared(FindStudentSql(), student),
          PgPrepared(LatestTestSql(), student), PgPrepared(ListBoardsSql(), student)};
}

// Expects exactly the four results of StudentViewStatements, because the positions are not
// checked.
StudentView SqlStorage::StudentViewOf(const std::vector<std::shared_ptr<pg_result>>& results) {
  std::vector<Rows> rows(results.size());
  for (size_t i = 0; i < results.size(); ++i) rows[i].pg_ = results[i];
  StudentView v;
  if (rows[0].rowCount() > 0) v.group = ReadGroup(Row{rows[0], 0});
  if (rows[1].rowCount() > 0) v.student = ReadStudent(Row{rows[1], 0});
  if (rows[2].rowCount() > 0) v.latestTest = ReadTest(Row{rows[2], 0});
  v.boards = ReadBoards(rows[3]);
  return v;
}

std::vector<NoticeRecord> SqlStorage::ListNotices() {
  return Guard("listing notices", [&] {
    RecordSet rs = Run("SELECT notice_no, text FROM notices ORDER BY notice_no", {});
    std::vector<NoticeRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) {
      Row r{rs, i};
      out.push_back({r.I(0), r.S(1)});
    }
    return out;
  });
}

void SqlStorage::PutNotice(const NoticeRecord& n) {
  Guard("storing notice", [&] {
    Run("INSERT OR REPLACE INTO notices (notice_no, text) VALUES (?,?)",
        {B(n.noticeNo), B(n.text)});
    return 0;
  });
}

// Puts the new line's number into the record. ListHistory sorts by that number, so lines come
// newest first even when their times are equal.
void SqlStorage::AppendHistory(HistoryRecord& line) {
  Guard("writing history", [&] {
    line.id = InsertId("INSERT INTO histories (user_no, event, created) VALUES (?,?,?)",
                       {B(line.userNo), B(line.event), B(line.created)}, "id");
    return 0;
  });
}

std::vector<HistoryRecord> SqlStorage::ListHistory(uint32_t userNo, int limit) {
  return Guard("reading history", [&] {
    RecordSet rs = Run(
                       "SELECT id, user_no, event, created FROM histories WHERE user_no = ?"
                       " ORDER BY id DESC LIMIT ?",
                       {B(userNo), B(limit)});
    std::vector<HistoryRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) {
      Row r{rs, i};
      out.push_back({r.I(0), static_cast<uint32_t>(r.I(1)), r.S(2), r.I(3)});
    }
    return out;
  });
}

// Only the five basic columns are written; state, attempts and next_attempt take their default of
// 0, so a new mail is waiting and due at once, whatever the record says in those fields.
void SqlStorage::AppendMail(MailRecord& m) {
  Guard("queueing mail", [&] {
    m.id = InsertId("INSERT INTO mail_outbox (recipient, subject, body, created) VALUES (?,?,?,?)",
                    {B(m.recipient), B(m.subject), B(m.body), B(m.created)}, "id");
    return 0;
  });
}

namespace {

// Holds the whole SELECT up to the table name, so callers append their WHERE or ORDER BY with a
// leading blank. MailRows reads the columns by position.
constexpr const char* kMailColumns =
    "SELECT id, recipient, subject, body, created, state, attempts, next_attempt, finished"
    " FROM mail_outbox";

std::vector<MailRecord> MailRows(const RecordSet& rs) {
  std::vector<MailRecord> out;
  for (size_t i = 0; i < rs.rowCount(); ++i) {
    Row r{rs, i};
    // The first five fields are filled in the order the record declares them, the rest by name
    // below.
    MailRecord m{r.I(0), r.S(1), r.S(2), r.S(3), r.I(4)};
    m.state = static_cast<MailState>(r.I(5));
    m.attempts = static_cast<int>(r.I(6));
    m.nextAttempt = r.I(7);
    m.finished = r.I(8);
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace

std::vector<MailRecord> SqlStorage::ListMail() {
  return Guard("listing mail", [&] { return MailRows(Run(std::string(kMailColumns) + " ORDER BY id", {})); });
}

// State 0 is waiting. The list reserves nothing: two processes may get the same mail and settle it
// with ClaimMail, which needs the nextAttempt read here.
std::vector<MailRecord> SqlStorage::ListDueMail(int64_t at, int limit) {
  return Guard("listing mail due", [&] {
    return MailRows(Run(std::string(kMailColumns) +
                            " WHERE state = 0 AND next_attempt <= ? ORDER BY id LIMIT ?",
                        {B(at), B(limit)}));
  });
}

int SqlStorage::CountWaitingMail() {
  return Guard("counting waiting mail", [&] {
    RecordSet rs = Run("SELECT COUNT(*) FROM mail_outbox WHERE state = 0", {});
    return static_cast<int>(Row{rs, 0}.I(0));
  });
}

// Takes a mail for delivery if it is unchanged since it was listed. Two processes that both saw
// next_attempt 0 race here: the first moves it to its leaseUntil, the second finds no row with 0
// and gets false. If the winner stops before finishing, the mail falls due again at leaseUntil.
// The attempt is counted now, so such a lost one counts too.
bool SqlStorage::ClaimMail(int64_t id, int64_t seenNextAttempt, int64_t leaseUntil) {
  return Guard("claiming mail", [&] {
    return Change("UPDATE mail_outbox SET next_attempt = ?, attempts = attempts + 1"
                  " WHERE id = ? AND state = 0 AND next_attempt = ?",
                  {B(leaseUntil), B(id), B(seenNextAttempt)}) == 1;
  });
}

// Sets the time of the next try after a failure; attempts was raised by the claim already. A
// finished mail is left alone.
void SqlStorage::PostponeMail(int64_t id, int64_t nextAttempt) {
  Guard("postponing mail", [&] {
    Run("UPDATE mail_outbox SET next_attempt = ? WHERE id = ? AND state = 0", {B(nextAttempt), B(id)});
    return 0;
  });
}

// Closes a waiting mail with its final state and time. The body is emptied, so its text does not
// stay in the database, and the state condition lets the first finish stand.
void SqlStorage::FinishMail(int64_t id, MailState state, int64_t at) {
  Guard("finishing mail", [&] {
    Run("UPDATE mail_outbox SET state = ?, finished = ?, body = '' WHERE id = ? AND state = 0",
        {B(static_cast<int64_t>(state)), B(at), B(id)});
    return 0;
  });
}

std::vector<LoginFailureRecord> SqlStorage::FindLoginFailures(const std::vector<std::string>& subjects) {
  // An empty list would give "IN ()", which PostgreSQL refuses, so the answer is given without
  // asking.
  if (subjects.empty()) return {};
  return Guard("reading login failures", [&] {
    std::string marks;
    Binds binds;
    for (const auto& subject : subjects) {
      // One question mark per subject: three subjects give "?,?,?". The values themselves are
      // bound and do not enter the text. Each list length makes a text of its own and so a cached
      // statement of its own.
      marks += marks.empty() ? "?" : ",?";
      binds.push_back(B(subject));
    }
    RecordSet rs = Run(
        "SELECT subject, failures, refused_until, last_failure FROM login_failures"
        " WHERE subject IN (" + marks + ")",
        binds);
    std::vector<LoginFailureRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) {
      Row r{rs, i};
      out.push_back({r.S(0), static_cast<int>(r.I(1)), r.I(2), r.I(3)});
    }
    return out;
  });
}

// Returns the subject's failures including this one. The first counts 1, the next 2 and so on; if
// the last failure lies before forgetBefore, counting starts again at 1. refused_until is set to 0
// for a new row and left as it is for a known one.
int SqlStorage::CountLoginFailure(const std::string& subject, int64_t now, int64_t forgetBefore) {
  return Guard("counting a failed login", [&] {
    // One statement, so that failures counted at once by two processes both count.
    RecordSet rs = Run(
        "INSERT INTO login_failures (subject, failures, refused_until, last_failure)"
        " VALUES (?,1,0,?) ON CONFLICT (subject) DO UPDATE SET failures = CASE WHEN"
        " login_failures.last_failure < ? THEN 1 ELSE login_failures.failures + 1 END,"
        " last_failure = excluded.last_failure RETURNING failures",
        {B(subject), B(now), B(forgetBefore)});
    return rs.rowCount() == 0 ? 0 : static_cast<int>(Row{rs, 0}.I(0));
  });
}

// The time can be moved later but not earlier, so a shorter refusal written by another process
// does not cut a longer one. It updates an existing row, so CountLoginFailure has to come first;
// for an unknown subject nothing is stored.
void SqlStorage::RefuseLoginsUntil(const std::string& subject, int64_t until) {
  Guard("storing a login refusal", [&] {
    Run("UPDATE login_failures SET refused_until = ? WHERE subject = ? AND refused_until < ?",
        {B(until), B(subject), B(until)});
    return 0;
  });
}

void SqlStorage::ForgetLoginFailures(const std::string& subject) {
  Guard("forgetting login failures", [&] {
    Run("DELETE FROM login_failures WHERE subject = ?", {B(subject)});
    return 0;
  });
}

// Old rows go whatever their subject, but the limit on the number of rows applies to those
// starting with "host:", so a flood of hosts does not push out the other subjects' counts.
int SqlStorage::PruneLoginFailures(int64_t lastBefore, int keep) {
  return PruneByTime("pruning login failures", "login_failures", "last_failure", lastBefore, keep,
                     "subject LIKE 'host:%'");
}

// Notes the sources as used now and then keeps the account's newest ones, up to keep. The trimming
// comes after the inserts, so the sources just used count among the newest. Equal times are
// ordered by source, which makes the choice the same each time.
void SqlStorage::RememberLoginSources(uint32_t userNo, const std::vector<std::string>& sources,
                                      int64_t now, int keep) {
  Guard("remembering login sources", [&] {
    for (const auto& source : sources) {
      Run("INSERT INTO login_sources (user_no, source, last_login) VALUES (?,?,?)"
          " ON CONFLICT (user_no, source) DO UPDATE SET last_login = excluded.last_login",
          {B(userNo), B(source), B(now)});
    }
    Run("DELETE FROM login_sources WHERE user_no = ? AND source NOT IN (SELECT source FROM"
        " login_sources WHERE user_no = ? ORDER BY last_login DESC, source LIMIT ?)",
        {B(userNo), B(userNo), B(keep)});
    return 0;
  });
}

// Returns those of the given sources that the account is known for, in no fixed order. As in
// FindLoginFailures, an empty list is answered without a query.
std::vector<std::string> SqlStorage::FindLoginSources(uint32_t userNo,
                                                      const std::vector<std::string>& sources) {
  if (sources.empty()) return {};
  return Guard("reading login sources", [&] {
    std::string marks;
    // The account comes first because its placeholder stands before the list.
    Binds binds{B(userNo)};
    for (const auto& source : sources) {
      marks += marks.empty() ? "?" : ",?";
      binds.push_back(B(source));
    }
    RecordSet rs = Run("SELECT source FROM login_sources WHERE user_no = ? AND source IN (" + marks + ")",
                       binds);
    std::vector<std::string> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) out.push_back(Row{rs, i}.S(0));
    return out;
  });
}

// Counts from since on, that moment included. OldestRateEvent uses the same condition, so the two
// describe the same set of events.
int SqlStorage::CountRateEvents(const std::string& kind, const std::string& subject, int64_t since) {
  return Guard("counting rate events", [&] {
    RecordSet rs = Run(
        "SELECT COUNT(*) FROM rate_events WHERE kind = ? AND subject = ? AND at >= ?",
        {B(kind), B(subject), B(since)});
    return static_cast<int>(Row{rs, 0}.I(0));
  });
}

// Each event is a row of its own, so events recorded at once by several processes all count,
// without a shared counter to update.
void SqlStorage::AddRateEvent(const std::string& kind, const std::string& subject, int64_t at) {
  Guard("recording a rate event", [&] {
    Run("INSERT INTO rate_events (kind, subject, at) VALUES (?,?,?)", {B(kind), B(subject), B(at)});
    return 0;
  });
}

int64_t SqlStorage::OldestRateEvent(const std::string& kind, const std::string& subject, int64_t since) {
  return Guard("reading rate events", [&] {
    RecordSet rs = Run("SELECT MIN(at) FROM rate_events WHERE kind = ? AND subject = ? AND at >= ?",
                       {B(kind), B(subject), B(since)});
    // MIN over no events gives a NULL, which reads as 0, so 0 means that there is none in the
    // period.
    return rs.rowCount() == 0 ? int64_t{0} : Row{rs, 0}.I(0);
  });
}

int SqlStorage::PruneRateEvents(int64_t before, int keep) {
  // The row limit covers the kinds whose name ends in "per address"; the other kinds lose rows by
  // age alone.
  return PruneByTime("pruning rate events", "rate_events", "at", before, keep, "kind LIKE '%per address'");
}

// Deletes rows older than before, then cuts the rows matching bounded down to about the newest
// keep. Returns the rows deleted by both steps. Table, column and condition are pasted into the
// SQL, since names cannot be bound, so they must be fixed texts from the code and not input.
int SqlStorage::PruneByTime(const char* what, const std::string& table, const std::string& column, int64_t before,
                            int keep, const std::string& bounded) {
  return Guard(what, [&] {
    size_t gone = Change("DELETE FROM " + table + " WHERE " + column + " < ?", {B(before)});
    // With bounded rows at times 50, 40, 30, 20, 10 and keep 3, OFFSET 3 finds 20, and 20 and 10
    // go. With no more than keep rows the inner query finds nothing, the comparison is with NULL
    // and no row is deleted. Rows that share the cut's time go with it, so fewer than keep may
    // remain.
    gone += Change("DELETE FROM " + table + " WHERE " + bounded + " AND " + column + " <= (SELECT " + column +
                       " FROM " + table + " WHERE " + bounded + " ORDER BY " + column + " DESC LIMIT 1 OFFSET ?)",
                   {B(keep)});
    return static_cast<int>(gone);
  });
}

// Returns the findings as text, one per line, and an empty text when there are none. A database
// that cannot be read at all raises a StorageError instead.
std::string SqlStorage::IntegrityCheck() {
  return Guard("integrity check", [&] {
    if (dialect_ == Dialect::Postgres) {
      // The server keeps its own files sound (write-ahead log, checksummed pages); what can
      // be checked here is that every table reads and no executed number outlives its session.
      for (const char* table : {"accounts", "sessions", "registration_keys", "academy_groups",
                                "students", "tests", "boards", "histories", "notices",
                                "mail_outbox", "session_numbers", "login_failures",
                                "rate_events", "login_sources"}) {
        // The count is dropped; what matters is that the table can be read, as a missing or
        // damaged one throws here. A table added by a new schema step needs adding to this list.
        Run(std::string("SELECT COUNT(*) FROM ") + table, {});
      }
      RecordSet rs = Run(
                         "SELECT COUNT(*) FROM session_numbers n WHERE NOT EXISTS"
                         " (SELECT 1 FROM sessions s WHERE s.login_key = n.login_key)",
                         {});
      int64_t orphans = Row{rs, 0}.I(0);
      return orphans == 0 ? std::string()
                          : std::to_string(orphans) + " executed numbers without a session\n";
    }
    RecordSet rs = Run("PRAGMA integrity_check", {});
    std::string findings;
    for (size_t i = 0; i < rs.rowCount(); ++i) {
      std::string line = Row{rs, i}.S(0);
      // SQLite answers a sound file with the single row "ok"; other rows describe one problem
      // each.
      if (line != "ok") findings += line + "\n";
    }
    return findings;
  });
}

}  // namespace varnok::server
