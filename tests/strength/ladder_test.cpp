#include <unistd.h>

#include <gtest/gtest.h>

#include "LadderBand.h"
#include "LadderGame.h"
#include "LadderStats.h"
#include "RobotStudent.h"
#include "platform/gtp/AIEngineService.h"
#include "strength/GameScoring.h"
#include "strength/TestGrading.h"
#include "tests/support/Installed.h"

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

// A test is graded by the median of its board levels, as the server graded it before (the weaker of
// the two middle ones for an even count), or by its boards' pooled sums.
TEST(LadderStats, ATestIsGradedByItsMedianBoardLevelOrItsPooledSums) {
  const auto table = ladder::DefaultTable();  // limits -240, -220, ... by 20 from AStep 25
  struct Case {
    std::vector<int32_t> strengths;  // per board, 10 student moves each
    int median, pooled;
  } cases[] = {
      // One blunder board pulls the pooled strength down, not the median board.
      {{-500, -10, -10}, 13, 21},
      {{-10, -30, -50}, 14, 14},
      // Even count: the weaker middle board decides.
      {{-10, -30, -50, -70}, 15, 14},
      {{-100}, 17, 17},
  };
  for (const auto& c : cases) {
    ladder::TestRecord t;
    for (const int32_t s : c.strengths) {
      t.boards.push_back({s * 10, 0, 10});
      t.studentSum += s * 10;
      t.studentMoves += 10;
    }
    EXPECT_EQ(ladder::TestLevel(t, table, ladder::Grading::kMedianBoard), c.median) << c.strengths[0];
    EXPECT_EQ(ladder::TestLevel(t, table, ladder::Grading::kPooled), c.pooled) << c.strengths[0];
    // The median grading's strength lies on the median board's row.
    EXPECT_EQ(strength::BoardLevel(table, ladder::TestStrength(t, ladder::Grading::kMedianBoard), 0, 1), c.median);
  }
}

// Swapping the folds holds out the tests that were fitted and fits the ones held out.
TEST(LadderStats, SwappedFoldsTradeTheFittingAndTheHeldOutTests) {
  std::vector<ladder::BoardRecord> boards;
  for (int b = 0; b < 8; ++b) boards.push_back(Board(1, b, -100 * b, 0, 10));
  const auto swapped = ladder::SwapFolds(boards, 2);
  ASSERT_EQ(swapped.size(), boards.size());
  for (size_t i = 0; i < boards.size(); ++i) {
    EXPECT_NE(ladder::Fitting(ladder::TestOf(swapped[i].board, 2)), ladder::Fitting(ladder::TestOf(boards[i].board, 2)));
    EXPECT_EQ(swapped[i].studentSums, boards[i].studentSums);
  }
}

// A tiny ladder played on the test's session: a random mover and GNU Go level 0, one short
// board each on the same start; every candidate summed, the session's own sums the engine's
// default worth.
TEST(Ladder, PlaysBoardsOnTheTestSessionWithEveryCandidate) {
  const char* gnugo = "/usr/games/gnugo";
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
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
      EXPECT_EQ(r.studentStones + r.studentPasses, r.studentMoves);  // every student move was measured
      EXPECT_EQ(r.moves, setup.maxMoves);
      EXPECT_EQ(r.studentSums.size(), ladder::Candidates().size());
      // The engine's default worth (bounded at 20) is the candidate the table is fitted to.
      EXPECT_EQ(r.studentSums[static_cast<size_t>(ladder::CandidateIndex("choice-b20"))], r.feedStudentSum);
      EXPECT_EQ(r.computerSums[0], 0);  // the computer's own moves are its choice
      // The per-move detail sums to the same as the feed, for the bounded and unbounded worths.
      ladder::BoardRecord kept;
      for (const auto& m : r.studentDetail) kept.detail.push_back({m.seq, m.pass, m.worth});
      EXPECT_EQ(static_cast<int>(kept.detail.size()), r.studentMoves);
      for (const char* name : {"choice", "choice-b20"}) {
        const auto c = static_cast<size_t>(ladder::CandidateIndex(name));
        int64_t sum = 0;
        for (int32_t w : ladder::MoveWorths(kept, ladder::Candidates()[c].bound)) sum += w;
        EXPECT_EQ(sum, r.studentSums[c]) << name;
      }
      const int change = ladder::CandidateIndex("change");
      EXPECT_NE(r.computerSums[static_cast<size_t>(change)], 0);
      strengths[rank].push_back(strength::BoardStrength(r.studentSums[static_cast<size_t>(change)],
                                                        r.computerSums[static_cast<size_t>(change)], r.studentMoves));
    }
  }
  EXPECT_EQ(strengths[0].size(), 1u);
  for (size_t board = 0; board < strengths[0].size(); ++board) EXPECT_GT(strengths[1][board], strengths[0][board]) << board;
}

