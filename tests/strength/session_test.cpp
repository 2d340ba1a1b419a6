// The test session without its screen: the robot student plays a whole two-board test on it
// against GNU Go (level 1), the server's replies handed to it by a small scripted peer, in
// virtual time. Nothing of the scene graph is built.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "RobotStudent.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/gtp/GtpEngine.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "strength/TestSession.h"

using namespace varnok::platform;

namespace {

// What a person would have been shown.
class RecordingView : public TestSessionView {
 public:
  int ready = 0, ended = 0, boxes = 0, results = 0;
  std::vector<int> started;
  void ShowReady() override { ++ready; }
  void ShowEnd() override { ++ended; }
  void ShowBox(TestBox, const std::string&) override { ++boxes; }
  void BoardStarting(int index, bool) override { started.push_back(index); }
  void BoardResult(int, bool) override { ++results; }
};

struct Sent {
  int command;
  int64_t msgNo;
};

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    Deployment::Shared().Set("secret.digest", "t3st-s3cret-key");
    KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    AppIni* ini = AppIni::getInstance();
    ini->Language = "en";
    ini->SystemCodeByte1 = 2;
    BPowerStepInfo2Ptr step(new BPowerStepInfo2());
    step->AStep = 1;
    step->ScoreLimit = 1000;
    ini->StepTable = {step};
    GtpEngineSettings settings = GtpEngineSettings::Defaults();
    settings.command = {"/usr/games/gnugo", "--mode", "gtp", "--level", "1"};
    settings.moveSeconds = 0;
    settings.randomSeed = 1;
    engine = std::make_shared<GtpEngine>(settings);
    InstallAIEngine(engine);
    AppUserInfo::getInstance()->UserNo = 7;
    group = TestGroupInfo::create();
    group->Owner = 7;
    group->GroupKey = 7001;
    student = TestUserInfo::create();
    student->Owner = 7;
    student->GroupKey = 7001;
    student->StudentNo = 42;
    student->TryLevel = 1;
    student->Name = "Robot";
    TestSession::MyBPowerLine = 9;
    session = std::make_unique<TestSession>(AppUserInfo::getInstance(), group.get(), student.get(), &view);
    session->SetSender([this](JDMsgClass& m) {
      sent.push_back({m.Command, m.MsgNo});
      return m.MsgNo;
    });
  }
  void TearDown() override {
    session.reset();
    InstallAIEngine(nullptr);
    AppIni::resetInstance();
  }
  template <class Fill>
  void Deliver(uint16_t command, int64_t msgNo, Fill fill) {
    JDMsgPtr m(JDMsgClass::create());
    fill(*m);
    m->MakeHeader(command, msgNo, false);
    m->Position = JDMsgClass::HeaderSize;
    session->OnReply(*m, command, msgNo);
  }
  // The server's acknowledgement of every board sent as ended.
  void AcknowledgeEnds() {
    for (const auto& b : session->GetBoards()->Boards()) {
      if (b->sendState != TestPanInfo2::kSentEnded || acked.count(b->endSaveMsgNo)) continue;
      acked.insert(b->endSaveMsgNo);
      const uint8_t no = static_cast<uint8_t>(b->boardNo);
      Deliver(3603, b->endSaveMsgNo, [&](JDMsgClass& m) {
        m.push(uint32_t{7});
        m.push(int64_t{7001});
        m.push(uint32_t{42});
        m.push(no);
        m.push(b->level);
        m.push(int8_t{1});
        m.push(int8_t{1});
        m.push(int16_t{0});
        m.push(int64_t{0});
      });
    }
  }

  RecordingView view;
  std::shared_ptr<GtpEngine> engine;
  Poco::AutoPtr<TestGroupInfo> group;
  Poco::AutoPtr<TestUserInfo> student;
  std::unique_ptr<TestSession> session;
  std::vector<Sent> sent;
  std::set<int64_t> acked;
};

int Count(const std::vector<Sent>& sent, int command) {
  int n = 0;
  for (const auto& s : sent) n += s.command == command;
  return n;
}

}  // namespace

TEST_F(Session, TheRobotStudentPlaysAWholeTestOnTheSessionAlone) {
  session->ShowEmptyBoard();
  session->Open();
  session->Tick(0.2f);
  ASSERT_EQ(Count(sent, 3612), 1);
  Deliver(3613, sent.back().msgNo, [](JDMsgClass& m) {
    m.push(uint32_t{7});
    m.push(int64_t{7001});
    m.push(uint32_t{42});
    m.push(int16_t{0});
    m.push(int32_t{0});
    m.push(int32_t{0});
    m.push(int32_t{0});
  });
  ASSERT_EQ(Count(sent, 3610), 1);  // both boards prepared and sent
  Deliver(3611, sent.back().msgNo, [](JDMsgClass& m) {
    m.push(uint32_t{7});
    m.push(int32_t{2});
  });
  ASSERT_EQ(view.ready, 1);
  session->ReadyToPlay();

  robot::RobotStudent robot(session.get(), robot::MakeRandomMover(5));
  robot.SetStoneLimit(4);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (view.ended == 0 && view.boxes == 0 && std::chrono::steady_clock::now() < deadline) {
    session->Tick(1.f / 60);
    robot.Step();
    AcknowledgeEnds();
  }
  ASSERT_EQ(view.boxes, 0);
  ASSERT_EQ(view.ended, 1);
  EXPECT_EQ(view.started, (std::vector<int>{0, 1}));
  EXPECT_EQ(view.results, 2);
  EXPECT_GT(robot.Stones(), 0);
  for (const auto& b : session->GetBoards()->Boards()) {
    EXPECT_TRUE(b->Ended());
    EXPECT_EQ(b->sendState, TestPanInfo2::kAcknowledged);
    EXPECT_GT(b->studentMoves, 0);
    EXPECT_GT(b->moves.size(), 20u);
  }
  // Progress was saved after computer moves as well as at each board's end.
  EXPECT_GT(Count(sent, 3602), 2);
  EXPECT_TRUE(session->Settled());
}
