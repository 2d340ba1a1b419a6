#pragma once
// Checks of the engine's incremental state against values recomputed from the position alone.
#include <string>

#include "engine/JSMain.h"

namespace enginetest {

// Recomputes strings, stone counts, liberties with their sides, diagonal points, enemy
// strings, roots, captured flags and both placement-liberty boards from the position board
// and the move list, and compares them with the engine. Empty text when all agree.
std::string CheckConsistency(const JSEngine::JSMain& engine);

// Replays the engine's current line of stones on a fresh engine with the same analysis
// switch and compares every analysis board (progress boards, sub-area records, safety
// boards) and the ko record. Empty text when all agree.
std::string CompareWithReplay(const JSEngine::JSMain& engine);

// The two engines' analysis state and ko record; empty text when equal.
std::string CompareAnalysis(const JSEngine::JSMain& a, const JSEngine::JSMain& b);

}  // namespace enginetest