// The separate evaluator measures the finished board again through a feed of its own. Given the
// opponent's own settings (seeded before every move it generates, so that its values depend
// on the position alone) it must value every stone as the opponent did: the student's stones
// the same, the computer's stones its own choice.
TEST(Ladder, ASeparateEvaluatorWithTheOpponentsSettingsMeasuresAsTheOpponent) {
  const char* gnugo = "/usr/games/gnugo";
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  GtpEngineSettings s = GtpEngineSettings::Defaults();
  s.command = {gnugo, "--mode", "gtp", "--level", "1", "--seed", "3"};
  s.randomSeed = 11;
  auto engine = std::make_shared<GtpEngine>(s);
  InstallAIEngine(engine);
  auto mover = robot::MakeRandomMover(5u);
  ladder::BoardSetup setup;
  setup.seed = 3;
  setup.maxMoves = 16;
  const auto r = ladder::PlayBoard(*engine, *mover, setup, std::make_shared<GtpEngine>(s));
  InstallAIEngine(nullptr);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_TRUE(r.evaluated);
  EXPECT_GE(r.played.size(), static_cast<size_t>(r.moves));  // every move after the prepared stones
  EXPECT_LE(r.played.size(), static_cast<size_t>(r.moves + 1));
  const auto& cands = ladder::Candidates();
  for (const auto& [own, separate] : {std::pair{"choice", "eval"}, {"choice-b20", "eval-b20"}}) {
    const auto o = static_cast<size_t>(ladder::CandidateIndex(own));
    const auto e = static_cast<size_t>(ladder::CandidateIndex(separate));
    ASSERT_TRUE(cands[e].separate && !cands[o].separate);
    EXPECT_EQ(r.studentSums[e], r.studentSums[o]) << separate;
    EXPECT_NE(r.studentSums[e], 0) << separate;  // random stones fall short of the choice
    EXPECT_EQ(r.computerSums[e], 0) << separate;
  }
}

TEST(LadderStudents, NamesAndOptionWordsReadBack) {
  const struct {
    const char* word;
    bool ok;
    int level;
    double p;
    const char* name;
  } cases[] = {
      {"random", true, 10, 1, "random"},       {"10", true, 10, 0, "gnugo-10"},
      {"10:0.2", true, 10, 0.2, "gnugo-10-p0.2"}, {"gnugo-4-p0.35", true, 4, 0.35, "gnugo-4-p0.35"},
      {"gnugo-6", true, 6, 0, "gnugo-6"},      {"11", false, 0, 0, ""},
      {"10:1.5", false, 0, 0, ""},             {"10:", false, 0, 0, ""},
      {"x", false, 0, 0, ""},                  {"", false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    const auto s = ladder::ParseStudent(c.word);
    ASSERT_EQ(s.has_value(), c.ok) << c.word;
    if (!s) continue;
    EXPECT_EQ(s->level, c.level) << c.word;
    EXPECT_DOUBLE_EQ(s->p, c.p) << c.word;
    EXPECT_EQ(s->Name(), c.name) << c.word;
    EXPECT_EQ(ladder::ParseStudent(s->Name())->Name(), s->Name());
  }
}

TEST(LadderStats, TheMoveDetailReadsBackAndRefusesGarbage) {
  const std::vector<ladder::BoardRecord::Move> moves{{10, false, -105}, {12, false, 0}, {84, true, -40}};
  std::vector<ladder::BoardRecord::Move> back;
  ASSERT_TRUE(ladder::ParseDetail(ladder::DetailText(moves), back));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2].seq, 84);
  EXPECT_TRUE(back[2].pass);
  EXPECT_EQ(back[0].worth, -105);
  EXPECT_EQ(ladder::DetailText({}), "-");
  EXPECT_TRUE(ladder::ParseDetail("-", back) && back.empty());
  for (const char* bad : {"10", "10:", "a:3", "10:3x", "10:P", ":4"}) EXPECT_FALSE(ladder::ParseDetail(bad, back)) << bad;
}

