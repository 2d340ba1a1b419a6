// When the batch transaction cannot be made durable, every request of the batch is answered
// with a storage error (also on resend) and nothing of it is stored.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/core/Clock.h"
#include "server/CommandTable.h"
#include "server/SqliteStorage.h"
#include "server/UdpServer.h"
#include "tests/server/RawClient.h"
#include "tests/server/ServerTestKit.h"

using namespace varnok::server;
using namespace varnok::server::testkit;

namespace {

// Storage whose outermost transactions fail at the end, as a full disk would at commit.
class FailingCommit final : public Storage {
 public:
  // Only a reference is kept, so the wrapped storage must outlive this object; the tests declare
  // it first for that reason.
  explicit FailingCommit(Storage& inner) : s(inner) {}
  // With failing on, an outermost call runs the work in full and then throws inside the wrapped
  // transaction, so the wrapped storage rolls everything back. Nested calls, and all calls with
  // failing off, are passed on unchanged.
  void InTransaction(const std::function<void()>& work) override {
    // Nested transactions have to succeed: a request then finishes as usual, and the failure
    // strikes only when the transaction around it ends.
    if (depth_ > 0 || !failing) {
      // Raised before the work runs, so that transactions the work opens through this object are
      // recognised as nested.
      ++depth_;
      try {
        s.InTransaction(work);
      } catch (...) {
        // The depth must drop on this path as well; left at 1, it would make the next outermost
        // transaction look nested and let it commit.
        --depth_;
        throw;
      }
      --depth_;
      return;
    }
    ++depth_;
    try {
      s.InTransaction([&] {
        work();
        // Thrown after the work but still inside the wrapped transaction, which is what makes that
        // storage undo the writes. If the work throws first, its own exception takes this path
        // instead.
        throw StorageError("disk full");
      });
    } catch (...) {
      --depth_;
      // Rethrown so that the caller learns that nothing was kept.
      throw;
    }
  }
  // From here on each call goes straight to the wrapped storage. Writes made inside a failing
  // transaction are undone with it, but a write made outside any transaction is stored even while
  // failing is on.
  std::optional<AccountRecord> FindAccountByName(const std::string& n) override { return s.FindAccountByName(n); }
  std::optional<AccountRecord> FindAccount(uint32_t u) override { return s.FindAccount(u); }
  uint32_t InsertAccount(AccountRecord& a) override { return s.InsertAccount(a); }
  void UpdateAccount(const AccountRecord& a) override { s.UpdateAccount(a); }
  void PutSession(const SessionRecord& r) override { s.PutSession(r); }
  void RaiseSessionNewest(int64_t k, int64_t n) override { s.RaiseSessionNewest(k, n); }
  void DeleteSession(int64_t k) override { s.DeleteSession(k); }
  std::vector<SessionRecord> LoadSessions() override { return s.LoadSessions(); }
  std::optional<SessionRecord> FindSession(int64_t k) override { return s.FindSession(k); }
  std::optional<SessionRecord> FindSessionAt(const std::string& h, uint16_t p) override { return s.FindSessionAt(h, p); }
  std::vector<SessionRecord> FindSessionsOf(uint32_t u, const std::string& h, uint16_t p) override { return s.FindSessionsOf(u, h, p); }
  bool MarkExecuted(int64_t k, int64_t n) override { return s.MarkExecuted(k, n); }
  void TouchSession(const SessionRecord& r, int64_t p) override { s.TouchSession(r, p); }
  Admission AdmitRequest(const AdmitQuery& q) override { return s.AdmitRequest(q); }
  std::vector<LoginFailureRecord> FindLoginFailures(const std::vector<std::string>& v) override { return s.FindLoginFailures(v); }
  int CountLoginFailure(const std::string& k, int64_t n, int64_t f) override { return s.CountLoginFailure(k, n, f); }
  void RefuseLoginsUntil(const std::string& k, int64_t u) override { s.RefuseLoginsUntil(k, u); }
  void ForgetLoginFailures(const std::string& k) override { s.ForgetLoginFailures(k); }
  int PruneLoginFailures(int64_t b, int k) override { return s.PruneLoginFailures(b, k); }
  int CountRateEvents(const std::string& k, const std::string& j, int64_t t) override { return s.CountRateEvents(k, j, t); }
  void AddRateEvent(const std::string& k, const std::string& j, int64_t t) override { s.AddRateEvent(k, j, t); }
  int PruneRateEvents(int64_t b, int k) override { return s.PruneRateEvents(b, k); }
  int64_t OldestRateEvent(const std::string& k, const std::string& j, int64_t t) override { return s.OldestRateEvent(k, j, t); }
  void RememberLoginSources(uint32_t u, const std::vector<std::string>& v, int64_t n, int k) override {
    s.RememberLoginSources(u, v, n, k);
  }
  std::vector<std::string> FindLoginSources(uint32_t u, const std::vector<std::string>& v) override {
    return s.FindLoginSources(u, v);
  }
  int DeleteIdleSessions(int64_t t) override { return s.DeleteIdleSessions(t); }
  void PutRegistrationKey(const RegistrationKeyRecord& k) override { s.PutRegistrationKey(k); }
  std::optional<RegistrationKeyRecord> TakeRegistrationKey(int64_t k) override { return s.TakeRegistrationKey(k); }
  std::optional<GroupRecord> FindGroup(uint32_t o, int64_t g) override { return s.FindGroup(o, g); }
  std::vector<GroupRecord> ListGroups(uint32_t o, GroupListKind k, int64_t c, int l) override { return s.ListGroups(o, k, c, l); }
  void PutGroup(const GroupRecord& g) override { s.PutGroup(g); }
  void DeleteGroup(uint32_t o, int64_t g) override { s.DeleteGroup(o, g); }
  std::vector<StudentRecord> ListStudents(uint32_t o, int64_t g) override { return s.ListStudents(o, g); }
  std::optional<StudentRecord> FindStudent(uint32_t o, int64_t g, uint32_t n) override { return s.FindStudent(o, g, n); }
  uint32_t PutStudent(StudentRecord& r) override { return s.PutStudent(r); }
  void DeleteStudent(uint32_t o, int64_t g, uint32_t n) override { s.DeleteStudent(o, g, n); }
  int64_t PutTest(TestRecord& t) override { return s.PutTest(t); }
  std::optional<TestRecord> FindLatestTest(uint32_t o, int64_t g, uint32_t n) override { return s.FindLatestTest(o, g, n); }
  std::vector<TestRecord> ListFinishedTests(uint32_t o, int l) override { return s.ListFinishedTests(o, l); }
  int CountFinishedTests(uint32_t o) override { return s.CountFinishedTests(o); }
  std::vector<BoardRecord> ListBoards(uint32_t o, int64_t g, uint32_t n) override { return s.ListBoards(o, g, n); }
  void PutBoard(const BoardRecord& b) override { s.PutBoard(b); }
  StudentView ReadStudentView(uint32_t o, int64_t g, uint32_t n) override { return s.ReadStudentView(o, g, n); }
  std::vector<NoticeRecord> ListNotices() override { return s.ListNotices(); }
  void PutNotice(const NoticeRecord& n) override { s.PutNotice(n); }
  void AppendHistory(HistoryRecord& h) override { s.AppendHistory(h); }
  std::vector<HistoryRecord> ListHistory(uint32_t u, int l) override { return s.ListHistory(u, l); }
  void AppendMail(MailRecord& m) override { s.AppendMail(m); }
  std::vector<MailRecord> ListMail() override { return s.ListMail(); }
  std::vector<MailRecord> ListDueMail(int64_t t, int l) override { return s.ListDueMail(t, l); }
  int CountWaitingMail() override { return s.CountWaitingMail(); }
  bool ClaimMail(int64_t i, int64_t n, int64_t l) override { return s.ClaimMail(i, n, l); }
  void PostponeMail(int64_t i, int64_t n) override { s.PostponeMail(i, n); }
  void FinishMail(int64_t i, MailState m, int64_t t) override { s.FinishMail(i, m, t); }
  std::string IntegrityCheck() override { return s.IntegrityCheck(); }

