#pragma once
// A group test run with no screen and no server, for the tools, benches and tests that drive
// a TestSession themselves: the app's settings and the logged-in user the session reads, a
// group with one student, a sender that keeps what would have left, and the server's replies
// written by the wire module's writers. Process-wide state (the app's settings, the key-value store) is set up by the
// constructor and reset by the destructor, so one of these lives at a time.
#include <Poco/AutoPtr.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "groups/TestGroupInfo.h"
#include "net/codec/JDMsgClass.h"
#include "settings/PowerTables.h"
#include "strength/BTestExchange.h"
#include "strength/TestSession.h"

namespace strength {

// The owner, group and student of every headless test.
constexpr uint32_t kHeadlessUser = 7;
constexpr int64_t kHeadlessGroup = 7001;
constexpr uint32_t kHeadlessStudent = 42;

struct HeadlessSetup {
  int boards = 1;  // boards per test (the system code byte 1)
  int size = 9;    // the size of a board the test prepares
  // The step table; empty: one row, step 1 for every strength up to 1000.
  std::vector<BPowerStepInfo2Ptr> steps;
  int16_t tryLevel = 1;
  std::string name = "Robot";
};

// The app's state a test reads: the settings (English, the board count, the step table), the
// digest's secret when none is set, an empty key-value store, the logged-in user, a group of
// that user and its student.
class HeadlessApp {
 public:
  explicit HeadlessApp(const HeadlessSetup& setup = {});
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;
  TestGroupInfo* Group() { return group_.get(); }
  TestUserInfo* Student() { return student_.get(); }
  BTestOwner Owner() const { return {kHeadlessUser, kHeadlessGroup, kHeadlessStudent}; }

 private:
  Poco::AutoPtr<TestGroupInfo> group_;
  Poco::AutoPtr<TestUserInfo> student_;
};

// The server's replies to the request numbered msgNo, headers made, ready to be read.
// 3613: no board stored and value A = value B, so the client prepares every board itself.
JDMsgPtr EmptyTestReply(int64_t msgNo, const BTestOwner& who);
// 3611: the boards sent with 3610 were stored.
JDMsgPtr BoardsStoredReply(int64_t msgNo, uint32_t userNo, int32_t boards);
// 3603: the save of that board was stored (test state 2: the whole test is over, with its
// result, result level and value 1).
JDMsgPtr BoardSavedReply(int64_t msgNo, const BTestOwner& who, uint8_t boardNo, int16_t level,
                         int8_t testState = 1, int8_t result = 1, int16_t resultLevel = 0, int64_t value1 = 0);

// A session of the headless app's student; every message it sends is kept, not sent.
class HeadlessSession {
 public:
  struct Sent {
    int command = 0;
    int64_t msgNo = 0;
  };
  explicit HeadlessSession(const HeadlessSetup& setup = {}, TestSessionView* view = nullptr);
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  TestSession& Session() { return *session_; }
  TestSession* operator->() { return session_.get(); }
  HeadlessApp& App() { return app_; }
  const std::vector<Sent>& Messages() const { return sent_; }
  // Messages sent with that command.
  int Count(int command) const;
  // The number of the last message sent with that command, or 0.
  int64_t LastNo(int command) const;
  // Hands a reply to the session as the transport would; true when the session took it.
  bool Deliver(JDMsgPtr reply);
  // Opens the test on an empty board and answers as a server that holds nothing for the
  // student: the list (3613) and the storing of the boards the session prepared (3611), so
  // that the session asks the student to start (ReadyToPlay may follow). False, with the
  // session left where it stopped, when it did not ask for the list or send its boards.
  bool OpenEmptyTest();
  // Acknowledges every board sent as ended and not yet acknowledged (3603).
  void AcknowledgeEnds();

 private:
  HeadlessApp app_;
  std::unique_ptr<TestSession> session_;
  std::vector<Sent> sent_;
  std::vector<int64_t> acknowledged_;
};

}  // namespace strength