// Three students: the weakest wins 10 of 40 against the middle one, the middle one 10 of 40
// against the strongest; with half a win given to each side, each gap is
// 400 log10(30.5 / 10.5) = 185 Elo, and the fit puts them on one line.
TEST(LadderStats, TheSpacingFitPutsThePairsOnOneEloScale) {
  std::vector<ladder::MatchRecord> games;
  for (int pair = 0; pair < 2; ++pair) {
    for (int g = 0; g < 40; ++g) {
      ladder::MatchRecord m;
      m.weakRank = pair;
      m.strongRank = pair + 1;
      m.ok = true;
      m.weakWon = g < 10;
      games.push_back(m);
    }
  }
  const auto s = ladder::FitElo(games, 3);
  ASSERT_EQ(s.elo.size(), 3u);
  EXPECT_DOUBLE_EQ(s.elo[0], 0);
  EXPECT_NEAR(s.elo[1], 185.3, 0.5);
  EXPECT_NEAR(s.elo[2], 370.6, 1.0);
  ASSERT_EQ(s.pairs.size(), 2u);
  EXPECT_EQ(s.pairs[0].games, 40);
  EXPECT_EQ(s.pairs[0].strongWins, 30);
  EXPECT_NEAR(s.pairs[0].elo, 185.3, 0.5);
  EXPECT_GT(s.pairs[0].se, 50);
}

// A spacing game between two students from a prepared start ends and is counted.
TEST(Ladder, TwoStudentsPlayASpacingGame) {
  const char* gnugo = "/usr/games/gnugo";
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  ladder::Student black(*ladder::ParseStudent("1:0.5"), gnugo, 3, 20000000);
  ladder::Student white(*ladder::ParseStudent("random"), gnugo, 4, 20000000);
  ladder::BoardSetup setup;
  setup.seed = 3;
  setup.maxMoves = 12;
  const auto r = ladder::PlayMatch(black, white, setup);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.moves, 12);
  EXPECT_NE(r.marginHalfPoints % 2, 0);  // half a point for white: never a draw
  EXPECT_GT(black.RandomMoves(), 0);
  EXPECT_EQ(white.RandomMoves(), 6);
}

// A board ends by the test's own rule: at a pass of either side when the computer passed before
// and has played no stone since. A random student plays on after GNU Go's first pass; the
// computer's next pass ends the board there.
TEST(Ladder, ABoardEndsByTheTestsRule) {
  const char* gnugo = "/usr/games/gnugo";
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  GtpEngineSettings s = GtpEngineSettings::Defaults();
  s.command = {gnugo, "--mode", "gtp", "--level", "1", "--seed", "1"};
  s.chooseAside = false;  // as the ladder plays
  auto engine = std::make_shared<GtpEngine>(s);
  InstallAIEngine(engine);
  auto mover = robot::MakeRandomMover(5001u);
  ladder::BoardSetup setup;
  setup.seed = 1;
  const auto r = ladder::PlayBoard(*engine, *mover, setup);
  InstallAIEngine(nullptr);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_GE(r.played.size(), 3u);
  bool passed = false;  // a pass since the computer's last stone
  size_t end = 0;
  for (size_t i = 0; i < r.played.size() && !end; ++i) {
    const auto& m = r.played[i];
    if (m.pass && passed) end = i + 1;
    if (m.pass) passed = true;
    if (!m.pass && m.colour == 1) passed = false;
  }
  EXPECT_EQ(end, r.played.size());  // nothing was played after the end
  const auto& last = r.played.back();
  const auto& before = r.played[r.played.size() - 2];
  // This board ends on "computer pass, student stone, computer pass".
  EXPECT_TRUE(last.pass && last.colour == 1);
  EXPECT_TRUE(!before.pass && before.colour == 0);
  EXPECT_TRUE(r.played[r.played.size() - 3].pass);
  EXPECT_EQ(r.moves, static_cast<int>(r.played.size()) - 1);  // the ending pass is not counted
  EXPECT_EQ(r.studentStones + r.studentPasses, r.studentMoves);
}
