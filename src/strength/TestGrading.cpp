/*
 * Converts a board's worth sums into a level from the step table, and holds a board count to the
 * range 1 to 5.
 */
#include "strength/TestGrading.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "strength/GameScoring.h"

namespace strength {

int16_t BoardLevel(const std::vector<BPowerStepInfo2Ptr>& table, int32_t studentWorthSum,
                   int32_t computerWorthSum, int32_t studentMoves) {
  if (table.empty()) return 0;
  int greatest = 0;
  for (const auto& s : table) greatest = std::max<int>(greatest, s->AStep);
  // Stays in force when the student made no moves, which also avoids working out a strength from
  // zero moves.
  int level = greatest;
  if (studentMoves > 0) {
    const int strength = BoardStrength(studentWorthSum, computerWorthSum, studentMoves);
    const BPowerStepInfo2* found = nullptr;
    const BPowerStepInfo2* strongest = nullptr;
    for (const auto& s : table) {
      // The first match in table order wins and the limit must be strictly greater, so the order
      // of the table matters.
      if (!found && s->ScoreLimit > strength) found = s.get();
      if (!strongest || s->ScoreLimit > strongest->ScoreLimit) strongest = s.get();
    }
    // A strength that reaches every limit falls back to the entry with the highest one.
    level = found ? found->AStep : strongest->AStep;
  }
  // The greatest step is moved one past the table: with steps up to 30, a result of 30 becomes 31.
  if (level == greatest) level = greatest + 1;
  return static_cast<int16_t>(level);
}

int GameCountFromCode(int code) {
  const int held = std::clamp(code, 1, 5);
  if (held != code) VLOG("RivovAdureFieldLayer: board count %d held to %d", code, held);
  return held;
}

}  // namespace strength
