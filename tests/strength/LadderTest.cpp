#include <unistd.h>

#include <gtest/gtest.h>

#include "LadderGame.h"
#include "LadderStats.h"
#include "RobotStudent.h"
#include "platform/gtp/AIEngineService.h"
#include "strength/GameScoring.h"
#include "strength/TestGrading.h"

using namespace varnok::platform;

namespace {

ladder::BoardRecord Board(int rank, int board, int32_t student, int32_t computer, int moves) {
  ladder::BoardRecord b;
  b.student = rank ? "gnugo-" + std::to_string(rank) : "random";
  b.rank = rank;
  b.board = board;
  b.ok = true;
  b.studentMoves = moves;
  b.studentSums.assign(ladder::Candidates().size(), student);
  b.computerSums.assign(ladder::Candidates().size(), computer);
  return b;
}

}  // namespace

TEST(LadderStats, SpearmanRanksTiesByTheirMeanRank) {
  EXPECT_DOUBLE_EQ(ladder::Spearman({1, 2, 3, 4}, {10, 20, 30, 40}), 1.0);
  EXPECT_DOUBLE_EQ(ladder::Spearman({1, 2, 3, 4}, {4, 3, 2, 1}), -1.0);
  EXPECT_NEAR(ladder::Spearman({0, 0, 1, 1}, {1, 2, 3, 3}), 0.9428, 1e-4);
  EXPECT_EQ(ladder::Spearman({1, 1, 1}, {1, 2, 3}), 0.0);
}

// The fitted table puts every fitting test of the weakest student below its first limit, keeps
// the rows rising, and the held-out figures read the tests as a person would.
TEST(LadderStats, TheFittedTableOrdersATinyLadder) {
  std::vector<ladder::BoardRecord> boards;
  // Two boards per test, tests 0 and 2 fit, 1 and 3 held out; strengths -150, -40, -20.
  for (int b = 0; b < 8; ++b) {
    boards.push_back(Board(0, b, -1500 - 10 * b, 0, 10));
    boards.push_back(Board(1, b, -400 + b, 0, 10));
    boards.push_back(Board(2, b, -200 + b, 0, 10));
  }
  boards[3].ok = false;  // rank 0 board 1: test 0 of the random student is incomplete
  const auto tests = ladder::GroupTests(boards, 2, 0);
  EXPECT_EQ(tests.size(), 11u);
  for (const auto fit : {ladder::Fit::kNoise, ladder::Fit::kQuantile}) {
    const auto table = ladder::FitTable(tests, fit);
    ASSERT_EQ(table.size(), 25u);
    for (size_t i = 1; i < table.size(); ++i) EXPECT_GT(table[i]->ScoreLimit, table[i - 1]->ScoreLimit) << i;
    EXPECT_GT(table[0]->ScoreLimit, -150);
    EXPECT_LE(table[0]->ScoreLimit, -40);
    const auto f = ladder::Measure(boards, 2, 0, table, {-1, 0, 4});
    EXPECT_EQ(f.heldTests, 6);
    EXPECT_DOUBLE_EQ(f.rhoTests, 1.0);
    EXPECT_DOUBLE_EQ(f.weakestOnWeakestRow, 1.0);
    EXPECT_TRUE(f.medianMonotone);
    ASSERT_EQ(f.adjacentStronger.size(), 2u);
    EXPECT_DOUBLE_EQ(f.adjacentStronger[0], 1.0);
    EXPECT_DOUBLE_EQ(f.fourApartWithinOne, 0.0);
    EXPECT_DOUBLE_EQ(f.retestWithinOne, 1.0);
  }
  const auto table = ladder::FitTable(tests);
  const std::string text = ladder::TableSettings(table);
  EXPECT_EQ(text.rfind("codes.steps = \\\n  25:", 0), 0u) << text;
  EXPECT_NE(text.find("1:2147483647:7:0\n"), std::string::npos) << text;
}

// A tiny ladder played through the test's feed: a random mover and GNU Go level 0, one short
// board each on the same start; every candidate summed, the feed's own sums the engine's default worth.
TEST(Ladder, PlaysBoardsThroughTheFeedWithEveryCandidate) {
  const char* gnugo = "/usr/games/gnugo";
  if (access(gnugo, X_OK) != 0) GTEST_SKIP() << "GNU Go is not installed";
  std::vector<int> strengths[2];
  for (int board = 0; board < 1; ++board) {
    for (int rank = 0; rank < 2; ++rank) {
      GtpEngineSettings s = GtpEngineSettings::Defaults();
      s.command = {gnugo, "--mode", "gtp", "--level", "1", "--seed", std::to_string(board + 1)};
      s.worth = GtpWorth::kChoice;
      auto engine = std::make_shared<GtpEngine>(s);
      InstallAIEngine(engine);
      auto mover = rank == 0 ? robot::MakeRandomMover(7u + board)
                             : robot::MakeGtpMover({gnugo, "--mode", "gtp", "--level", "0", "--never-resign"});
      ladder::BoardSetup setup;
      setup.seed = static_cast<uint32_t>(board + 1);
      setup.maxMoves = 20;
      const auto r = ladder::PlayBoard(*engine, *mover, setup);
      InstallAIEngine(nullptr);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_GT(r.studentMoves, 0);
      EXPECT_EQ(r.studentSums.size(), ladder::Candidates().size());
      // The engine's default worth (bounded at 20) is the candidate the table is fitted to.
      EXPECT_EQ(r.studentSums[static_cast<size_t>(ladder::CandidateIndex("choice-b20"))], r.feedStudentSum);
      EXPECT_EQ(r.computerSums[0], 0);  // the computer's own moves are its choice
      const int change = ladder::CandidateIndex("change");
      EXPECT_NE(r.computerSums[static_cast<size_t>(change)], 0);
      strengths[rank].push_back(strength::BoardStrength(r.studentSums[static_cast<size_t>(change)],
                                                        r.computerSums[static_cast<size_t>(change)], r.studentMoves));
    }
  }
  EXPECT_EQ(strengths[0].size(), 1u);
  for (size_t board = 0; board < strengths[0].size(); ++board) EXPECT_GT(strengths[1][board], strengths[0][board]) << board;
}
