#include "strength/LevelEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace strength {
namespace {

StrengthEstimate FromSums(const std::vector<const std::vector<int>*>& worths, int64_t computerSum) {
  StrengthEstimate e;
  int64_t sum = 0;
  for (const auto* list : worths) {
    for (int w : *list) sum += w;
    e.moves += static_cast<int>(list->size());
  }
  if (e.moves == 0) return e;
  e.strength = static_cast<int>((sum - computerSum) / e.moves);
  if (e.moves < 2) return e;
  const double mean = static_cast<double>(sum) / e.moves;
  double squares = 0;
  for (const auto* list : worths)
    for (int w : *list) squares += (w - mean) * (w - mean);
  e.standardError = std::sqrt(squares / (e.moves - 1)) / std::sqrt(static_cast<double>(e.moves));
  e.errorKnown = true;
  return e;
}

}  // namespace

StrengthEstimate EstimateStrength(const std::vector<int>& studentWorths, int computerWorthSum) {
  return FromSums({&studentWorths}, computerWorthSum);
}

StrengthEstimate EstimateTestStrength(const std::vector<std::vector<int>>& studentWorthsByBoard,
                                      const std::vector<int>& computerWorthSums) {
  std::vector<const std::vector<int>*> lists;
  for (const auto& l : studentWorthsByBoard) lists.push_back(&l);
  int64_t computer = 0;
  for (int c : computerWorthSums) computer += c;
  return FromSums(lists, computer);
}

LevelRange LevelsWithin(const StrengthEstimate& e, const std::function<int(int)>& levelOf) {
  if (!e.errorKnown) {
    const int level = levelOf(e.strength);
    return {level, level};
  }
  // The ends are rounded outwards so that a range never looks narrower than it is.
  const int up = static_cast<int>(std::ceil(e.strength + e.standardError));
  const int down = static_cast<int>(std::floor(e.strength - e.standardError));
  return {levelOf(up), levelOf(down)};
}

int TestLevel(std::vector<int> levels) {
  if (levels.empty()) return 0;
  std::sort(levels.begin(), levels.end());
  return levels[levels.size() / 2];
}

TargetVerdict JudgeAgainstTarget(int tryLevel, const LevelRange& range) {
  if (tryLevel >= range.weakest) return TargetVerdict::Passed;
  if (tryLevel < range.strongest) return TargetVerdict::Failed;
  return TargetVerdict::CloseToTarget;
}

}  // namespace strength
