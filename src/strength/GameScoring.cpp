/*
 * Turns an engine's figures for single moves into stage-weighted worths, and a finished board into
 * half points. MeasureMove draws on PassWorth and StageWeight, and its caller must carry the same
 * pass counter from move to move, since the functions keep no state of their own.
 */
#include "strength/GameScoring.h"

#include "grading/Grading.h"

namespace strength {

int16_t StageWeight(int moveNumber) {
  if (moveNumber <= 9) return 1;
  if (moveNumber <= 20) return 2;
  if (moveNumber <= 30) return 3;
  return 4;
}

int16_t PassWorth(int moveNumber, int colour, int consecutivePasses) {
  if (moveNumber > 20) return 0;
  if (colour == 1 && consecutivePasses > 1) return static_cast<int16_t>(-20 * consecutivePasses);
  return -20;
}

MoveMeasure MeasureMove(int moveNumber, int colour, bool isStone, int16_t engineScore,
                        int16_t engineWorth, int& consecutivePasses) {
  MoveMeasure m;
  if (isStone) {
    if (colour == 1) consecutivePasses = 0;
    m.score = engineScore;
    m.worth = engineWorth;
  } else {
    if (colour == 1) ++consecutivePasses;
    m.worth = PassWorth(moveNumber, colour, consecutivePasses);
  }
  // The student's third pass in a row, played as move 15, has worth -20 x 3 = -60 and becomes -60
  // x 2 = -120 here.
  m.worth = m.worth * static_cast<int32_t>(StageWeight(moveNumber));
  return m;
}

int64_t BoardStrength(int64_t studentWorthSum, int64_t computerWorthSum, int64_t studentMoves) {
  return grading::BoardStrength({studentWorthSum, computerWorthSum, studentMoves});
}

HalfPoints CountHalfPoints(const unsigned char* codes, const unsigned char* stones, int size,
                           int capturedByBlack, int capturedByWhite) {
  HalfPoints h;
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      const unsigned char code = codes[col * 19 + row];
      const unsigned char stone = stones[col * 19 + row];
      if (code == 1) h.black += stone == 2 ? 4 : 2;
      if (code == 2) h.white += stone == 1 ? 4 : 2;
    }
  }
  h.black += 2 * capturedByBlack;
  // The lone 1 keeps white's total odd while black's stays even, so the two can never be equal.
  h.white += 2 * capturedByWhite + 1;
  return h;
}

}  // namespace strength
