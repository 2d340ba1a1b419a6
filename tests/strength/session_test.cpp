// The test session without its screen: the robot student plays a whole two-board test on it
// against GNU Go (level 1), the server's replies handed to it by a small scripted peer, in
// virtual time. Nothing of the scene graph is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "RobotStudent.h"
#include "platform/gtp/GtpEngine.h"
#include "strength/GameScoring.h"
#include "strength/HeadlessSession.h"
#include "strength/PreparedPositions.h"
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

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    GtpEngineSettings settings = GtpEngineSettings::Defaults();
    settings.command = {"/usr/games/gnugo", "--mode", "gtp", "--level", "1"};
    settings.moveSeconds = 0;
    settings.randomSeed = 1;
    engine = std::make_shared<GtpEngine>(settings);
    InstallAIEngine(engine);
    strength::HeadlessSetup setup;
    setup.boards = 2;
    test = std::make_unique<strength::HeadlessSession>(setup, &view);
    session = &test->Session();
  }
  void TearDown() override {
    test.reset();
    InstallAIEngine(nullptr);
  }
  // Up to the first board open to the student (bounded); whether it opened.
  bool FirstBoardOpen() {
    if (!test->OpenEmptyTest() || view.ready != 1) return false;
    session->ReadyToPlay();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!session->StudentsTurn() && view.boxes == 0 && std::chrono::steady_clock::now() < deadline) {
      session->Tick(1.f / 60);
    }
    return session->StudentsTurn();
  }

  RecordingView view;
  std::shared_ptr<GtpEngine> engine;
  std::unique_ptr<strength::HeadlessSession> test;
  TestSession* session = nullptr;
};

// An engine that values every stone at once and always passes.
class PassingEngine : public AIEngineService {
 public:
  bool NewBoard(int) override { return true; }
  bool HandOver(const GoMove&) override { return true; }
  void StartValuation() override {}
  bool Busy() override { return false; }
  StoneValue LastValue() override { return {}; }
  bool Choose(int colour) override { return chosen_ = GoMove::Pass(colour), true; }
  GoMove Chosen() override { return chosen_; }
  bool PlayOwn(const GoMove&) override { return true; }

 private:
  GoMove chosen_;
};

// A free point for black on the record.
std::pair<int, int> FreePoint(const BKPanData& record) {
  const int n = record.Header()->panSize;
  for (int c = 1; c < n - 1; ++c)
    for (int r = 1; r < n - 1; ++r)
      if (!record.GetDolAlive(c, r) && const_cast<BKPanData&>(record).ChecktDol(c, r, 0) == 1) return {c, r};
  return {0, 0};
}

}  // namespace

// A board ends at a pass of the computer or the student when the computer passed before and
// played no stone since; from then until it is counted (1 s later) it stays closed: a student
// quick enough to play on used to place stones on the ended board, and each further pass of
// the computer put the count off again.
TEST(SessionEnd, AnEndedBoardStaysClosedUntilItIsCounted) {
  for (const bool studentPassesLast : {false, true}) {
    SCOPED_TRACE(studentPassesLast ? "stone, computer pass, student pass" : "stone, computer pass, stone, computer pass");
    InstallAIEngine(std::make_shared<PassingEngine>());
    strength::HeadlessSession test;
    TestSession& session = test.Session();
    ASSERT_TRUE(test.OpenEmptyTest());
    session.ReadyToPlay();
    const auto until = [&](auto pred) {
      for (int i = 0; i < 600 && !pred(); ++i) session.Tick(1.f / 60);
      return pred();
    };
    ASSERT_TRUE(until([&] { return session.StudentsTurn(); }));
    const size_t prepared = session.Record()->Moves().size();
    auto [c, r] = FreePoint(*session.Record());
    ASSERT_TRUE(session.PlayStone(c, r));
    ASSERT_TRUE(until([&] { return session.StudentsTurn(); }));  // the computer passed
    if (studentPassesLast) {
      ASSERT_TRUE(session.Pass());
    } else {
      std::tie(c, r) = FreePoint(*session.Record());
      ASSERT_TRUE(session.PlayStone(c, r));
    }
    // The computer's second pass, or the student's pass, ends the board.
    const size_t ended = prepared + (studentPassesLast ? 3 : 4);
    ASSERT_TRUE(until([&] { return session.Record()->Moves().size() == ended; }));
    for (int i = 0; i < 50; ++i) {  // most of the second before the count
      session.Tick(1.f / 60);
      ASSERT_TRUE(session.Surface()->Locked()) << i;
      ASSERT_FALSE(session.StudentsTurn()) << i;
      ASSERT_FALSE(session.Pass()) << i;
    }
    ASSERT_TRUE(until([&] { return !session.BoardInPlay(); }));
    EXPECT_EQ(session.Record()->Moves().size(), ended);
    InstallAIEngine(nullptr);
  }
}

