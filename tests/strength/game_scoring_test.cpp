#include <gtest/gtest.h>

#include <vector>

#include "strength/GameScoring.h"

using namespace strength;

TEST(GameScoring, PassesCostByStageAndRepetition) {
  struct Case { int move; int colour; int passesBefore; int worth; };
  const Case cases[] = {
      {5, 1, 0, -20},   // a student pass as move 5
      {15, 1, 0, -40},  // as move 15
      {7, 1, 1, -40},   // a second consecutive student pass as move 7
      {12, 1, 1, -80},  // as move 12
      {21, 1, 3, 0},    // after move 20 a pass costs nothing
      {25, 2, 0, 0},
      {8, 2, 5, -20},   // the computer's passes never repeat the charge
      {20, 1, 2, -120},
  };
  for (const auto& c : cases) {
    int passes = c.passesBefore;
    const auto m = MeasureMove(c.move, c.colour, false, 99, 99, passes);
    EXPECT_EQ(m.worth, c.worth) << "move " << c.move;
    EXPECT_EQ(m.score, 0);
    EXPECT_EQ(passes, c.colour == 1 ? c.passesBefore + 1 : c.passesBefore);
  }
}

TEST(GameScoring, StonesTakeTheEnginesValuesWeightedByStage) {
  int passes = 2;
  auto m = MeasureMove(25, 2, true, 12, 10, passes);  // a computer stone at move 25
  EXPECT_EQ(m.worth, 30);
  EXPECT_EQ(m.score, 12);
  EXPECT_EQ(passes, 2);
  m = MeasureMove(31, 1, true, -5, -300, passes);
  EXPECT_EQ(m.worth, -1200);
  EXPECT_EQ(passes, 0);
  // The weighting is 32-bit: in 16 bits -9000 x 4 wrapped round to +29536, a bad stone
  // turned into a brilliant one.
  m = MeasureMove(40, 1, true, 0, -9000, passes);
  EXPECT_EQ(m.worth, -36000);
  EXPECT_EQ(StageWeight(9), 1);
  EXPECT_EQ(StageWeight(10), 2);
  EXPECT_EQ(StageWeight(20), 2);
  EXPECT_EQ(StageWeight(21), 3);
  EXPECT_EQ(StageWeight(30), 3);
  EXPECT_EQ(StageWeight(31), 4);
}

TEST(GameScoring, StrengthIsTheMeanWorthDifference) {
  EXPECT_EQ(BoardStrength(-300, -100, 10), -20);
  EXPECT_EQ(BoardStrength(-300, -100, 0), 0);  // no student move measured
  EXPECT_EQ(BoardStrength(-7, 0, 2), -3);
}

TEST(GameScoring, CountsHalfPointsFromTheCodes) {
  std::vector<unsigned char> codes(19 * 19, 5), stones(19 * 19, 0);
  // No point marked and nothing captured: black 0, white half a point.
  auto h = CountHalfPoints(codes.data(), stones.data(), 9, 0, 0);
  EXPECT_EQ(h.black, 0);
  EXPECT_EQ(h.white, 1);
  codes[0] = 1;                        // an empty black point
  codes[1] = 1, stones[1] = 2;         // a dead white stone inside black's area
  codes[2 * 19] = 2, stones[2 * 19] = 1;  // a dead black stone inside white's area
  codes[3 * 19] = 3, stones[3 * 19] = 1;  // a living stone counts for nobody
  codes[12 * 19 + 12] = 1;             // outside the 9 x 9 board
  h = CountHalfPoints(codes.data(), stones.data(), 9, 2, 1);
  EXPECT_EQ(h.black, 2 + 4 + 2 * 2);
  EXPECT_EQ(h.white, 4 + 2 * 1 + 1);
}
