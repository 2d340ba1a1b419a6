#pragma once
// A literal, unoptimised form of the sub-area analysis (recursive flood that never steps
// straight back, distances by scanning every pair of points), to check the engine's faster one.
#include <string>

#include "engine/JSMain.h"

namespace enginetest {

// Analyses every string on the board with limits 8 and 4 both ways and compares; empty when equal.
std::string CompareSubAreaWithReference(JSEngine::JSMain& engine);

}  // namespace enginetest
