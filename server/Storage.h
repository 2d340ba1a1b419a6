#pragma once
// The server's persistent data behind one interface: accounts, sessions, registration keys,
// groups, students, tests, boards, notices and the mail outbox. The embedded backend is
// SQLite (SqliteStorage); the shared one is PostgreSQL (PostgresStorage), through which
// several server processes serve one academy. Sessions live here too, so that every process
// sharing the database honours a login made on another and refuses a replay made to another.
//
// Every write returns only after it is durable. Calls on one object are made from one thread
// at a time; each server loop holds its own object.
#include <cstdint>
#include <climits>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::server {

// Raised when the backend cannot open, migrate, read or write; the message says why.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when the database gave the work up only because of a concurrent transaction: a
// deadlock or a serialization failure (PostgreSQL), a write lock still held by another
// connection when the wait ran out (SQLite). Nothing of the statement stayed; the same work
// run again in a new transaction may well succeed.
class StorageConflict : public StorageError {
 public:
  using StorageError::StorageError;
};

struct AccountRecord {
  uint32_t userNo = 0;
  std::string name;          // login name (unique)
  std::string passwordHash;  // PasswordHasher text; never the digest itself
  // The mailed password of a lost-password request (PasswordHasher text), empty when none:
  // it replaces passwordHash when first used, and until then the old password stays valid.
  std::string pendingPasswordHash;
  std::string email;
  std::string nickName;
  std::string country;
  std::string flagNation;
  std::string language;
  std::string deviceId;
  std::string pushRegId;
  std::string operatorName;
  int8_t storeType = 0;
  int32_t osVersion = 0;
  uint8_t configByte = 0;
  bool adminFlag = false;
  bool useStop = false;
  int8_t useStopFlag = 0;
  int8_t useStopReason = 0;
  int64_t useStopUntil = 0;
  uint16_t bpowerAStep = 0;
  int64_t bpowerTestId = 0;
  int64_t lastLoginMsgNo = 0;  // message number of the newest accepted login
  int64_t lastResetMsgNo = 0;  // message number of the newest executed lost-password request
  int64_t gold = 0;
  int64_t gem = 0;
  int64_t created = 0;
};

struct SessionRecord {
  int64_t loginKey = 0;
  uint32_t userNo = 0;
  std::string host;
  uint16_t port = 0;
  int64_t loginMsgNo = 0;
  int64_t created = 0;
  // The newest message number executed in the session (the login's own number to begin
  // with). Kept so that a restart does not reopen older numbers to a replay.
  int64_t newestMsgNo = 0;
  int64_t lastSeen = 0;    // server time of the session's last admitted request
  int64_t floorMsgNo = 0;  // numbers at or below it are refused (the login's number)
  int socketIndex = 3;     // the server socket the client last talked to
};

struct RegistrationKeyRecord {
  int64_t key = 0;
  std::string realName;
  int32_t birthDate = 0;
  std::string phone;
  int64_t created = 0;
};

struct GroupRecord {
  uint32_t owner = 0;
  int64_t groupKey = 0;
  int64_t value1 = 0, value2 = 0, value3 = 0;
  int8_t status = 0;
  int16_t testCount = 0;
  uint32_t value4 = 0;
  uint16_t value5 = 0;
  std::string name, managerName, address1, address2, extraText;
};

struct StudentRecord {
  uint32_t owner = 0;
  int64_t groupKey = 0;
  uint32_t studentNo = 0;
  int64_t value1 = 0;
  int32_t birthDate = 0;
  int16_t currentLevel = 0;
  int16_t tryLevel = 0;
  int16_t resultLevel = 0;
  int8_t testStatus = 0;  // 0 not started, 1 in progress, 2 finished
  int8_t value2 = 0;      // result of the finished test: 1 passed, 0 failed
  std::string name;
};

struct TestRecord {
  int64_t testId = 0;
  uint32_t owner = 0;
  int64_t groupKey = 0;
  uint32_t studentNo = 0;
  int16_t tryLevel = 0;
  int8_t state = 0;  // 1 running, 2 finished
  int8_t result = 0;
  int16_t resultLevel = 0;
  int64_t started = 0;
  int64_t finished = 0;
};

struct BoardRecord {
  uint32_t owner = 0;
  int64_t groupKey = 0;
  uint32_t studentNo = 0;
  int8_t boardNo = 0;
  int32_t studentWorth = 0;
  int32_t computerWorth = 0;
  int32_t studentMoves = 0;
  int8_t status = 0;  // 2 ended
  int16_t level = 0;
  uint8_t boardSize = 9;
  std::vector<uint8_t> moves;
};

