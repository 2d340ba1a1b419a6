#pragma once
// The SQL storage backends, with one text of every query and of every schema step: the
// embedded SQLite file through POCO Data (WAL mode, synchronous FULL) and a shared PostgreSQL
// database (synchronous commits) that several server processes use at once, through libpq
// itself: POCO's PostgreSQL connector prepares and frees a statement per call (three round
// trips instead of one) and rounds large negative 64-bit values such as login keys. The
// schema is created and migrated on open; every value is a bound parameter. The queries are
// written in SQLite's words; for PostgreSQL the few that differ ("INSERT OR REPLACE",
// INTEGER columns, "?" placeholders) are translated when run.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "server/Storage.h"

namespace Poco::Data {
class Session;
}
struct pg_conn;
struct sqlite3_stmt;
struct pg_result;

namespace varnok::server {

class SqlStorage : public Storage {
 public:
  enum class Dialect { Sqlite, Postgres };

  // A bound value: a whole number or a text.
  struct Value {
    bool isText = false;
    int64_t number = 0;
    std::string text;
  };
  // The rows a statement returned, read by column and row.
  class Rows {
   public:
    size_t rowCount() const;
    bool IsNull(size_t col, size_t row) const;
    int64_t Int(size_t col, size_t row) const;
    std::string Text(size_t col, size_t row) const;

   private:
    friend class SqlStorage;
    struct Cell {
      bool isNull = false;
      bool isText = false;
      int64_t number = 0;
      std::string text;
    };
    std::shared_ptr<const std::vector<std::vector<Cell>>> sqlite_;  // rows of cells
    std::shared_ptr<pg_result> pg_;
  };

  // The schema version this build writes.
  static constexpr int kSchemaVersion = 8;

  ~SqlStorage() override;

  Dialect Kind() const { return dialect_; }

  // The schema version recorded in the file.
  int SchemaVersion();

  void InTransaction(const std::function<void()>& work) override;

  std::optional<AccountRecord> FindAccountByName(const std::string& name) override;
  std::optional<AccountRecord> FindAccount(uint32_t userNo) override;
  uint32_t InsertAccount(AccountRecord& account) override;
  void UpdateAccount(const AccountRecord& account) override;

  void PutSession(const SessionRecord& session) override;
  void RaiseSessionNewest(int64_t loginKey, int64_t msgNo) override;
  void DeleteSession(int64_t loginKey) override;
  std::vector<SessionRecord> LoadSessions() override;
  std::optional<SessionRecord> FindSession(int64_t loginKey) override;
  std::optional<SessionRecord> FindSessionAt(const std::string& host, uint16_t port) override;
  std::vector<SessionRecord> FindSessionsOf(uint32_t userNo, const std::string& host,
                                            uint16_t port) override;
  bool MarkExecuted(int64_t loginKey, int64_t msgNo) override;
  void TouchSession(const SessionRecord& session, int64_t pruneBelow) override;
  Admission AdmitRequest(const AdmitQuery& query) override;
  int DeleteIdleSessions(int64_t lastSeenBefore) override;

  void PutRegistrationKey(const RegistrationKeyRecord& key) override;
  std::optional<RegistrationKeyRecord> TakeRegistrationKey(int64_t key) override;

  std::optional<GroupRecord> FindGroup(uint32_t owner, int64_t groupKey) override;
  std::vector<GroupRecord> ListGroups(uint32_t owner, GroupListKind kind, int64_t cursor,
                                      int limit) override;
  void PutGroup(const GroupRecord& group) override;
  void DeleteGroup(uint32_t owner, int64_t groupKey) override;

  std::vector<StudentRecord> ListStudents(uint32_t owner, int64_t groupKey) override;
  std::optional<StudentRecord> FindStudent(uint32_t owner, int64_t groupKey,
                                           uint32_t studentNo) override;
  uint32_t PutStudent(StudentRecord& student) override;
  void DeleteStudent(uint32_t owner, int64_t groupKey, uint32_t studentNo) override;

  int64_t PutTest(TestRecord& test) override;
  std::optional<TestRecord> FindLatestTest(uint32_t owner, int64_t groupKey,
                                         uint32_t studentNo) override;
  std::vector<TestRecord> ListFinishedTests(uint32_t owner, int limit) override;
  int CountFinishedTests(uint32_t owner) override;
  std::vector<BoardRecord> ListBoards(uint32_t owner, int64_t groupKey,
                                      uint32_t studentNo) override;
  void PutBoard(const BoardRecord& board) override;
  StudentView ReadStudentView(uint32_t owner, int64_t groupKey, uint32_t studentNo) override;

  std::vector<NoticeRecord> ListNotices() override;
  void PutNotice(const NoticeRecord& notice) override;

  void AppendHistory(HistoryRecord& line) override;
  std::vector<HistoryRecord> ListHistory(uint32_t userNo, int limit) override;

  void AppendMail(MailRecord& mail) override;
  std::vector<MailRecord> ListMail() override;
  std::vector<MailRecord> ListDueMail(int64_t now, int limit) override;
  int CountWaitingMail() override;
  bool ClaimMail(int64_t id, int64_t seenNextAttempt, int64_t leaseUntil) override;
  void PostponeMail(int64_t id, int64_t nextAttempt) override;
  void FinishMail(int64_t id, MailState state, int64_t at) override;

