// The grading rule the server and the client share: one table of cases, the band and its
// coverage on a small fixture.
#include <gtest/gtest.h>

#include <limits>

#include "grading/Grading.h"
#include "grading/LevelBand.h"

using namespace grading;

namespace {

// Three rows in table order: AStep 3 below -100, 2 below 0, 1 catches the rest; a strength below
// -100 grades as the weakest level, 4.
const StepTable kTable{{3, -100, 3, 1}, {2, 0, 2, 1}, {1, 100, 1, 0}};

}  // namespace

TEST(Grading, BoardLevelsByTheStepTable) {
  const struct Case {
    const char* what;
    StepTable table;
    BoardSums board;
    int16_t level;
  } cases[] = {
      {"below the first limit: weaker than the table", kTable, {-2000, 0, 10}, 4},
      {"exactly on a limit goes to the next row", kTable, {-1000, 0, 10}, 2},
      {"the computer's sum is taken off", kTable, {0, 600, 10}, 2},
      {"between limits", kTable, {500, 0, 10}, 1},
      {"above every limit: the strongest row", kTable, {5000, 0, 10}, 1},
      {"no student move: the weakest level", kTable, {0, -300, 0}, 4},
      {"negative move count read as none", kTable, {-10, 0, -3}, 4},
      {"empty table: no level", {}, {500, 0, 10}, kNoLevel},
      {"empty table without moves: no level", {}, {0, 0, 0}, kNoLevel},
      {"a one-row table: its only row is the first, so weaker than the table", {{7, 0, 1, 1}}, {50, 0, 1}, 8},
      {"sums beyond 32 bits", kTable, {int64_t{1} << 40, 0, int64_t{1} << 34}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(BoardLevel(c.table, c.board), c.level) << c.what;
  EXPECT_EQ(BoardStrength({-7, 0, 2}), -3);  // rounded towards zero
  EXPECT_EQ(BoardStrength({-300, -100, 0}), 0);
  EXPECT_EQ(WeakestLevel({}), kNoLevel);
}

TEST(Grading, TestsArePooledAndPassWhenTheTryLevelReachesThem) {
  const struct Case {
    const char* what;
    std::vector<BoardSums> boards;
    int16_t tryLevel;
    TestGrade grade;
  } cases[] = {
      // Two boards, -10 per move over 10 moves and -300 over 2: pooled (-100 - 600) / 12 = -58,
      // AStep 2; the median of their levels (2 and 4) would be the weaker, 4.
      {"even board count pooled", {{-100, 0, 10}, {-600, 0, 2}}, 2, {2, true}},
      {"even board count, try level stronger", {{-100, 0, 10}, {-600, 0, 2}}, 1, {2, false}},
      {"one board", {{500, 0, 10}}, 1, {1, true}},
      {"four boards", {{-50, 0, 1}, {-50, 0, 1}, {-250, 0, 1}, {-250, 0, 1}}, 3, {4, false}},
      {"a board without moves adds nothing", {{500, 0, 10}, {0, 900, 0}}, 1, {1, true}},
      {"no board measured a move: the weakest level", {{0, 0, 0}, {0, 5, 0}}, 4, {4, true}},
      {"no boards", {}, 4, {kNoLevel, false}},
  };
  for (const auto& c : cases) {
    const auto g = GradeTest(kTable, c.boards, c.tryLevel);
    EXPECT_EQ(g.level, c.grade.level) << c.what;
    EXPECT_EQ(g.passed, c.grade.passed) << c.what;
  }
  EXPECT_EQ(GradeTest({}, {{500, 0, 10}}, 30).level, kNoLevel);  // empty table
  EXPECT_FALSE(GradeTest({}, {{500, 0, 10}}, 30).passed);
  EXPECT_TRUE(Passed(2, 2));
  EXPECT_FALSE(Passed(2, 3));
}

TEST(Grading, MedianLevelTakesTheWeakerMiddleForEvenCounts) {
  const struct {
    std::vector<int16_t> levels;
    int16_t level;
  } cases[] = {{{}, kNoLevel}, {{7}, 7}, {{12, 17}, 17}, {{17, 12}, 17}, {{5, 3, 9}, 5}, {{1, 2, 3, 4}, 3}};
  for (const auto& c : cases) EXPECT_EQ(MedianLevel(c.levels), c.level) << ::testing::PrintToString(c.levels);
}

TEST(LevelBand, TheBandClaimsItsConfidence) {
  EXPECT_NEAR(NormalQuantile(0.80), 1.2816, 1e-4);
  EXPECT_NEAR(NormalQuantile(0.95), 1.9600, 1e-4);
  // Worths -10 -20 0 -30 and the computer's 20: strength -20, error 6.455 (hand-computed).
  const auto e = EstimateFromMoves({{-10, -20}, {0, -30}}, 20);
  EXPECT_EQ(e.strength, -20);
  EXPECT_NEAR(e.standardError, 6.4550, 1e-4);
  EXPECT_EQ(e.moves, 4);
  // A narrow band inside one row, a wide one across all of them.
  EXPECT_EQ(BandOfEstimate(kTable, {-50, 1, true, 40}).Rows(), 1);
  const auto wide = BandOfEstimate(kTable, {-50, 500, true, 40});
  EXPECT_EQ(wide.strongest, 1);
  EXPECT_EQ(wide.weakest, 4);
  // Without an error: the plain level; without moves: the weakest.
  EXPECT_EQ(BandOfEstimate(kTable, {-50, 0, false, 1}).Rows(), 1);
  EXPECT_EQ(BandOfEstimate(kTable, {0, 0, false, 0}).strongest, 4);
}

TEST(LevelBand, CoverageCountsTheBandsThatHoldTheLongRunLevel) {
  // Five held-out tests of a fixture: four bands hold the student's long-run level.
  const std::vector<std::pair<LevelBand, int16_t>> fixture{
      {{2, 4}, 3}, {{3, 3}, 3}, {{1, 2}, 3}, {{3, 5}, 5}, {{2, 3}, 2}};
  EXPECT_DOUBLE_EQ(Coverage(fixture), 0.8);
  EXPECT_DOUBLE_EQ(Coverage({}), 0);
}

TEST(LevelBand, ARecordedLevelGetsTheTypicalBandOfItsTest) {
  // Where no typical error was measured the band is the level itself.
  EXPECT_EQ(BandOfLevel(kTable, 2, 19, 3).Rows(), 1);
  const auto b = BandOfLevel(kTable, 2, 9, 3);
  EXPECT_TRUE(b.Holds(2));
  EXPECT_LE(b.strongest, 2);
  EXPECT_GE(b.weakest, 2);
  EXPECT_EQ(BandOfLevel({}, 2, 9, 3).Rows(), 1);
}