struct NoticeRecord {
  int64_t noticeNo = 0;
  std::string text;
};

// One line of an account's history: what happened (registered, password changed ...) and when.
struct HistoryRecord {
  int64_t id = 0;
  uint32_t userNo = 0;
  std::string event;
  int64_t created = 0;
};

// Failed logins of one subject (an account or a client host) and the refusal they earned.
struct LoginFailureRecord {
  std::string subject;
  int failures = 0;
  int64_t refusedUntil = 0;  // logins are refused before this time
  int64_t lastFailure = 0;
};

// Where a queued mail stands. Waiting mails are sent (or written out) by the delivery worker;
// the others keep their line without their body, which holds a password.
enum class MailState : int { Waiting = 0, Sent = 1, Written = 2, GivenUp = 3 };

struct MailRecord {
  int64_t id = 0;
  std::string recipient;
  std::string subject;
  std::string body;
  int64_t created = 0;
  MailState state = MailState::Waiting;
  int attempts = 0;         // delivery attempts begun
  int64_t nextAttempt = 0;  // not tried before this time (also a claim's lease)
  int64_t finished = 0;     // when it was sent, written or given up
};

// What the test requests read of one student at once.
struct StudentView {
  std::optional<GroupRecord> group;      // the owner's group
  std::optional<StudentRecord> student;  // the student of that group
  std::optional<TestRecord> latestTest;  // its newest test, running or finished
  std::vector<BoardRecord> boards;       // that test's stored boards, by board number
};

// Which groups a list request wants.
enum class GroupListKind { Current, History };

// Reads a request makes right after its admission. They go with it (in the same round trip
// where the backend allows) and are kept only when it is admitted.
struct ReadAhead {
  enum class Kind { Student, GroupStudents, Groups };
  Kind kind = Kind::Student;
  uint32_t owner = 0;
  int64_t groupKey = 0;   // Student, GroupStudents
  uint32_t studentNo = 0;  // Student
  GroupListKind list = GroupListKind::Current;  // Groups: as ListGroups
  int64_t cursor = 0;
  int limit = 0;
};

// What they read.
struct ReadAheadRows {
  StudentView student;                  // Student: ReadStudentView
  std::optional<GroupRecord> group;     // GroupStudents: FindGroup
  std::vector<StudentRecord> students;  // GroupStudents: ListStudents
  std::vector<GroupRecord> groups;      // Groups: ListGroups
};

// The session a request names and the number it asks to run there.
struct AdmitQuery {
  int64_t loginKey = 0;  // 0: the most recently used session at host:port
  std::string host;
  uint16_t port = 0;
  int socketIndex = 0;
  int64_t msgNo = 0;
  int64_t now = 0;
  int64_t liveSince = INT64_MIN;  // a session last used before it has expired
  bool anyAccount = false;        // otherwise the session must be userNo's
  uint32_t userNo = 0;
  int64_t window = 0;  // numbers older than the session's newest by more are replays
  // When not negative: a number further ahead of the session's newest than the time since
  // the session's last use plus this is refused (requests that carry no key).
  int64_t aheadSlack = -1;
  std::optional<ReadAhead> readAhead;
};

// The session found, as it stood before the request, and whether its number was recorded.
struct Admission {
  std::optional<SessionRecord> session;
  bool executed = false;
  std::optional<ReadAheadRows> read;  // with readAhead, once executed
};


class Storage {
 public:
  virtual ~Storage() = default;

  // Runs work inside one transaction: every write in it lands, or none does (work throws).
  // Nested calls are all-or-nothing on their own; only the outermost one makes it durable.
  virtual void InTransaction(const std::function<void()>& work) = 0;

  // The account with this login name, or none.
  virtual std::optional<AccountRecord> FindAccountByName(const std::string& name) = 0;
  // The account with this user number, or none.
  virtual std::optional<AccountRecord> FindAccount(uint32_t userNo) = 0;
  // Inserts a new account; fills in and returns its user number.
  virtual uint32_t InsertAccount(AccountRecord& account) = 0;
  // Rewrites every field of the account with that user number.
  virtual void UpdateAccount(const AccountRecord& account) = 0;

