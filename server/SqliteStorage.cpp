#include "server/SqliteStorage.h"

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <algorithm>
#include <mutex>

#include "platform/core/Log.h"

namespace varnok::server {

using Poco::Data::RecordSet;
using Poco::Data::Statement;
using Poco::Data::Keywords::bind;
using Poco::Data::Keywords::now;
using Binds = std::vector<Poco::Data::AbstractBinding::Ptr>;

namespace {

Poco::Data::AbstractBinding::Ptr B(int64_t v) { return bind(static_cast<Poco::Int64>(v)); }
Poco::Data::AbstractBinding::Ptr B(const std::string& v) { return bind(v); }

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
  const RecordSet& rs;
  size_t row;
  int64_t I(size_t col) const {
    auto v = rs.value(col, row);
    return v.isEmpty() ? 0 : v.convert<Poco::Int64>();
  }
  std::string S(size_t col) const {
    auto v = rs.value(col, row);
    return v.isEmpty() ? std::string() : v.convert<std::string>();
  }
};

// Schema steps: step n brings a file from version n to n + 1.
const std::vector<std::vector<std::string>>& Migrations() {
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
  };
  return steps;
}

const char* kAccountColumns =
    "user_no, name, password_hash, email, nick_name, country, flag_nation, language, device_id,"
    " push_reg_id, operator_name, store_type, os_version, config_byte, admin_flag, use_stop,"
    " use_stop_flag, use_stop_reason, use_stop_until, bpower_astep, bpower_test_id,"
    " last_login_msgno, gold, gem, created, last_reset_msgno, pending_password_hash";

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

Binds AccountBinds(const AccountRecord& a) {
  return {B(a.name), B(a.passwordHash), B(a.email), B(a.nickName), B(a.country),
          B(a.flagNation), B(a.language), B(a.deviceId), B(a.pushRegId), B(a.operatorName),
          B(a.storeType), B(a.osVersion), B(a.configByte), B(a.adminFlag ? 1 : 0),
          B(a.useStop ? 1 : 0), B(a.useStopFlag), B(a.useStopReason), B(a.useStopUntil),
          B(a.bpowerAStep), B(a.bpowerTestId), B(a.lastLoginMsgNo), B(a.gold), B(a.gem),
          B(a.created), B(a.lastResetMsgNo), B(a.pendingPasswordHash)};
}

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

}  // namespace

// Runs one statement with bound values; returns its result rows (possibly none).
static RecordSet Run(Poco::Data::Session& session, const std::string& sql, const Binds& binds) {
  Statement st(session);
  st << sql;
  for (const auto& b : binds) st.addBind(b);
  st.execute();
  return RecordSet(st);
}

template <class F>
static auto Guard(const char* what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Poco::Exception& e) {
    throw StorageError(std::string(what) + ": " + e.displayText());
  }
}

SqliteStorage::SqliteStorage(const std::string& path) {
  static std::once_flag registered;
  std::call_once(registered, [] { Poco::Data::SQLite::Connector::registerConnector(); });
  Poco::Path dir = Poco::Path(path).makeParent();
  if (!dir.toString().empty() && !Poco::File(dir).exists()) {
    throw StorageError("database folder does not exist: " + dir.toString());
  }
  Guard("cannot open database", [&] {
    session_ = std::make_unique<Poco::Data::Session>("SQLite", path);
    std::string mode;
    *session_ << "PRAGMA journal_mode=WAL", Poco::Data::Keywords::into(mode), now;
    if (mode != "wal") throw StorageError("database refuses WAL mode: " + mode);
    *session_ << "PRAGMA synchronous=FULL", now;
    *session_ << "PRAGMA foreign_keys=ON", now;
    *session_ << "PRAGMA busy_timeout=5000", now;
    return 0;
  });
  Migrate();
}

SqliteStorage::~SqliteStorage() = default;

int SqliteStorage::SchemaVersion() {
  return Guard("reading schema version", [&] {
    int version = 0;
    *session_ << "PRAGMA user_version", Poco::Data::Keywords::into(version), now;
    return version;
  });
}

