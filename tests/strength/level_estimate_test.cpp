// The standard error of a board's strength and the "close to the target" rule.
#include <gtest/gtest.h>

#include "strength/LevelEstimate.h"

using namespace strength;

namespace {

// The shipped step table's shape: AStep 25 below -240 ... AStep 13 below 0, 20 worth a row;
// the first row whose limit is above the strength.
int LevelOf(int64_t strength) {
  for (int a = 25, limit = -240; a >= 2; --a, limit += 20)
    if (limit > strength) return a;
  return 1;
}

}  // namespace

TEST(LevelEstimate, HandComputedBoard) {
  // Worths -10 -20 0 -30: mean -15, squared deviations 25 + 25 + 225 + 225 = 500, sample
  // variance 500 / 3, deviation 12.910, standard error 12.910 / sqrt(4) = 6.455; the computer's
  // 20 moves the strength to (-60 - 20) / 4 = -20.
  const auto e = EstimateStrength({-10, -20, 0, -30}, 20);
  EXPECT_EQ(e.strength, -20);
  EXPECT_TRUE(e.errorKnown);
  EXPECT_NEAR(e.standardError, 6.4550, 1e-4);
  // The 80 % band, -20 +- 1.28 x 6.455 (x the error scale), spans AStep 13 to 14.
  const auto range = LevelsWithin(e, LevelOf);
  EXPECT_EQ(range.strongest, 13);
  EXPECT_EQ(range.weakest, 14);
}

TEST(LevelEstimate, TestPoolsEveryBoard) {
  const auto e = EstimateTestStrength({{-10, -20}, {0, -30}}, {5, 15});
  const auto one = EstimateStrength({-10, -20, 0, -30}, 20);
  EXPECT_EQ(e.strength, one.strength);
  EXPECT_DOUBLE_EQ(e.standardError, one.standardError);
  EXPECT_EQ(e.moves, 4);
}

TEST(LevelEstimate, TooFewMovesHaveNoError) {
  EXPECT_FALSE(EstimateStrength({}, 0).errorKnown);
  EXPECT_EQ(EstimateStrength({}, 30).strength, 0);  // no student move: strength 0, as graded
  const auto single = EstimateStrength({-50}, 10);
  EXPECT_FALSE(single.errorKnown);
  EXPECT_EQ(single.strength, -60);
  const auto range = LevelsWithin(single, LevelOf);
  EXPECT_EQ(range.strongest, range.weakest);
}

TEST(LevelEstimate, CloseToTheTargetOnlyWhenTheRangeStraddlesIt) {
  struct Case {
    std::vector<int> worths;
    int computer;
    int tryLevel;
    TargetVerdict verdict;
  } cases[] = {
      // -20 with an error of 6.5: the band spans AStep 13..14.
      {{-10, -20, 0, -30}, 20, 13, TargetVerdict::CloseToTarget},  // graded 13: a narrow pass
      {{-10, -20, 0, -30}, 20, 14, TargetVerdict::Passed},
      {{-10, -20, 0, -30}, 20, 12, TargetVerdict::Failed},
      // Equal worths: no spread, the plain grade decides (strength -20: AStep 13).
      {{-20, -20, -20}, 0, 13, TargetVerdict::Passed},
      {{-20, -20, -20}, 0, 12, TargetVerdict::Failed},
      // A wide spread (strength -90, AStep 17, error 116) straddles the rows around it.
      {{100, -300, 120, -280}, 0, 17, TargetVerdict::CloseToTarget},
      {{100, -300, 120, -280}, 0, 25, TargetVerdict::Passed},
      {{100, -300, 120, -280}, 0, 5, TargetVerdict::Failed},
  };
  for (const auto& c : cases) {
    const auto e = EstimateStrength(c.worths, c.computer);
    EXPECT_EQ(JudgeAgainstTarget(c.tryLevel, LevelsWithin(e, LevelOf)), c.verdict)
        << "strength " << e.strength << " +- " << e.standardError << " try " << c.tryLevel;
  }
}

// The test's level as the server records it: the level of the boards' pooled sums.
TEST(LevelEstimate, TheTestLevelIsThePooledLevel) {
  std::vector<BPowerStepInfo2Ptr> table;
  for (int a = 25, limit = -240; a >= 1; --a, limit += 20) table.push_back(MakeStepRow(a, a == 1 ? 1000000 : limit, 0, 1));
  // Boards of strength -10 (10 moves) and -100 (30 moves): pooled (-100 - 3000) / 40 = -77,
  // AStep 16 (limit -60); the median of their levels (13 and 17) would have been the weaker, 17.
  EXPECT_EQ(TestLevel(table, {{-100, 0, 10}, {-3000, 0, 30}}), 16);
  EXPECT_EQ(TestLevel(table, {}), 0);
  EXPECT_EQ(TestLevel({}, {{-100, 0, 10}}), 0);
}
