#pragma once
// The arithmetic of measuring moves and counting a finished board.
#include <cstdint>

namespace strength {

// Weight of a move's worth by the stage of the game at move number n: 1 up to move 9,
// 2 up to 20, 3 up to 30, then 4.
int16_t StageWeight(int moveNumber);

// The unweighted worth of a pass as move n: -20, or -20 x the student's consecutive passes
// when the student (colour 1) has passed more than once in a row; 0 after move 20.
int16_t PassWorth(int moveNumber, int colour, int consecutivePasses);

// One measured move: score and stage-weighted worth. The weighting is 32-bit: the engine's
// 16-bit worth times 4 does not fit 16 bits.
struct MoveMeasure {
  int16_t score = 0;
  int32_t worth = 0;
};

// Measures move n of colour (1 student, 2 computer). A stone takes the engine's score and
// worth and, for the student, clears the consecutive-pass count; a pass scores 0, is worth
// PassWorth and, for the student, adds 1 to the count first.
MoveMeasure MeasureMove(int moveNumber, int colour, bool isStone, int16_t engineScore,
                        int16_t engineWorth, int& consecutivePasses);

// (student worth sum - computer worth sum) / student moves in 64 bits, 0 when no student move
// (grading::BoardStrength).
int64_t BoardStrength(int64_t studentWorthSum, int64_t computerWorthSum, int64_t studentMoves);

// A finished board in half points.
struct HalfPoints {
  int black = 0;
  int white = 0;
};

// Counts the territory codes (cells [col][engine row], stride 19) against the stones that
// stood there: code 1 gives black 2 (4 over a white stone), code 2 gives white 2 (4 over a
// black stone); then 2 per captured stone to its captor and 1 (half a point) to white.
HalfPoints CountHalfPoints(const unsigned char* codes, const unsigned char* stones, int size,
                           int capturedByBlack, int capturedByWhite);

}  // namespace strength