void SqliteStorage::Migrate() {
  int version = SchemaVersion();
  const auto& steps = Migrations();
  if (version > static_cast<int>(steps.size())) {
    throw StorageError("database schema version " + std::to_string(version) +
                       " is newer than this server (" + std::to_string(steps.size()) + ")");
  }
  for (int v = version; v < static_cast<int>(steps.size()); ++v) {
    InTransaction([&] {
      for (const auto& sql : steps[v]) *session_ << sql, now;
      *session_ << "PRAGMA user_version = " + std::to_string(v + 1), now;
    });
    VLOG("schema migrated to version %d", v + 1);
  }
}

void SqliteStorage::InTransaction(const std::function<void()>& work) {
  if (transactionDepth_ > 0) {
    // Inside a transaction a savepoint keeps the inner work all-or-nothing on its own.
    const std::string sp = "sp" + std::to_string(transactionDepth_);
    Guard("savepoint", [&] { *session_ << "SAVEPOINT " + sp, now; return 0; });
    ++transactionDepth_;
    try {
      work();
    } catch (...) {
      --transactionDepth_;
      try {
        *session_ << "ROLLBACK TO " + sp, now;
        *session_ << "RELEASE " + sp, now;
      } catch (const Poco::Exception& e) {
        VLOG("rollback to savepoint failed: %s", e.displayText().c_str());
      }
      throw;
    }
    --transactionDepth_;
    Guard("release", [&] { *session_ << "RELEASE " + sp, now; return 0; });
    return;
  }
  Guard("begin", [&] { session_->begin(); return 0; });
  ++transactionDepth_;
  try {
    work();
  } catch (...) {
    --transactionDepth_;
    try {
      session_->rollback();
    } catch (const Poco::Exception& e) {
      VLOG("rollback failed: %s", e.displayText().c_str());
    }
    throw;
  }
  --transactionDepth_;
  Guard("commit", [&] { session_->commit(); return 0; });
}

int64_t SqliteStorage::LastInsertId() {
  Poco::Int64 id = 0;
  *session_ << "SELECT last_insert_rowid()", Poco::Data::Keywords::into(id), now;
  return id;
}

