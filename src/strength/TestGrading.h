#pragma once
// A finished board's level and pass mark, from its sums and the client's step table, by the
// grading rule the server shares (grading/Grading.h).
#include <cstdint>
#include <vector>

#include "grading/Grading.h"
#include "settings/PowerTables.h"

namespace strength {

// The client's step table in the grading rule's rows, in table order.
grading::StepTable GradingTable(const std::vector<BPowerStepInfo2Ptr>& table);

// The level (AStep) of a board by grading::BoardLevel; kNoLevel (0) for an empty table.
int16_t BoardLevel(const std::vector<BPowerStepInfo2Ptr>& table, int32_t studentWorthSum,
                   int32_t computerWorthSum, int32_t studentMoves);

// Passed when the try level is at or above (weaker or equal AStep) the board's level.
inline bool BoardPassed(int16_t tryLevel, int16_t level) { return grading::Passed(tryLevel, level); }

// The number of boards a test has, from the system code byte: 1 to 5 (there are five board
// indicators); other values are held to that range.
int GameCountFromCode(int code);

}  // namespace strength
