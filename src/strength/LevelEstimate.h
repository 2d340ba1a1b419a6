#pragma once
// How sure a board's strength is: the standard error of the student's mean worth per move,
// and whether the range it spans decides pass or fail against the target level. The grade
// itself is unchanged; this only adds what a trainer needs to read it.
#include <functional>
#include <vector>

namespace strength {

struct StrengthEstimate {
  int strength = 0;          // (student worth sum - computer worth sum) / student moves, as graded
  double standardError = 0;  // of the mean student worth (sample deviation / sqrt(moves))
  bool errorKnown = false;   // false with fewer than two student moves
  int moves = 0;
};

// One board's estimate from the student's stage-weighted worths and the computer's worth sum.
StrengthEstimate EstimateStrength(const std::vector<int>& studentWorths, int computerWorthSum);

// A whole test's estimate: every board's student worths pooled, the computer sums added.
StrengthEstimate EstimateTestStrength(const std::vector<std::vector<int>>& studentWorthsByBoard,
                                      const std::vector<int>& computerWorthSums);

enum class TargetVerdict { Passed, Failed, CloseToTarget };

// The levels (AStep, greater = weaker) at both ends of strength +- one standard error; both
// the plain level when the error is unknown.
struct LevelRange {
  int strongest = 0;
  int weakest = 0;
};
LevelRange LevelsWithin(const StrengthEstimate& estimate, const std::function<int(int)>& levelOfStrength);

// The level a finished test records, as the server decides it: the median of its boards'
// levels, the weaker (greater AStep) of the two middle ones for an even count; 0 without boards.
int TestLevel(std::vector<int> boardLevels);

// Passed when even the weakest end reaches the try level, Failed when even the strongest end
// misses it, otherwise close to the target.
TargetVerdict JudgeAgainstTarget(int tryLevel, const LevelRange& range);

}  // namespace strength
