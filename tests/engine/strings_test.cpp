// Strings, liberties with their sides, enemy strings, captures and their take-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Consistency.h"
#include "Diagram.h"
#include "engine/JSBud.h"
#include "engine/JSMain.h"

using namespace JSEngine;
using namespace enginetest;

namespace {

const StringInfo& StringOf(const JSMain& m, int col, int row) {
  return m.Bud().string.Info(m.GetStringNo(col, row));
}

TEST(Strings, CornerStoneLiberties) {
  JSMain m;
  m.Init(9);
  m.NewGame(0);
  ASSERT_EQ(m.PutStoneColor(0, 0, 0), 1);
  const StringInfo& s = StringOf(m, 0, 0);
  EXPECT_EQ(s.libertyCount, 2);
  ASSERT_EQ(s.liberties.size(), 2u);
  EXPECT_EQ(s.liberties[0].col, 1);
  EXPECT_EQ(s.liberties[0].row, 0);
  EXPECT_EQ(s.liberties[0].arrow, JS_ARROW_RIGHT);
  EXPECT_EQ(s.liberties[1].col, 0);
  EXPECT_EQ(s.liberties[1].row, 1);
  EXPECT_EQ(s.liberties[1].arrow, JS_ARROW_UP);
  const auto& diagonals = m.Bud().string.GetDiagonalPoints(m.GetStringNo(0, 0));
  ASSERT_EQ(diagonals.size(), 1u);
  EXPECT_EQ(diagonals[0].col, 1);
  EXPECT_EQ(diagonals[0].row, 1);
}

TEST(Strings, SharedLibertyCountsOnceWithBothSides) {
  JSMain m;
  // X .      (0,1) and (1,0) are one string only through the corner stone
  // X X
  ASSERT_TRUE(SetUpBoard(m, {".....", ".....", ".....", "X....", "XX..."}));
  const StringInfo& s = StringOf(m, 0, 0);
  EXPECT_EQ(s.stoneCount, 3);
  EXPECT_EQ(s.libertyCount, 3);
  const int i = m.Bud().string.GetStringSpaceIndex(m.GetStringNo(0, 0), 1, 1);
  ASSERT_GE(i, 0);
  // (1,1) is above (1,0) and right of (0,1).
  EXPECT_EQ(s.liberties[static_cast<size_t>(i)].arrow, JS_ARROW_UP | JS_ARROW_RIGHT);
}

TEST(Strings, StoneBetweenTwoEnemyStones) {
  JSMain m;
  ASSERT_TRUE(SetUpBoard(m, {".....", ".....", "O.O..", ".....", "....."}));
  const int16_t left = m.GetStringNo(0, 2), right = m.GetStringNo(2, 2);
  EXPECT_EQ(StringOf(m, 2, 2).libertyCount, 4);
  ASSERT_EQ(m.PutStoneColor(1, 2, 0), 1);
  EXPECT_EQ(StringOf(m, 0, 2).libertyCount, 2);
  EXPECT_EQ(StringOf(m, 2, 2).libertyCount, 3);
  EXPECT_EQ(m.Bud().string.GetEnemyStrings(m.GetStringNo(1, 2)), (std::vector<int16_t>{left, right}));
  EXPECT_EQ(m.Bud().string.GetEnemyStrings(left), (std::vector<int16_t>{m.GetStringNo(1, 2)}));
}

TEST(Strings, JoiningThreeStringsAndTakingItBack) {
  JSMain m;
  // . X .
  // X * X     * joins the three black strings; neighbour order is right, left, up, down
  // . . .
  m.Init(5);
  m.NewGame(0);
  ASSERT_EQ(m.PutStoneColor(1, 3, 0), 1);  // seq 0: left
  ASSERT_EQ(m.PutStoneColor(2, 4, 0), 1);  // seq 1: up
  ASSERT_EQ(m.PutStoneColor(3, 3, 0), 1);  // seq 2: right
  ASSERT_EQ(m.PutStoneColor(3, 2, 0), 1);  // seq 3: joins the right one (root 3)
  const int16_t rightRoot = m.GetStringNo(3, 3);
  EXPECT_EQ(rightRoot, 3);
  const std::vector<int16_t> rightStones = m.Bud().string.Info(rightRoot).stones;
  EXPECT_EQ(rightStones, (std::vector<int16_t>{3, 2}));
  const int libsBefore[3] = {StringOf(m, 1, 3).libertyCount, StringOf(m, 2, 4).libertyCount,
                             StringOf(m, 3, 3).libertyCount};
  ASSERT_EQ(m.PutStoneColor(2, 3, 0), 1);  // seq 4
  const StringInfo& joined = StringOf(m, 2, 3);
  EXPECT_EQ(m.GetStringNo(1, 3), 4);
  EXPECT_EQ(joined.children, (std::vector<int16_t>{3, 0, 1}));
  EXPECT_EQ(joined.stones, (std::vector<int16_t>{4, 3, 2, 0, 1}));
  EXPECT_EQ(joined.stoneCount, 5);
  EXPECT_EQ(m.GetStringStoneCount(0), 5);
  EXPECT_EQ(m.GetChildSeqNo(4, 1), 3);
  EXPECT_EQ(CheckConsistency(m), "");

  m.TakeBack();
  EXPECT_EQ(m.GetStringNo(1, 3), 0);
  EXPECT_EQ(m.GetStringNo(2, 4), 1);
  EXPECT_EQ(m.GetStringNo(3, 2), 3);
  EXPECT_EQ(m.Bud().string.TakeBackChildren(), (std::vector<int16_t>{3, 0, 1}));
  EXPECT_EQ(StringOf(m, 1, 3).libertyCount, libsBefore[0]);
  EXPECT_EQ(StringOf(m, 2, 4).libertyCount, libsBefore[1]);
  EXPECT_EQ(StringOf(m, 3, 3).libertyCount, libsBefore[2]);
  EXPECT_EQ(m.Bud().string.Info(3).stones, rightStones);
  EXPECT_EQ(m.Bud().string.Roots(), (std::vector<int16_t>{0, 1, 3}));
  EXPECT_EQ(CheckConsistency(m), "");
}

TEST(Captures, StringTouchingTheNewStoneTwiceIsCapturedOnce) {
  JSMain m;
  // . . . . .
  // X . . . .
  // O X . . .
  // O O X . .
  // * O X . .     black's stone at * touches the white string from two sides
  ASSERT_TRUE(SetUpBoard(m, {".....", "X....", "OX...", "OOX..", ".OX.."}));
  ASSERT_EQ(m.PutStoneColor(0, 0, 0), 1);
  const JSKill& kill = m.Bud().kill;
  EXPECT_EQ(kill.KillStringCount(), 1);
  ASSERT_EQ(kill.KillCount(), 4);
  std::vector<int16_t> dead;
  for (int i = 0; i < kill.KillCount(); ++i) dead.push_back(kill.KillSeq(i));
  for (int16_t s : dead) EXPECT_EQ(m.GetDied(s), 1);
  EXPECT_EQ(Draw(m), (std::vector<std::string>{".....", "X....", ".X...", "..X..", "X.X.."}));
  // No ko: four stones were taken.
  EXPECT_EQ(kill.koSeq, -1);
  EXPECT_EQ(CheckConsistency(m), "");

  m.TakeBack();
  EXPECT_EQ(m.TakeBackKillCount(), 4);
  for (int16_t s : dead) {
    EXPECT_EQ(m.GetDied(s), 0);
    EXPECT_EQ(m.GetSeq(m.GetCol(s), m.GetRow(s)), s);
  }
  EXPECT_EQ(kill.TakeBackStrings().size(), 1u);
  EXPECT_EQ(CheckConsistency(m), "");
}

TEST(Captures, TwoStoneCaptureIteration) {
  JSMain m;
  // . X X . .
  // X O O * .
  // . X X . .
  ASSERT_TRUE(SetUpBoard(m, {".XX..", "XOO..", ".XX..", ".....", "....."}));
  ASSERT_EQ(m.PutStoneColor(3, 3, 0), 1);
  ASSERT_EQ(m.KillFirst(), 1);
  std::vector<std::pair<int, int>> points;
  do points.emplace_back(m.KillGetCol(), m.KillGetRow());
  while (m.KillNext());
  // 1-based points of the two captured stones.
  EXPECT_EQ(points, (std::vector<std::pair<int, int>>{{3, 4}, {2, 4}}));
}

TEST(Captures, SingleCaptureByAStoneOfALargerStringIsNoKo) {
  JSMain m;
  //   . X O . .
  //   X O * O .     * joins the black pair below it, which is in atari
  //   O X X O .
  //   . O O . .
  ASSERT_TRUE(SetUpBoard(m, {".XO..", "XO.O.", "OXXO.", ".OO..", "....."}));
  ASSERT_EQ(m.GetStringSpaceCountBySeq(m.GetSeq(2, 2)), 1);
  ASSERT_EQ(m.PutStoneColor(2, 3, 0), 1);
  EXPECT_EQ(m.Bud().kill.KillCount(), 1);
  EXPECT_EQ(m.Bud().kill.koSeq, -1);
  EXPECT_EQ(m.EnabledPutStone(1, 3, 1), 1);
}

}  // namespace