std::optional<AccountRecord> SqliteStorage::FindAccountByName(const std::string& name) {
  return Guard("reading account", [&]() -> std::optional<AccountRecord> {
    RecordSet rs = Run(*session_, std::string("SELECT ") + kAccountColumns +
                                      " FROM accounts WHERE name = ?", {B(name)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadAccount(Row{rs, 0});
  });
}

std::optional<AccountRecord> SqliteStorage::FindAccount(uint32_t userNo) {
  return Guard("reading account", [&]() -> std::optional<AccountRecord> {
    RecordSet rs = Run(*session_, std::string("SELECT ") + kAccountColumns +
                                      " FROM accounts WHERE user_no = ?", {B(userNo)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadAccount(Row{rs, 0});
  });
}

uint32_t SqliteStorage::InsertAccount(AccountRecord& account) {
  return Guard("inserting account", [&] {
    Run(*session_,
        "INSERT INTO accounts (name, password_hash, email, nick_name, country, flag_nation,"
        " language, device_id, push_reg_id, operator_name, store_type, os_version, config_byte,"
        " admin_flag, use_stop, use_stop_flag, use_stop_reason, use_stop_until, bpower_astep,"
        " bpower_test_id, last_login_msgno, gold, gem, created, last_reset_msgno,"
        " pending_password_hash) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        AccountBinds(account));
    account.userNo = static_cast<uint32_t>(LastInsertId());
    return account.userNo;
  });
}

void SqliteStorage::UpdateAccount(const AccountRecord& account) {
  Guard("updating account", [&] {
    Binds binds = AccountBinds(account);
    binds.push_back(B(account.userNo));
    Run(*session_,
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

void SqliteStorage::PutSession(const SessionRecord& s) {
  Guard("storing session", [&] {
    Run(*session_,
        "INSERT OR REPLACE INTO sessions (login_key, user_no, host, port, login_msgno, created,"
        " newest_msgno) VALUES (?,?,?,?,?,?,?)",
        {B(s.loginKey), B(s.userNo), B(s.host), B(s.port), B(s.loginMsgNo), B(s.created),
         B(std::max(s.newestMsgNo, s.loginMsgNo))});
    return 0;
  });
}

void SqliteStorage::RaiseSessionNewest(int64_t loginKey, int64_t msgNo) {
  Guard("storing session's newest number", [&] {
    // The condition leaves the row, and so the page, untouched when nothing rises.
    Run(*session_,
        "UPDATE sessions SET newest_msgno = ? WHERE login_key = ? AND newest_msgno < ?",
        {B(msgNo), B(loginKey), B(msgNo)});
    return 0;
  });
}

void SqliteStorage::DeleteSession(int64_t loginKey) {
  Guard("deleting session", [&] {
    Run(*session_, "DELETE FROM sessions WHERE login_key = ?", {B(loginKey)});
    return 0;
  });
}

std::vector<SessionRecord> SqliteStorage::LoadSessions() {
  return Guard("reading sessions", [&] {
    RecordSet rs = Run(*session_,
                       "SELECT login_key, user_no, host, port, login_msgno, created, newest_msgno"
                       " FROM sessions",
                       {});
    std::vector<SessionRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) {
      Row r{rs, i};
      out.push_back({r.I(0), static_cast<uint32_t>(r.I(1)), r.S(2),
                     static_cast<uint16_t>(r.I(3)), r.I(4), r.I(5), r.I(6)});
    }
    return out;
  });
}

void SqliteStorage::PutRegistrationKey(const RegistrationKeyRecord& k) {
  Guard("storing registration key", [&] {
    Run(*session_,
        "INSERT OR REPLACE INTO registration_keys (reg_key, real_name, birth_date, phone, created)"
        " VALUES (?,?,?,?,?)",
        {B(k.key), B(k.realName), B(k.birthDate), B(k.phone), B(k.created)});
    return 0;
  });
}

std::optional<RegistrationKeyRecord> SqliteStorage::TakeRegistrationKey(int64_t key) {
  return Guard("taking registration key", [&]() -> std::optional<RegistrationKeyRecord> {
    RecordSet rs = Run(*session_,
                       "SELECT reg_key, real_name, birth_date, phone, created FROM"
                       " registration_keys WHERE reg_key = ?",
                       {B(key)});
    if (rs.rowCount() == 0) return std::nullopt;
    Row r{rs, 0};
    RegistrationKeyRecord out{r.I(0), r.S(1), static_cast<int32_t>(r.I(2)), r.S(3), r.I(4)};
    Run(*session_, "DELETE FROM registration_keys WHERE reg_key = ?", {B(key)});
    return out;
  });
}

std::optional<GroupRecord> SqliteStorage::FindGroup(uint32_t owner, int64_t groupKey) {
  return Guard("reading group", [&]() -> std::optional<GroupRecord> {
    RecordSet rs = Run(*session_, std::string("SELECT ") + kGroupColumns +
                                      " FROM academy_groups WHERE owner = ? AND group_key = ?",
                       {B(owner), B(groupKey)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadGroup(Row{rs, 0});
  });
}

std::vector<GroupRecord> SqliteStorage::ListGroups(uint32_t owner, GroupListKind kind,
                                                   int64_t cursor, int limit) {
  return Guard("listing groups", [&] {
    std::string sql = std::string("SELECT ") + kGroupColumns + " FROM academy_groups WHERE owner = ?" +
                      (kind == GroupListKind::History ? " AND status >= 3" : " AND status < 3") +
                      " AND (? = 0 OR group_key < ?) ORDER BY group_key DESC LIMIT ?";
    RecordSet rs = Run(*session_, sql, {B(owner), B(cursor), B(cursor), B(limit)});
    std::vector<GroupRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) out.push_back(ReadGroup(Row{rs, i}));
    return out;
  });
}

void SqliteStorage::PutGroup(const GroupRecord& g) {
  Guard("storing group", [&] {
    Run(*session_,
        std::string("INSERT OR REPLACE INTO academy_groups (") + kGroupColumns +
            ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {B(g.owner), B(g.groupKey), B(g.value1), B(g.value2), B(g.value3), B(g.status),
         B(g.testCount), B(g.value4), B(g.value5), B(g.name), B(g.managerName), B(g.address1),
         B(g.address2), B(g.extraText)});
    return 0;
  });
}

void SqliteStorage::DeleteGroup(uint32_t owner, int64_t groupKey) {
  InTransaction([&] {
    Guard("deleting group", [&] {
      for (const char* table : {"boards", "tests", "students"}) {
        Run(*session_, std::string("DELETE FROM ") + table + " WHERE owner = ? AND group_key = ?",
            {B(owner), B(groupKey)});
      }
      Run(*session_, "DELETE FROM academy_groups WHERE owner = ? AND group_key = ?",
          {B(owner), B(groupKey)});
      return 0;
    });
  });
}

std::vector<StudentRecord> SqliteStorage::ListStudents(uint32_t owner, int64_t groupKey) {
  return Guard("listing students", [&] {
    RecordSet rs = Run(*session_, std::string("SELECT ") + kStudentColumns +
                                      " FROM students WHERE owner = ? AND group_key = ?"
                                      " ORDER BY student_no",
                       {B(owner), B(groupKey)});
    std::vector<StudentRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) out.push_back(ReadStudent(Row{rs, i}));
    return out;
  });
}

std::optional<StudentRecord> SqliteStorage::FindStudent(uint32_t owner, int64_t groupKey,
                                                        uint32_t studentNo) {
  return Guard("reading student", [&]() -> std::optional<StudentRecord> {
    RecordSet rs = Run(*session_, std::string("SELECT ") + kStudentColumns +
                                      " FROM students WHERE owner = ? AND group_key = ?"
                                      " AND student_no = ?",
                       {B(owner), B(groupKey), B(studentNo)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadStudent(Row{rs, 0});
  });
}

uint32_t SqliteStorage::PutStudent(StudentRecord& s) {
  return Guard("storing student", [&] {
    Binds binds = {B(s.owner), B(s.groupKey), B(s.value1), B(s.birthDate), B(s.currentLevel),
                   B(s.tryLevel), B(s.resultLevel), B(s.testStatus), B(s.value2), B(s.name)};
    if (s.studentNo == 0) {
      Run(*session_,
          "INSERT INTO students (owner, group_key, value1, birth_date, current_level, try_level,"
          " result_level, test_status, value2, name) VALUES (?,?,?,?,?,?,?,?,?,?)",
          binds);
      s.studentNo = static_cast<uint32_t>(LastInsertId());
    } else {
      binds.insert(binds.begin(), B(s.studentNo));
      Run(*session_,
          "INSERT OR REPLACE INTO students (student_no, owner, group_key, value1, birth_date,"
          " current_level, try_level, result_level, test_status, value2, name)"
          " VALUES (?,?,?,?,?,?,?,?,?,?,?)",
          binds);
    }
    return s.studentNo;
  });
}

void SqliteStorage::DeleteStudent(uint32_t owner, int64_t groupKey, uint32_t studentNo) {
  InTransaction([&] {
    Guard("deleting student", [&] {
      for (const char* table : {"boards", "tests", "students"}) {
        Run(*session_,
            std::string("DELETE FROM ") + table +
                " WHERE owner = ? AND group_key = ? AND student_no = ?",
            {B(owner), B(groupKey), B(studentNo)});
      }
      return 0;
    });
  });
}

int64_t SqliteStorage::PutTest(TestRecord& t) {
  return Guard("storing test", [&] {
    Binds binds = {B(t.owner),  B(t.groupKey),    B(t.studentNo), B(t.tryLevel), B(t.state),
                   B(t.result), B(t.resultLevel), B(t.started),   B(t.finished)};
    if (t.testId == 0) {
      Run(*session_,
          "INSERT INTO tests (owner, group_key, student_no, try_level, state, result,"
          " result_level, started, finished) VALUES (?,?,?,?,?,?,?,?,?)",
          binds);
      t.testId = LastInsertId();
    } else {
      binds.insert(binds.begin(), B(t.testId));
      Run(*session_,
          std::string("INSERT OR REPLACE INTO tests (") + kTestColumns +
              ") VALUES (?,?,?,?,?,?,?,?,?,?)",
          binds);
    }
    return t.testId;
  });
}

std::optional<TestRecord> SqliteStorage::FindLatestTest(uint32_t owner, int64_t groupKey,
                                                      uint32_t studentNo) {
  return Guard("reading test", [&]() -> std::optional<TestRecord> {
    RecordSet rs = Run(*session_, std::string("SELECT ") + kTestColumns +
                                      " FROM tests WHERE owner = ? AND group_key = ?"
                                      " AND student_no = ?"
                                      " ORDER BY test_id DESC LIMIT 1",
                       {B(owner), B(groupKey), B(studentNo)});
    if (rs.rowCount() == 0) return std::nullopt;
    return ReadTest(Row{rs, 0});
  });
}

std::vector<TestRecord> SqliteStorage::ListFinishedTests(uint32_t owner, int limit) {
  return Guard("listing tests", [&] {
    RecordSet rs = Run(*session_, std::string("SELECT ") + kTestColumns +
                                      " FROM tests WHERE owner = ? AND state = 2"
                                      " ORDER BY finished DESC, test_id DESC LIMIT ?",
                       {B(owner), B(limit)});
    std::vector<TestRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) out.push_back(ReadTest(Row{rs, i}));
    return out;
  });
}

std::vector<BoardRecord> SqliteStorage::ListBoards(uint32_t owner, int64_t groupKey,
                                                   uint32_t studentNo) {
  return Guard("listing boards", [&] {
    RecordSet rs = Run(*session_,
                       "SELECT owner, group_key, student_no, board_no, student_worth,"
                       " computer_worth, student_moves, status, level, board_size, moves"
                       " FROM boards WHERE owner = ? AND group_key = ? AND student_no = ?"
                       " ORDER BY board_no",
                       {B(owner), B(groupKey), B(studentNo)});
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
      b.moves = FromHex(r.S(10));
      out.push_back(std::move(b));
    }
    return out;
  });
}

void SqliteStorage::PutBoard(const BoardRecord& b) {
  Guard("storing board", [&] {
    Run(*session_,
        "INSERT OR REPLACE INTO boards (owner, group_key, student_no, board_no, student_worth,"
        " computer_worth, student_moves, status, level, board_size, moves)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?)",
        {B(b.owner), B(b.groupKey), B(b.studentNo), B(b.boardNo), B(b.studentWorth),
         B(b.computerWorth), B(b.studentMoves), B(b.status), B(b.level), B(b.boardSize),
         B(ToHex(b.moves))});
    return 0;
  });
}

std::vector<NoticeRecord> SqliteStorage::ListNotices() {
  return Guard("listing notices", [&] {
    RecordSet rs = Run(*session_, "SELECT notice_no, text FROM notices ORDER BY notice_no", {});
    std::vector<NoticeRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) {
      Row r{rs, i};
      out.push_back({r.I(0), r.S(1)});
    }
    return out;
  });
}

void SqliteStorage::PutNotice(const NoticeRecord& n) {
  Guard("storing notice", [&] {
    Run(*session_, "INSERT OR REPLACE INTO notices (notice_no, text) VALUES (?,?)",
        {B(n.noticeNo), B(n.text)});
    return 0;
  });
}

void SqliteStorage::AppendHistory(HistoryRecord& line) {
  Guard("writing history", [&] {
    Run(*session_, "INSERT INTO histories (user_no, event, created) VALUES (?,?,?)",
        {B(line.userNo), B(line.event), B(line.created)});
    line.id = LastInsertId();
    return 0;
  });
}

std::vector<HistoryRecord> SqliteStorage::ListHistory(uint32_t userNo, int limit) {
  return Guard("reading history", [&] {
    RecordSet rs = Run(*session_,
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

void SqliteStorage::AppendMail(MailRecord& m) {
  Guard("queueing mail", [&] {
    Run(*session_,
        "INSERT INTO mail_outbox (recipient, subject, body, created) VALUES (?,?,?,?)",
        {B(m.recipient), B(m.subject), B(m.body), B(m.created)});
    m.id = LastInsertId();
    return 0;
  });
}

std::vector<MailRecord> SqliteStorage::ListMail() {
  return Guard("listing mail", [&] {
    RecordSet rs = Run(*session_,
                       "SELECT id, recipient, subject, body, created FROM mail_outbox ORDER BY id",
                       {});
    std::vector<MailRecord> out;
    for (size_t i = 0; i < rs.rowCount(); ++i) {
      Row r{rs, i};
      out.push_back({r.I(0), r.S(1), r.S(2), r.S(3), r.I(4)});
    }
    return out;
  });
}

std::string SqliteStorage::IntegrityCheck() {
  return Guard("integrity check", [&] {
    RecordSet rs = Run(*session_, "PRAGMA integrity_check", {});
    std::string findings;
    for (size_t i = 0; i < rs.rowCount(); ++i) {
      std::string line = Row{rs, i}.S(0);
      if (line != "ok") findings += line + "\n";
    }
    return findings;
  });
}

}  // namespace varnok::server
