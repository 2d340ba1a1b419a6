/*
 * Runs a TestSession with no screen or server behind it. HeadlessApp must exist first, because the
 * session reads the settings, group and student it fills in. The session's sender then records
 * each message instead of sending it. OpenEmptyTest and AcknowledgeEnds play the server: they take
 * a message number from that record or from an ended board and deliver a reply carrying it.
 */
#include "strength/HeadlessSession.h"

#include <algorithm>

#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"

namespace strength {

HeadlessApp::HeadlessApp(const HeadlessSetup& setup) {
  auto& deployment = varnok::platform::Deployment::Shared();
  // Replies carry a digest; a process with no deployment settings signs with a key of its own.
  if (deployment.Text("secret.digest", "").empty()) deployment.Set("secret.digest", "headless-session-key");
  // The owner, group and student are the same in each run, so an ended board kept by an earlier
  // run would be found again under its old key; the store is emptied first.
  varnok::platform::KeyValueStore::Shared().Reset();
  AppIni::resetInstance();
  AppIni* ini = AppIni::getInstance();
  ini->Language = "en";
  ini->SystemCodeByte1 = static_cast<int8_t>(setup.boards);
  ini->StepTable = setup.steps.empty() ? std::vector<BPowerStepInfo2Ptr>{MakeStepRow(1, 1000, 0, 0)} : setup.steps;
  AppUserInfo::getInstance()->UserNo = kHeadlessUser;
  group_ = TestGroupInfo::create();
  group_->Owner = kHeadlessUser;
  group_->GroupKey = kHeadlessGroup;
  student_ = TestUserInfo::create();
  student_->Owner = kHeadlessUser;
  student_->GroupKey = kHeadlessGroup;
  student_->StudentNo = kHeadlessStudent;
  student_->TryLevel = setup.tryLevel;
  student_->Name = setup.name;
  // A static of TestSession, so the size applies to the whole process and not just to this object.
  TestSession::MyBPowerLine = setup.size;
}

HeadlessApp::~HeadlessApp() {
  AppIni::resetInstance();
  varnok::platform::KeyValueStore::Shared().Reset();
}

namespace {

// The reply a server gives, written by the wire module's writer of its body.
template <class Body>
JDMsgPtr Reply(const Body& body, int64_t msgNo) {
  JDMsgPtr m(JDMsgClass::create());
  body.Write(*m);
  // The command comes from the body's own type, so the header cannot name a different message than
  // the body holds.
  m->MakeHeader(Body::kCommand, msgNo, false);
  return m;
}

}  // namespace

JDMsgPtr EmptyTestReply(int64_t msgNo, const BTestOwner& who) {
  // Value A = value B and no records: the session draws every board itself.
  return Reply(BTestAllReply{who, 0, 0, 0, {}}, msgNo);
}

JDMsgPtr BoardsStoredReply(int64_t msgNo, uint32_t userNo, int32_t boards) {
  return Reply(BTestMultiAddReply{userNo, boards}, msgNo);
}

JDMsgPtr BoardSavedReply(int64_t msgNo, const BTestOwner& who, uint8_t boardNo, int16_t level, int8_t testState,
                         int8_t result, int16_t resultLevel, int64_t value1) {
  return Reply(BTestAddReply{who, boardNo, level, testState, result, resultLevel, value1}, msgNo);
}

HeadlessSession::HeadlessSession(const HeadlessSetup& setup, TestSessionView* view)
    : app_(setup),
      session_(std::make_unique<TestSession>(AppUserInfo::getInstance(), app_.Group(), app_.Student(), view)) {
  // Set in the constructor body because sent_ is declared after session_ and does not exist yet
  // while the session is built. The lambda keeps this, which is one reason the object must not be
  // copied.
  session_->SetSender([this](JDMsgClass& m) {
    sent_.push_back({m.Command, m.MsgNo});
    return m.MsgNo;
  });
}

// The session goes before the app's state it reads.
HeadlessSession::~HeadlessSession() { session_.reset(); }

int HeadlessSession::Count(int command) const {
  return static_cast<int>(std::count_if(sent_.begin(), sent_.end(), [&](const Sent& s) { return s.command == command; }));
}

// Searches from the newest entry, so a request sent as 5 and again as 8 is answered as 8.
int64_t HeadlessSession::LastNo(int command) const {
  for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) {
    if (it->command == command) return it->msgNo;
  }
  return 0;
}

bool HeadlessSession::Deliver(JDMsgPtr reply) {
  // The body is read from Position onwards, so it is set just past the header, wherever writing
  // the reply left it.
  reply->Position = JDMsgClass::HeaderSize;
  return session_->OnReply(*reply, reply->Command, reply->MsgNo);
}

// Each request must appear in the record before its reply is made up. The results of Deliver are
// not looked at: true means that both requests were sent.
bool HeadlessSession::OpenEmptyTest() {
  session_->ShowEmptyBoard();
  session_->Open();
  session_->Tick(0.2f);  // the list is asked for 0.1 s after the test is shown
  if (Count(varnok::net::Command::AllBoards) == 0) return false;
  Deliver(EmptyTestReply(LastNo(varnok::net::Command::AllBoards), app_.Owner()));
  if (Count(varnok::net::Command::AddBoards) == 0) return false;
  Deliver(BoardsStoredReply(LastNo(varnok::net::Command::AddBoards), kHeadlessUser, session_->GameCount()));
  return true;
}

void HeadlessSession::AcknowledgeEnds() {
  if (!session_->GetBoards()) return;
  for (const auto& b : session_->GetBoards()->Boards()) {
    if (b->sendState != TestPanInfo2::kSentEnded) continue;
    // Compared by message number, not by board, so a board whose save goes out again under a new
    // number is answered again.
    if (std::find(acknowledged_.begin(), acknowledged_.end(), b->endSaveMsgNo) != acknowledged_.end()) continue;
    acknowledged_.push_back(b->endSaveMsgNo);
    Deliver(BoardSavedReply(b->endSaveMsgNo, app_.Owner(), static_cast<uint8_t>(b->boardNo), b->level));
  }
}

}  // namespace strength
