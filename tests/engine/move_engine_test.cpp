// Legality, captures, ko and take-back of the move engine, on small board diagrams.
#include <gtest/gtest.h>

#include "Consistency.h"
#include "Diagram.h"
#include "engine/JSBud.h"
#include "engine/JSMain.h"

using namespace JSEngine;
using namespace enginetest;

namespace {

TEST(MoveEngine, CornerStoneOnAnEmptyBoard) {
  JSMain m;
  m.Init(9);
  m.NewGame(0);
  EXPECT_EQ(m.Bud().spaceCount.Get(0, 0, 0), 2);
  EXPECT_EQ(m.Bud().spaceCount.Get(0, 0, 1), 2);
  EXPECT_EQ(m.Bud().spaceCount.Get(4, 4, 0), 4);
  EXPECT_EQ(m.First(), 0);
  EXPECT_EQ(m.GetCol(), -1);
  EXPECT_EQ(m.GetDied(), 0);
  EXPECT_EQ(m.KillFirst(), 0);
  EXPECT_EQ(m.PutStoneColor(0, 0, 0), 1);
  EXPECT_EQ(m.GetMoveCount(), 1);
  EXPECT_EQ(m.GetCurrentColor(), 1);
  EXPECT_EQ(m.First(), 1);
  EXPECT_EQ(m.GetCol(), 1);  // 1-based
  EXPECT_EQ(m.GetRow(), 1);
  EXPECT_EQ(m.GetCol(static_cast<int16_t>(0)), 0);
  EXPECT_EQ(m.GetSeq(0, 0), 0);
  EXPECT_EQ(m.GetSeq(1, 1), -1);
  EXPECT_EQ(m.Next(), 0);
  EXPECT_EQ(CheckConsistency(m), "");
}

TEST(MoveEngine, RefusalsCarryTheirCodesAndChangeNothing) {
  JSMain m;
  // . . . . .
  // . . . . .
  // X X . . .
  // O X . . .
  // . O X . .
  ASSERT_TRUE(SetUpBoard(m, {".....", ".....", "XX...", "OX...", ".OX.."}));
  const int16_t before = m.GetMoveCount();
  struct Case {
    int col, row, color, code;
  };
  const Case cases[] = {
      {0, 0, 1, 1},  // white fills its own last liberty? No: (0,0) joins (0,1) and (1,0) -> 0 liberties
      {5, 0, 1, -1000}, {0, -1, 0, -1000}, {1, 1, 1, -1001},
  };
  // (0,0) for white: both white stones are in atari there, so the stone would have no liberty.
  EXPECT_EQ(m.EnabledPutStone(0, 0, 1), 0);
  EXPECT_EQ(m.GetErrorCode(), -1004);
  for (size_t i = 1; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(m.PutStoneColor(c.col, c.row, c.color), 0);
    EXPECT_EQ(m.GetErrorCode(), c.code);
  }
  EXPECT_EQ(m.GetMoveCount(), before);
  // Black at (0,0) has no empty neighbour but captures both white stones.
  EXPECT_EQ(m.PutStoneColor(0, 0, 0), 1);
  int killed = 0;
  if (m.KillFirst())
    do ++killed;
    while (m.KillNext());
  EXPECT_EQ(killed, 2);
  EXPECT_EQ(Draw(m), (std::vector<std::string>{".....", ".....", "XX...", ".X...", "X.X.."}));
  EXPECT_EQ(CheckConsistency(m), "");
  // A legal answer leaves an earlier error code in place.
  m.EnabledPutStone(9, 9, 0);
  EXPECT_EQ(m.EnabledPutStone(4, 4, 0), 1);
  EXPECT_EQ(m.GetErrorCode(), -1000);
}

TEST(MoveEngine, SuicideIntoOwnStringsLastLiberty) {
  JSMain m;
  // . . . . .
  // . . . . .
  // . . . . .
  // X X . . .
  // . O X . .
  ASSERT_TRUE(SetUpBoard(m, {".....", ".....", ".....", "XX...", ".OX.."}));
  EXPECT_EQ(m.PutStoneColor(0, 0, 1), 0);
  EXPECT_EQ(m.GetErrorCode(), -1004);
  EXPECT_EQ(m.GetSeq(0, 0), -1);
  EXPECT_EQ(CheckConsistency(m), "");
}

// Black captures at * and its lone stone is left in atari: the immediate retake is ko.
//   . X O . .
//   X O * O .
//   . X O . .
const std::vector<std::string> kKo = {".XO..", "XO.O.", ".XO..", ".....", "....."};

TEST(MoveEngine, KoBansTheImmediateRetakeOnly) {
  JSMain m;
  ASSERT_TRUE(SetUpBoard(m, kKo));
  ASSERT_EQ(m.PutStoneColor(2, 3, 0), 1);
  EXPECT_EQ(m.PutStoneColor(1, 3, 1), 0);
  EXPECT_EQ(m.GetErrorCode(), -1003);
  // Black may fill the ko itself; the ban concerns the colour of the captured stone.
  EXPECT_EQ(m.EnabledPutStone(1, 3, 0), 1);
  // Any other stone lifts the ban.
  ASSERT_EQ(m.PutStoneColor(4, 0, 1), 1);
  ASSERT_EQ(m.PutStoneColor(4, 1, 0), 1);
  EXPECT_EQ(m.PutStoneColor(1, 3, 1), 1);
  EXPECT_EQ(CheckConsistency(m), "");
}

TEST(MoveEngine, TakeBackRestoresTheKoBan) {
  JSMain m;
  ASSERT_TRUE(SetUpBoard(m, kKo));
  ASSERT_EQ(m.PutStoneColor(2, 3, 0), 1);
  ASSERT_EQ(m.PutStoneColor(4, 0, 1), 1);
  m.TakeBack();
  EXPECT_EQ(m.GetErrorCode(), 0);
  EXPECT_EQ(m.EnabledPutStone(1, 3, 1), 0);
  EXPECT_EQ(m.GetErrorCode(), -1003);
  // Taking back the capture itself puts the white stone back and clears the ban ...
  m.TakeBack();
  EXPECT_EQ(m.TakeBackKillCount(), 1);
  EXPECT_EQ(m.GetSeq(1, 3), m.TakeBackKillGetSeq(0));
  EXPECT_EQ(m.GetDied(m.TakeBackKillGetSeq(0)), 0);
  // ... and replaying the capture brings it back.
  ASSERT_EQ(m.PutStoneColor(2, 3, 0), 1);
  EXPECT_EQ(m.PutStoneColor(1, 3, 1), 0);
  EXPECT_EQ(m.GetErrorCode(), -1003);
  EXPECT_EQ(CheckConsistency(m), "");
}

TEST(MoveEngine, RetakeOfTwoStonesIsNoKo) {
  JSMain m;
  //   . X O O .
  //   X O * X O     black's capture at * leaves a two-stone string in atari
  //   . X O O .
  ASSERT_TRUE(SetUpBoard(m, {".XOO.", "XO.XO", ".XOO.", ".....", "....."}));
  ASSERT_EQ(m.PutStoneColor(2, 3, 0), 1);
  EXPECT_EQ(m.Bud().kill.koSeq, -1);
  EXPECT_EQ(m.PutStoneColor(1, 3, 1), 1);
  int killed = 0;
  if (m.KillFirst())
    do ++killed;
    while (m.KillNext());
  EXPECT_EQ(killed, 2);
  EXPECT_EQ(CheckConsistency(m), "");
}

TEST(MoveEngine, TakeBackBeforeTheFirstStone) {
  JSMain m;
  m.Init(9);
  m.NewGame(0);
  m.PutStoneColor(4, 4, 1);
  m.TakeBack();
  const int8_t colour = m.GetCurrentColor();
  m.TakeBack();
  EXPECT_EQ(m.GetErrorCode(), -1601);
  EXPECT_EQ(m.GetMoveCount(), 0);
  EXPECT_EQ(m.GetCurrentColor(), colour);
}

TEST(MoveEngine, SizesAboveNineteenLeaveTheEngineUninitialised) {
  JSMain m;
  m.Init(20);
  EXPECT_FALSE(m.IsInitialised());
  EXPECT_EQ(m.PutStone(0, 0), 0);
  m.Init(19);
  m.NewGame(0);
  EXPECT_EQ(m.PutStone(0, 0), 1);
  EXPECT_EQ(m.GetColor(static_cast<int16_t>(0)), 0);  // black first by default
  EXPECT_EQ(m.PutStone(1, 0), 1);
  EXPECT_EQ(m.GetColor(static_cast<int16_t>(1)), 1);
  EXPECT_EQ(m.PutStoneColorIn(2, 0, 1), 1);
}

TEST(MoveEngine, QueriesOffTheBoardAreHarmless) {
  JSMain m;
  m.Init(9);
  m.NewGame(0);
  EXPECT_EQ(m.SafetyCheck(9, 0, 0), 0);
  EXPECT_EQ(m.GetErrorCode(), -1000);
  EXPECT_EQ(m.GetSeq(-1, 3), -1);
  EXPECT_EQ(m.GetStringNo(30, 3), -1);
  EXPECT_EQ(m.GetPanSpaceChasu(-1, 0, 0), 0);
  EXPECT_EQ(m.GetBoardSpaceSub(5, 0, 0), 0);
  EXPECT_EQ(m.GetCol(static_cast<int16_t>(3)), -1);
  EXPECT_EQ(m.GetChildSeqNo(7, 0), -1);
  EXPECT_EQ(m.PutStoneColor(2, 2, 3), 0);
  EXPECT_EQ(m.GetErrorCode(), -1000);
}

}  // namespace
