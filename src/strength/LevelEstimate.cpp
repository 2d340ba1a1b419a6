/*
 * Turns move worths and board sums into strengths, levels and a verdict, leaving the arithmetic to
 * the grading namespace. An estimate's error band becomes a pair of levels in LevelsWithin, and
 * JudgeAgainstTarget sets that pair against the level tried for.
 */
#include "strength/LevelEstimate.h"

#include <cmath>
#include <cstdint>

#include "strength/TestGrading.h"

namespace strength {

StrengthEstimate EstimateStrength(const std::vector<int>& studentWorths, int computerWorthSum) {
  return grading::EstimateFromMoves({std::vector<int32_t>(studentWorths.begin(), studentWorths.end())}, computerWorthSum);
}

StrengthEstimate EstimateTestStrength(const std::vector<std::vector<int>>& studentWorthsByBoard,
                                      const std::vector<int>& computerWorthSums) {
  std::vector<std::vector<int32_t>> lists;
  for (const auto& l : studentWorthsByBoard) lists.emplace_back(l.begin(), l.end());
  // 64 bits, so that adding up many boards cannot overflow an int.
  int64_t computer = 0;
  for (int c : computerWorthSums) computer += c;
  return grading::EstimateFromMoves(lists, computer);
}

LevelRange LevelsWithin(const StrengthEstimate& e, const std::function<int(int64_t)>& levelOf) {
  if (!e.errorKnown) {
    const int level = levelOf(e.strength);
    return {level, level};
  }
  // The ends are rounded outwards so that a range never looks narrower than it is.
  const double half = grading::BandHalfWidth(e.standardError);
  // More strength means a smaller level number, so the upper end gives the strongest level.
  // Strength 500 with half 20.5 is read at 521 and 479.
  const auto up = static_cast<int64_t>(std::ceil(static_cast<double>(e.strength) + half));
  const auto down = static_cast<int64_t>(std::floor(static_cast<double>(e.strength) - half));
  return {levelOf(up), levelOf(down)};
}

int TestLevel(const std::vector<BPowerStepInfo2Ptr>& table, const std::vector<grading::BoardSums>& boards) {
  return grading::GradeTest(GradingTable(table), boards, 0).level;
}

TargetVerdict JudgeAgainstTarget(int tryLevel, const LevelRange& range) {
  // For try level 5, the range 3 to 5 passes, 6 to 8 fails and 4 to 7 is close.
  if (tryLevel >= range.weakest) return TargetVerdict::Passed;
  if (tryLevel < range.strongest) return TargetVerdict::Failed;
  return TargetVerdict::CloseToTarget;
}

}  // namespace strength
