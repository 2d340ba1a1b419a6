#pragma once
// The embedded storage backend: one SQLite file through POCO Data, in WAL mode with
// synchronous FULL, the schema created and migrated on open, bound parameters only.
#include <memory>
#include <string>
#include "server/Storage.h"

namespace Poco::Data {
class Session;
}

namespace varnok::server {

class SqliteStorage final : public Storage {
 public:
  // The schema version this build writes.
  static constexpr int kSchemaVersion = 4;

  // Opens (creating when absent) the database file and migrates it to kSchemaVersion.
  // Throws StorageError when the folder is missing, the file is not a database, or it holds
  // a newer schema; the file is then left untouched.
  explicit SqliteStorage(const std::string& path);
  ~SqliteStorage() override;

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
  std::vector<BoardRecord> ListBoards(uint32_t owner, int64_t groupKey,
                                      uint32_t studentNo) override;
  void PutBoard(const BoardRecord& board) override;

  std::vector<NoticeRecord> ListNotices() override;
  void PutNotice(const NoticeRecord& notice) override;

  void AppendHistory(HistoryRecord& line) override;
  std::vector<HistoryRecord> ListHistory(uint32_t userNo, int limit) override;

  void AppendMail(MailRecord& mail) override;
  std::vector<MailRecord> ListMail() override;

  std::string IntegrityCheck() override;

 private:
  void Migrate();
  int64_t LastInsertId();

  std::unique_ptr<Poco::Data::Session> session_;
  int transactionDepth_ = 0;
};

}  // namespace varnok::server