  std::vector<LoginFailureRecord> FindLoginFailures(const std::vector<std::string>& subjects) override;
  int CountLoginFailure(const std::string& subject, int64_t now, int64_t forgetBefore) override;
  void RefuseLoginsUntil(const std::string& subject, int64_t until) override;
  void ForgetLoginFailures(const std::string& subject) override;
  int PruneLoginFailures(int64_t lastBefore, int keep) override;
  int CountRateEvents(const std::string& kind, const std::string& subject, int64_t since) override;
  int64_t OldestRateEvent(const std::string& kind, const std::string& subject, int64_t since) override;
  void RememberLoginSources(uint32_t userNo, const std::vector<std::string>& sources, int64_t now,
                            int keep) override;
  std::vector<std::string> FindLoginSources(uint32_t userNo, const std::vector<std::string>& sources) override;
  void AddRateEvent(const std::string& kind, const std::string& subject, int64_t at) override;
  int PruneRateEvents(int64_t before, int keep) override;

  std::string IntegrityCheck() override;

 protected:
  SqlStorage(Dialect dialect, std::unique_ptr<Poco::Data::Session> session);
  // Takes the opened SQLite connection.
  void Adopt(std::unique_ptr<Poco::Data::Session> session);
  // Opens the PostgreSQL connection; throws StorageError naming why it cannot.
  void Connect(const std::string& connection);
  // Brings the schema to kSchemaVersion; throws StorageError for a newer one.
  void Migrate();

 private:
  using Binds = std::vector<Value>;
  // Runs one statement with bound values (translated for the dialect); returns its rows.
  Rows Run(const std::string& sql, const Binds& binds);
  // The same, returning the number of rows the statement changed.
  size_t Change(const std::string& sql, const Binds& binds);
  // Deletes the table's rows whose time column is before `before`, then all but the `keep`
  // newest; the number deleted. Table and column are the code's own names.
  // Deletes the table's rows older than before, then those matching bounded (a condition)
  // beyond the keep most recent of them.
  int PruneByTime(const char* what, const std::string& table, const std::string& column, int64_t before, int keep,
                  const std::string& bounded);
  // Runs a statement without values (schema steps, transaction control).
  void Exec(const std::string& sql);
  void SetSchemaVersion(int version);
  // Runs an INSERT and returns the key it assigned in idColumn.
  int64_t InsertId(const std::string& sql, const Binds& binds, const char* idColumn);

  // SQLite: runs a statement compiled once per connection; changed, when given, receives the
  // number of rows it changed.
  Rows SqliteRun(const std::string& sql, const Binds& binds, size_t* changed);
  // PostgreSQL: a statement of this connection, prepared on its first use.
  struct Prepared {
    std::string name;
    std::string text;  // in PostgreSQL's words
    bool ready = false;
  };
  // PostgreSQL: a statement to send: prepared (statement set) with its values, or a text.
  struct PgStatement {
    Prepared* statement = nullptr;
    std::string text;  // in PostgreSQL's words
    std::vector<std::string> values;
  };
  // The statement of sql (prepared on this connection when first sent) with the values bound.
  PgStatement PgPrepared(const std::string& sql, const Binds& binds);
  // PostgreSQL: one result of libpq, or a StorageError with the server's message.
  std::shared_ptr<pg_result> PgRun(const std::string& sql, const Binds& binds);
  // Sends the held-back transaction control, then the statements, and returns their results
  // in order: one round trip. The first failure is thrown as a StorageError.
  std::vector<std::shared_ptr<pg_result>> PgSend(const std::vector<PgStatement>& statements);
  // PostgreSQL: the statements of a request's reads ahead, and what their results hold.
  std::vector<PgStatement> ReadAheadStatements(const ReadAhead& read);
  ReadAheadRows ReadAheadOf(const ReadAhead& read, const std::vector<std::shared_ptr<pg_result>>& results);
  // PostgreSQL: the four reads of ReadStudentView, and the view made of their results.
  std::vector<PgStatement> StudentViewStatements(uint32_t owner, int64_t groupKey, uint32_t studentNo);
  StudentView StudentViewOf(const std::vector<std::shared_ptr<pg_result>>& results);
  // Transaction control (begin, savepoints): on PostgreSQL held back and sent with the
  // next statement, since it answers nothing the server needs to wait for.
  void Control(const std::string& sql);
  // The connection's settings, after it was opened or reopened.
  void Configure();

  Dialect dialect_;
  std::unique_ptr<Poco::Data::Session> session_;  // SQLite
  std::unordered_map<std::string, sqlite3_stmt*> sqliteStatements_;
  // PostgreSQL, through libpq itself: one round trip per statement and exact 64-bit values.
  std::shared_ptr<pg_conn> pg_;
  std::unordered_map<std::string, Prepared> prepared_;  // by text and value types
  std::vector<std::string> pending_;                    // control not yet sent
  int transactionDepth_ = 0;
};

// The embedded backend: one SQLite file.
class SqliteStorage final : public SqlStorage {
 public:
  // Opens (creating when absent) the database file and migrates it to kSchemaVersion.
  // Throws StorageError when the folder is missing, the file is not a database, or it holds
  // a newer schema; the file is then left untouched. A write waits up to busyMillis for
  // another connection's write lock before it fails as a StorageConflict.
  explicit SqliteStorage(const std::string& path, int busyMillis = 5000);
};

// The shared backend: a PostgreSQL database named by a libpq connection text
// ("host=... port=... dbname=... user=..."). Several processes may open it at once; the
// first one migrates it while the others wait.
class PostgresStorage final : public SqlStorage {
 public:
  // Connects and migrates; throws StorageError when the server cannot be reached or the
  // database holds a newer schema.
  explicit PostgresStorage(const std::string& connection);
};

}  // namespace varnok::server