  // Stores a session (one per login; the newest of an account replaces older ones).
  virtual void PutSession(const SessionRecord& session) = 0;
  // Raises the stored newest executed message number of the session to msgNo; a smaller
  // number, or an unknown key, changes nothing.
  virtual void RaiseSessionNewest(int64_t loginKey, int64_t msgNo) = 0;
  // Forgets the session with this login key.
  virtual void DeleteSession(int64_t loginKey) = 0;
  // Every stored session.
  virtual std::vector<SessionRecord> LoadSessions() = 0;
  // The session with this login key, or none.
  virtual std::optional<SessionRecord> FindSession(int64_t loginKey) = 0;
  // The most recently used session bound to this client address, or none.
  virtual std::optional<SessionRecord> FindSessionAt(const std::string& host, uint16_t port) = 0;
  // The sessions of the account, and those bound to the address.
  virtual std::vector<SessionRecord> FindSessionsOf(uint32_t userNo, const std::string& host,
                                                    uint16_t port) = 0;
  // Records msgNo as executed in the session; false when it was recorded before.
  virtual bool MarkExecuted(int64_t loginKey, int64_t msgNo) = 0;
  // After an admitted request: the session's address, socket and last use, its newest
  // number raised to newestMsgNo; with pruneBelow > 0 the executed numbers below it forgotten.
  virtual void TouchSession(const SessionRecord& session, int64_t pruneBelow) = 0;
  // Finds the request's session and, when it is live, is the account's, and the number lies
  // above its floor, within the window of its newest and was not executed before: records
  // the number as executed, moves the session to the address and socket, raises its last use
  // and newest number, and forgets the executed numbers a turn of the window left behind.
  virtual Admission AdmitRequest(const AdmitQuery& query) = 0;
  // Deletes the sessions last used before the time, with their executed numbers.
  virtual int DeleteIdleSessions(int64_t lastSeenBefore) = 0;

  // Stores a registration key handed out by the registration check.
  virtual void PutRegistrationKey(const RegistrationKeyRecord& key) = 0;
  // Removes and returns the key's record; none when it was never handed out or is used.
  virtual std::optional<RegistrationKeyRecord> TakeRegistrationKey(int64_t key) = 0;

  // The owner's group with this key, or none (another owner's group is never found).
  virtual std::optional<GroupRecord> FindGroup(uint32_t owner, int64_t groupKey) = 0;
  // Groups of one owner, newest key first, with key below cursor (cursor 0: from the newest).
  virtual std::vector<GroupRecord> ListGroups(uint32_t owner, GroupListKind kind,
                                              int64_t cursor, int limit) = 0;
  // Inserts or replaces the group of (owner, group key).
  virtual void PutGroup(const GroupRecord& group) = 0;
  // Deletes the group with its students, tests and boards.
  virtual void DeleteGroup(uint32_t owner, int64_t groupKey) = 0;

  // The students of the owner's group, by student number.
  virtual std::vector<StudentRecord> ListStudents(uint32_t owner, int64_t groupKey) = 0;
  // The student of the owner's group, or none.
  virtual std::optional<StudentRecord> FindStudent(uint32_t owner, int64_t groupKey,
                                                   uint32_t studentNo) = 0;
  // Inserts (studentNo 0: a new number is assigned and returned) or replaces a student.
  virtual uint32_t PutStudent(StudentRecord& student) = 0;
  // Deletes the student with its tests and boards.
  virtual void DeleteStudent(uint32_t owner, int64_t groupKey, uint32_t studentNo) = 0;

  // Inserts (testId 0: a new id is assigned and returned) or replaces a test by its id.
  virtual int64_t PutTest(TestRecord& test) = 0;
  // The newest test of a student, running or finished.
  virtual std::optional<TestRecord> FindLatestTest(uint32_t owner, int64_t groupKey,
                                                 uint32_t studentNo) = 0;
  // Finished tests of an owner, newest first.
  virtual std::vector<TestRecord> ListFinishedTests(uint32_t owner, int limit) = 0;
  // How many of the owner's tests are finished (all of them, not only the listed ones).
  virtual int CountFinishedTests(uint32_t owner) = 0;
  // The stored boards of a student's test, by board number.
  virtual std::vector<BoardRecord> ListBoards(uint32_t owner, int64_t groupKey,
                                              uint32_t studentNo) = 0;
  // Inserts or replaces the board of (owner, group, student, board number).
  virtual void PutBoard(const BoardRecord& board) = 0;
  // FindGroup, FindStudent, FindLatestTest and ListBoards of one student together (one round
  // trip where the backend allows).
  virtual StudentView ReadStudentView(uint32_t owner, int64_t groupKey, uint32_t studentNo) = 0;

