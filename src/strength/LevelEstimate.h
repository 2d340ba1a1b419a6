#pragma once
// How sure a board's or a test's strength is (grading/LevelBand.h), and whether the band it
// spans decides pass or fail against the target level. The grade itself is the grading rule's;
// this only adds what a trainer needs to read it.
#include <functional>
#include <vector>

#include "grading/LevelBand.h"
#include "settings/PowerTables.h"

namespace strength {

using StrengthEstimate = grading::StrengthEstimate;

// One board's estimate from the student's stage-weighted worths and the computer's worth sum.
StrengthEstimate EstimateStrength(const std::vector<int>& studentWorths, int computerWorthSum);

// A whole test's estimate: every board's student worths pooled, the computer sums added.
StrengthEstimate EstimateTestStrength(const std::vector<std::vector<int>>& studentWorthsByBoard,
                                      const std::vector<int>& computerWorthSums);

enum class TargetVerdict { Passed, Failed, CloseToTarget };

// The levels (AStep, greater = weaker) at both ends of the estimate's confidence band
// (grading::kBandConfidence); both the plain level when the error is unknown.
struct LevelRange {
  int strongest = 0;
  int weakest = 0;
};
LevelRange LevelsWithin(const StrengthEstimate& estimate, const std::function<int(int64_t)>& levelOfStrength);

// The level a finished test records, as the server decides it (grading::GradeTest): the level
// of its boards' pooled sums; 0 without boards or with an empty table.
int TestLevel(const std::vector<BPowerStepInfo2Ptr>& table, const std::vector<grading::BoardSums>& boards);

// Passed when even the weakest end reaches the try level, Failed when even the strongest end
// misses it, otherwise close to the target.
TargetVerdict JudgeAgainstTarget(int tryLevel, const LevelRange& range);

}  // namespace strength
