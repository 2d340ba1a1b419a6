/*
 * Adapts the client's step pointers and a board's three sums to the shared grading rule, and
 * bounds the configured board count.
 */
#include "strength/TestGrading.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace strength {

grading::StepTable GradingTable(const std::vector<BPowerStepInfo2Ptr>& table) {
  grading::StepTable rows;
  for (const auto& s : table) rows.push_back({s->AStep, s->ScoreLimit, s->BStep, s->StepSub});
  return rows;
}

int16_t BoardLevel(const std::vector<BPowerStepInfo2Ptr>& table, int32_t studentWorthSum,
                   int32_t computerWorthSum, int32_t studentMoves) {
  return grading::BoardLevel(GradingTable(table), {studentWorthSum, computerWorthSum, studentMoves});
}

int GameCountFromCode(int code) {
  // A code of 0 gives 1 board and 9 gives 5, so the count is never zero.
  const int held = std::clamp(code, 1, 5);
  if (held != code) VLOG("RivovAdureFieldLayer: board count %d held to %d", code, held);
  return held;
}

}  // namespace strength
