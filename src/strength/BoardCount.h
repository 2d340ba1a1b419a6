#pragma once
// Counting a finished test board with the territory library (CheckerGameAIBattle's count).
#include <optional>

#include "board/BKPanData.h"
#include "strength/GameScoring.h"

namespace strength {

// Writes every living stone of the record into two territory boards ([column][engine row]),
// has the library rewrite the first, and counts it against the second in half points, with
// the captures and white's half point. None when the library fails (logged).
std::optional<HalfPoints> CountFinishedBoard(const BKPanData& record);

}  // namespace strength