  // Looked at when a transaction begins, not when it ends, so a change in the middle of one takes
  // effect with the next outermost transaction.
  bool failing = true;

 private:
  Storage& s;
  // How many transactions of this object are running, one inside the other; 0 means that the next
  // is outermost.
  int depth_ = 0;
};

TEST(BatchFailure, EveryRequestOfTheBatchHearsAStorageError) {
  UseTestSecret();
  TempDir dir;
  ServerConfig config = TestConfig(dir);
  auto owned = OpenStorage(config);
  SqlStorage& db = *owned;
  // The command table and the server both get this wrapper, so no part of them can commit around
  // it; db stays at hand for looking at the real contents.
  FailingCommit failing(db);
  PasswordHasher hasher(1000);
  CommandTable table(config, failing, hasher, [] { return varnok::platform::LocalWallMicros(); });
  UdpServer udp(config, table, varnok::platform::RealClock::Shared(), &failing);
  // The configuration asks for port 0, so the real port is known only after Bind, and MainPorts is
  // read after it.
  udp.Bind();
  std::atomic<bool> stop{false};
  // Run occupies its thread until stop is set, while the test acts as the client on this one.
  std::thread loop([&] { udp.Run(stop); });

  RawClient raw;
  uint16_t port = udp.MainPorts()[0];
  // Built once, outside the loop: both copies carry the same message number, which makes the
  // second a resend and not a new request.
  JDMsgPtr check = Req(3718).text("Kim").i32(900101).text("010").Make();
  for (int copy = 0; copy < 2; ++copy) {
    raw.SendMessage(*check, port);
    std::vector<uint8_t> bytes = raw.AwaitMessage(check->MsgNo);
    // No bytes means that no answer came in time; the server must answer a failed batch and not
    // stay silent.
    ASSERT_FALSE(bytes.empty());
    ByteBufferPtr b = ByteBuffer::copyOf(bytes.data(), static_cast<int32_t>(bytes.size()));
    JDMsgPtr reply(JDMsgClass::create(b.get(), ABSocketAddress("127.0.0.1", port)));
    reply->ParseHeader();
    ASSERT_EQ(reply->Command, kErrorReplyCommand);
    // The body of an error reply holds the refused command as 16 bits and then the error code as
    // 32, and the pops have to follow that order.
    EXPECT_EQ(reply->popu16(), 3718);
    EXPECT_EQ(reply->pop32(), kErrStorage);
  }
  // The flag has to be set before the join, which would otherwise wait forever for Run to return.
  stop = true;
  loop.join();
  EXPECT_EQ(db.IntegrityCheck(), "");
}

TEST(BatchFailure, NothingOfAFailedBatchIsStored) {
  UseTestSecret();
  TempDir dir;
  ServerConfig config = TestConfig(dir);
  auto owned = OpenStorage(config);
  SqlStorage& db = *owned;
  FailingCommit failing(db);
  // Commits work at first, because the save below needs a registration key and a login that were
  // really stored.
  failing.failing = false;
  PasswordHasher hasher(1000);
  CommandTable table(config, failing, hasher, [] { return varnok::platform::LocalWallMicros(); });
  UdpServer udp(config, table, varnok::platform::RealClock::Shared(), &failing);
  udp.Bind();
  std::atomic<bool> stop{false};
  std::thread loop([&] { udp.Run(stop); });
  RawClient raw;
  uint16_t port = udp.MainPorts()[0];
  // Sends one request, waits for the answer with the same message number and returns it with its
  // header parsed, so the caller's first pop reads the start of the body.
  auto ask = [&](JDMsgPtr m) {
    raw.SendMessage(*m, port);
    std::vector<uint8_t> bytes = raw.AwaitMessage(m->MsgNo);
    ByteBufferPtr b = ByteBuffer::copyOf(bytes.data(), static_cast<int32_t>(bytes.size()));
    JDMsgPtr reply(JDMsgClass::create(b.get(), ABSocketAddress("127.0.0.1", port)));
    reply->ParseHeader();
    return reply;
  };
  JDMsgPtr check = ask(Req(3718).text("Kim").i32(900101).text("010").Make());
  // The login request must carry the key from this reply, so the two requests cannot be swapped or
  // sent together.
  int64_t regKey = check->pop64();
  JDMsgPtr login = ask(Req(1298).i64(regKey).text("kim").text(Digest("secret1")).text("kr").text("")
                           .text("ko").text("k@example.org").i8(0).i32(1).i8(0).Make());
  // The session key and user number are popped from this reply, so any other reply would give
  // meaningless values to the save and to the final lookups.
  ASSERT_EQ(login->Command, 1341);
  int64_t key = login->pop64();
  uint32_t userNo = login->popu32();
  // Only what comes after this line fails to commit; the account and session from the login stay
  // stored, so the save is refused for the storage error and not for a missing session.
  failing.failing = true;
  // The group key 99 is used nowhere else in this test, so finding it later could only mean that
  // this save left something behind.
  JDMsgPtr save = ask(Req(3002).i64(key).u32(userNo).i64(99).i16(2).text("G").text("M").text("a")
                          .text("b").Make());
  ASSERT_EQ(save->Command, kErrorReplyCommand);
  // The server thread is stopped first, so nothing is still writing when the lookups below read
  // the database.
  stop = true;
  loop.join();
  // Asked of db itself: the error reply alone would not show that the group and its students were
  // rolled back.
  EXPECT_FALSE(db.FindGroup(userNo, 99));
  EXPECT_TRUE(db.ListStudents(userNo, 99).empty());
}

}  // namespace