  // Every notice, by notice number.
  virtual std::vector<NoticeRecord> ListNotices() = 0;
  // Inserts or replaces a notice.
  virtual void PutNotice(const NoticeRecord& notice) = 0;

  // Appends a line to the account's history; fills in its id.
  virtual void AppendHistory(HistoryRecord& line) = 0;
  // The account's history, newest first, at most limit lines.
  virtual std::vector<HistoryRecord> ListHistory(uint32_t userNo, int limit) = 0;

  // Queues a mail in the outbox (MailDelivery hands it on); fills in its id.
  virtual void AppendMail(MailRecord& mail) = 0;
  // Every queued mail, oldest first.
  virtual std::vector<MailRecord> ListMail() = 0;
  // Waiting mails due at now (nextAttempt at or before it), oldest first, at most limit.
  virtual std::vector<MailRecord> ListDueMail(int64_t now, int limit) = 0;
  // Waiting mails in all.
  virtual int CountWaitingMail() = 0;
  // Claims a due mail for one attempt: when it still waits with the nextAttempt read, moves
  // that to leaseUntil and counts the attempt. False when another worker claimed it first.
  virtual bool ClaimMail(int64_t id, int64_t seenNextAttempt, int64_t leaseUntil) = 0;
  // Sets a waiting mail's next attempt.
  virtual void PostponeMail(int64_t id, int64_t nextAttempt) = 0;
  // Ends a waiting mail as sent, written or given up at the time, and forgets its body.
  virtual void FinishMail(int64_t id, MailState state, int64_t at) = 0;

  // Login back-off, shared by every process on the database. A subject is an account or a
  // client host, named with its kind ("account:...", "host:...").
  // The stored failures of those of the subjects that have any.
  virtual std::vector<LoginFailureRecord> FindLoginFailures(const std::vector<std::string>& subjects) = 0;
  // Counts a failed login of the subject at now (a count last raised before forgetBefore
  // starts over) and returns its failures so far.
  virtual int CountLoginFailure(const std::string& subject, int64_t now, int64_t forgetBefore) = 0;
  // Refuses logins of the subject until the time; a longer refusal already stored stays.
  virtual void RefuseLoginsUntil(const std::string& subject, int64_t until) = 0;
  // Forgets the subject's failed logins.
  virtual void ForgetLoginFailures(const std::string& subject) = 0;
  // Forgets the subjects whose last failure was before the time, then all but at most the
  // keep most recent client hosts ("host:..."; anyone can make new ones, while the rows that
  // protect accounts are as many as the accounts); returns how many were forgotten.
  virtual int PruneLoginFailures(int64_t lastBefore, int keep) = 0;

  // Where each account logged in from: "host:..." and "device:..." sources, with the time of
  // the last login from each.
  // Records a login of the account from the sources at now, keeping the keep most recent.
  virtual void RememberLoginSources(uint32_t userNo, const std::vector<std::string>& sources,
                                    int64_t now, int keep) = 0;
  // Those of the sources the account has logged in from.
  virtual std::vector<std::string> FindLoginSources(uint32_t userNo,
                                                    const std::vector<std::string>& sources) = 0;

  // Rate limits, shared the same way: events of a kind (a lost-password mail, a device
  // registration ...) per subject (an account, an address).
  // The subject's events of the kind at or after since.
  virtual int CountRateEvents(const std::string& kind, const std::string& subject, int64_t since) = 0;
  // Records one event of the kind for the subject at the time.
  virtual void AddRateEvent(const std::string& kind, const std::string& subject, int64_t at) = 0;
  // The time of the subject's oldest event of the kind at or after since; 0 when none.
  virtual int64_t OldestRateEvent(const std::string& kind, const std::string& subject, int64_t since) = 0;
  // Forgets the events before the time, then all but at most the keep most recent ones of
  // the kinds counted per address (kind ending in "per address": anyone can make new
  // addresses, while the other kinds are bounded by their own limits); returns how many
  // were forgotten.
  virtual int PruneRateEvents(int64_t before, int keep) = 0;

  // Runs the backend's own consistency check; empty when sound, otherwise the findings.
  virtual std::string IntegrityCheck() = 0;
};

}  // namespace varnok::server