namespace {

// Colour of every point, -1 for empty.
std::vector<int> Snapshot(const JSMain& m) {
  std::vector<int> v;
  for (int c = 0; c < m.GetSize(); ++c)
    for (int r = 0; r < m.GetSize(); ++r) v.push_back(m.Bud().ColorAt(c, r));
  return v;
}

}  // namespace

// Long games with many merges and captures taken back one stone at a time down to the empty
// board: after each take-back the strings, liberty lists with their sides and placement values
// agree with a recount from the position, and the position is the one that move left.
TEST(Strings, WholeGamesTakenBackStoneByStone) {
  std::mt19937_64 rng(2027);
  for (int size : {9, 13, 19}) {
    JSMain m;
    m.Init(size);
    m.NewGame(0);
    std::vector<std::vector<int>> seen{Snapshot(m)};
    int color = 0, passes = 0;
    for (int move = 0; move < 1000 && passes < 2; ++move) {
      // Every point in a random order, the first legal one; a pass when none is.
      std::vector<int> points(static_cast<size_t>(size * size));
      for (size_t i = 0; i < points.size(); ++i) points[i] = static_cast<int>(i);
      std::shuffle(points.begin(), points.end(), rng);
      bool placed = false;
      for (size_t i = 0; i < points.size() && !placed; ++i)
        placed = m.PutStoneColor(points[i] / size, points[i] % size, color) == 1;
      if (placed) seen.push_back(Snapshot(m));
      passes = placed ? 0 : passes + 1;
      color = 1 - color;
    }
    ASSERT_GT(m.GetMoveCount(), 300) << size;
    int captured = 0;
    for (int s = 0; s < m.GetMoveCount(); ++s) captured += m.GetDied(static_cast<int16_t>(s));
    EXPECT_GT(captured, 50) << size;
    while (m.GetMoveCount() > 0) {
      m.TakeBack();
      seen.pop_back();
      ASSERT_EQ(Snapshot(m), seen.back()) << size << " after take-back to " << m.GetMoveCount();
      std::string e = CheckConsistency(m);
      ASSERT_EQ(e, "") << size << " after take-back to " << m.GetMoveCount();
    }
  }
}
