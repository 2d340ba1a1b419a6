#pragma once
// A finished board's level and pass mark, from its sums and the step table.
#include <cstdint>
#include <vector>

#include "settings/PowerTables.h"

namespace strength {

// The level (AStep) of a board: the greatest AStep when no student move was measured;
// otherwise the first row whose ScoreLimit is above the strength, and the row with the
// greatest ScoreLimit when the strength is above every limit (the strongest students pass).
// A level equal to the greatest AStep becomes greatest + 1 (weaker than the table).
// An empty table gives 0.
int16_t BoardLevel(const std::vector<BPowerStepInfo2Ptr>& table, int32_t studentWorthSum,
                   int32_t computerWorthSum, int32_t studentMoves);

// Passed when the try level is at or above (weaker or equal AStep) the board's level.
inline bool BoardPassed(int16_t tryLevel, int16_t level) { return tryLevel >= level; }

// The number of boards a test has, from the system code byte: 1 to 5 (there are five board
// indicators); other values are held to that range.
int GameCountFromCode(int code);

}  // namespace strength