TEST_F(Session, TheRobotStudentPlaysAWholeTestOnTheSessionAlone) {
  session->ShowEmptyBoard();
  session->Open();
  session->Tick(0.2f);
  ASSERT_EQ(test->Count(3612), 1);
  test->Deliver(strength::EmptyTestReply(test->LastNo(3612), test->App().Owner()));
  ASSERT_EQ(test->Count(3610), 1);  // both boards prepared and sent
  test->Deliver(strength::BoardsStoredReply(test->LastNo(3610), 7, 2));
  ASSERT_EQ(view.ready, 1);
  session->ReadyToPlay();

  robot::RobotStudent robot(session, robot::MakeRandomMover(5));
  robot.SetStoneLimit(4);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (view.ended == 0 && view.boxes == 0 && std::chrono::steady_clock::now() < deadline) {
    session->Tick(1.f / 60);
    robot.Step();
    test->AcknowledgeEnds();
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
  EXPECT_GT(test->Count(3602), 2);
  EXPECT_TRUE(session->Settled());
}

// A set prepare function gives every board the server holds nothing for its start: the
// board's stored moves, the record the student plays on and what the engine was handed.
TEST_F(Session, ASetPrepareFunctionGivesTheBoardsTheirStart) {
  const std::vector<std::array<int, 3>> stones{{2, 2, 0}, {6, 6, 1}, {2, 6, 0}, {6, 2, 1}};
  int prepared = 0;
  session->SetPrepare([&](TestPanInfo2& b) {
    ++prepared;
    for (const auto& [col, row, colour] : stones) strength::PushPreparedStone(b.moves, col, row, colour);
  });
  ASSERT_TRUE(FirstBoardOpen());
  EXPECT_EQ(prepared, 2);  // both boards, once each
  for (const auto& b : session->GetBoards()->Boards()) EXPECT_EQ(b->moves.size(), 2 * stones.size());
  const auto& moves = session->Record()->Moves();
  ASSERT_EQ(moves.size(), stones.size());
  for (size_t i = 0; i < stones.size(); ++i) {
    EXPECT_EQ(moves[i]->col, stones[i][0]) << i;
    EXPECT_EQ(moves[i]->row, stones[i][1]) << i;
    EXPECT_EQ(moves[i]->color, stones[i][2]) << i;
  }
  EXPECT_EQ(session->Score().studentMoves, 0);  // prepared stones are handed over, not measured
}

// The measured hook sees every move the session measures, both sides', in order; at a stone's
// call the engine still holds that stone's own measures (the ladder sums its worths from them).
TEST_F(Session, TheMeasuredHookSeesEveryMoveWithTheEnginesMeasuresOfIt) {
  struct Seen {
    MeasuredMove move;
    GtpStoneMeasures measures;
    bool busy = false;
  };
  std::vector<Seen> seen;
  session->SetMeasuredHook([&](const MeasuredMove& m) { seen.push_back({m, engine->LastMeasures(), engine->Busy()}); });
  ASSERT_TRUE(FirstBoardOpen());
  robot::RobotStudent robot(session, robot::MakeRandomMover(9));
  robot.SetStoneLimit(6);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((robot.Stones() < 6 || !session->Settled()) && view.boxes == 0 && std::chrono::steady_clock::now() < deadline) {
    session->Tick(1.f / 60);
    if (robot.Stones() < 6) robot.Step();
  }
  ASSERT_EQ(robot.Stones(), 6);
  ASSERT_TRUE(session->Settled());
  const auto& measured = session->Measured().at(session->Current()->boardNo);
  ASSERT_EQ(seen.size(), measured.size());
  int student = 0, computer = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    const MeasuredMove& m = seen[i].move;
    EXPECT_EQ(m.seq, measured[i].seq) << i;
    EXPECT_EQ(m.worth, measured[i].worth) << i;
    if (i > 0) EXPECT_GT(m.seq, seen[i - 1].move.seq) << i;
    if (!m.stone) continue;
    (m.colour == 1 ? student : computer) += 1;
    EXPECT_FALSE(seen[i].busy) << i;
    EXPECT_TRUE(seen[i].measures.choiceKnown) << i;
    EXPECT_EQ(seen[i].measures.score, m.score) << i;
    // The session's worth is the engine's choice worth, bounded at 20 and weighted by stage.
    const int bounded = std::clamp<int>(seen[i].measures.choiceWorth, -20, 20);
    EXPECT_EQ(m.worth, bounded * strength::StageWeight(m.seq)) << i;
  }
  EXPECT_EQ(student, 6);
  EXPECT_GE(computer, 5);  // the computer's stones are measured too
}
