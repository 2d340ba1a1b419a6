/*
 * Turns worth sums into a strength per student move, and a strength into a level through the step
 * table. GradeTest pools the boards, looks up one level for the sum and compares it with the try
 * level; BoardLevel makes the same lookup for a single board. The functions share no state.
 */
#include "grading/Grading.h"

#include <algorithm>

namespace grading {

int64_t BoardStrength(const BoardSums& b) {
  if (b.studentMoves <= 0) return 0;
  return (b.studentWorth - b.computerWorth) / b.studentMoves;
}

int64_t PooledStrength(const std::vector<BoardSums>& boards) {
  BoardSums all;
  for (const auto& b : boards) {
    if (b.studentMoves <= 0) continue;
    all.studentWorth += b.studentWorth;
    all.computerWorth += b.computerWorth;
    all.studentMoves += b.studentMoves;
  }
  return BoardStrength(all);
}

int16_t WeakestLevel(const StepTable& table) {
  if (table.empty()) return kNoLevel;
  int greatest = 0;
  for (const auto& s : table) greatest = std::max<int>(greatest, s.aStep);
  return static_cast<int16_t>(greatest + 1);
}

// With limits -20, 0 and 15 for AStep 3, 2 and 1, strength 5 gives 1; 40 is above every limit and
// also gives 1; -25 meets AStep 3, the greatest, and becomes 4.
int16_t LevelOfStrength(const StepTable& table, int64_t strength) {
  if (table.empty()) return kNoLevel;
  const StepRow* found = nullptr;
  const StepRow* strongest = nullptr;
  for (const auto& s : table) {
    if (!found && s.scoreLimit > strength) found = &s;
    if (!strongest || s.scoreLimit > strongest->scoreLimit) strongest = &s;
  }
  const int level = found ? found->aStep : strongest->aStep;
  const int16_t weakest = WeakestLevel(table);
  return level == weakest - 1 ? weakest : static_cast<int16_t>(level);
}

int16_t BoardLevel(const StepTable& table, const BoardSums& board) {
  if (board.studentMoves <= 0) return WeakestLevel(table);
  return LevelOfStrength(table, BoardStrength(board));
}

TestGrade GradeTest(const StepTable& table, const std::vector<BoardSums>& boards, int16_t tryLevel) {
  TestGrade g;
  if (boards.empty() || table.empty()) return g;
  bool measured = false;
  // PooledStrength returns 0 both for an even result and for no moves, so the unmeasured case is
  // told apart here.
  for (const auto& b : boards) measured = measured || b.studentMoves > 0;
  g.level = measured ? LevelOfStrength(table, PooledStrength(boards)) : WeakestLevel(table);
  g.passed = Passed(tryLevel, g.level);
  return g;
}

int16_t MedianLevel(std::vector<int16_t> levels) {
  if (levels.empty()) return kNoLevel;
  std::sort(levels.begin(), levels.end());
  return levels[levels.size() / 2];
}

}  // namespace grading
