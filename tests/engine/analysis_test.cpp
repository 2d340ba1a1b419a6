// Territory progress boards, territory sub-areas and safety forms.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Consistency.h"
#include "Diagram.h"
#include "engine/JSBud.h"
#include "engine/JSMain.h"

using namespace JSEngine;
using namespace enginetest;

namespace {

// Plays short games on a JSMain with the analysis switched on and compares its progress boards,
// sub-area records and safety values with numbers worked out by hand. StartAnalysed sizes the
// engine, sets the flag and then starts the game; the last test leaves the flag out and finds no
// records. Each stone adds undo data that TakeBack must unwind, so several tests also call
// CompareWithReplay, where an empty string means no difference.
void StartAnalysed(JSMain& m, int size) {
  m.Init(size);
  m.SetExtraFlag(true);
  m.NewGame(0);
}

TEST(ProgressBoards, FirstStoneOnAnEmptyBoard) {
  JSMain m;
  StartAnalysed(m, 9);
  ASSERT_EQ(m.PutStoneColor(4, 4, 0), 1);
  for (int c = 0; c < 9; ++c)
    for (int r = 0; r < 9; ++r) {
      // Steps along the lines, not diagonals: (0,0) is 4 + 4 = 8 away. The raw board caps that at
      // 5, and GetPanSpaceChasu turns the cap into 0, so a 0 read there means either the stone's
      // own point or one out of reach.
      const int d = std::abs(c - 4) + std::abs(r - 4);
      EXPECT_EQ(m.Bud().chasu.GetLimb(0, c, r), d < 5 ? d : 5) << c << "," << r;
      EXPECT_EQ(m.Bud().chasu.GetLimb(1, c, r), 5);
      EXPECT_EQ(m.GetPanSpaceChasu(c, r, 0), d < 5 ? d : 0);
      EXPECT_EQ(m.GetPanSpaceChasu(c, r, 1), 0);
    }
}

TEST(ProgressBoards, EnemyStoneCostsItsLiberties) {
  JSMain m;
  StartAnalysed(m, 9);
  // White's edge stone has 3 liberties: from the empty (1,4) black pays 1 + 3.
  ASSERT_EQ(m.PutStoneColor(0, 4, 1), 1);
  ASSERT_EQ(m.PutStoneColor(2, 4, 0), 1);
  EXPECT_EQ(m.Bud().chasu.GetLimb(0, 1, 4), 1);
  EXPECT_EQ(m.Bud().chasu.GetLimb(0, 0, 4), 4);
  // Behind the stone, empty points next to it are free for black from there.
  EXPECT_EQ(m.Bud().chasu.GetLimb(0, 0, 3), 3);
}

TEST(ProgressBoards, CapturedPointsNextToTheMoverCountOne) {
  JSMain m;
  // After black captures at *, the freed point is one move from black's strings.
  ASSERT_TRUE(SetUpBoard(m, {".XO..", "XO.O.", ".XO..", ".....", "....."}, true));
  ASSERT_EQ(m.PutStoneColor(2, 3, 0), 1);
  EXPECT_EQ(m.Bud().chasu.GetLimb(0, 1, 3), 1);
  EXPECT_EQ(CompareWithReplay(m), "");
}

TEST(SubAreas, FirstStoneRecord) {
  JSMain m;
  StartAnalysed(m, 19);
  ASSERT_EQ(m.PutStoneColor(9, 9, 0), 1);
  const SpaceSubAnalysis& a = *m.Bud().spaceSub.Record(0).analysis;
  EXPECT_EQ(a.limit, 8);
  // One level for each distance from 0 up to the limit, hence limit + 1.
  ASSERT_EQ(a.levels.size(), 9u);
  for (int c = 0; c < 19; ++c)
    for (int r = 0; r < 19; ++r) {
      const int d = std::abs(c - 9) + std::abs(r - 9);
      // Flat boards run column by column: (10,9) on size 19 is 10 * 19 + 9 = 199.
      const size_t i = static_cast<size_t>(c * 19 + r);
      EXPECT_EQ(a.moveDistance[i], d <= 8 ? d : 9);
      // The stone's own point holds 5 here, the same as a point out of reach, while moveDistance
      // gives it 0. At the corner (0,0), 18 steps away, moveDistance is 9 (limit + 1), freeSpace 5
      // and the query 0.
      EXPECT_EQ(a.freeSpace[i], d >= 1 && d <= 4 ? d : 5);
      EXPECT_EQ(m.GetBoardSpaceSub(0, c, r), d <= 4 ? d : 0);
      if (d >= 1 && d <= 4) {
        EXPECT_EQ(a.distance[i], d);
        EXPECT_EQ(a.straight[i], a.distance[i]);
      } else {
        EXPECT_EQ(a.distance[i], 0);
        EXPECT_EQ(a.straight[i], 0);
      }
    }
  EXPECT_EQ(a.levels[0].size(), 1u);
  EXPECT_EQ(a.levels[1].size(), 4u);
  // Index 0 already holds the four neighbours here, whereas in levels it holds one point, so the
  // two lists are offset by one.
  EXPECT_EQ(a.freeLists[0].size(), 4u);
  // Distance levels by the coordinate differences.
  EXPECT_EQ(a.distanceLevel[static_cast<size_t>(10 * 19 + 9)], 1);
  EXPECT_EQ(a.distanceLevel[static_cast<size_t>(10 * 19 + 10)], 2);
  EXPECT_EQ(a.distanceLevel[static_cast<size_t>(11 * 19 + 9)], 3);
  EXPECT_EQ(a.distanceLevel[static_cast<size_t>(11 * 19 + 10)], 4);
  EXPECT_EQ(a.distanceLevel[static_cast<size_t>(12 * 19 + 9)], 5);
  // Levels grow with the step count and, inside one count, from the most diagonal shape to the
  // straight one: for four steps (2,2) is 6, (3,1) is 7 and (4,0) is 8.
  EXPECT_EQ(a.distanceLevel[static_cast<size_t>(11 * 19 + 11)], 6);
  EXPECT_EQ(a.distanceLevel[static_cast<size_t>(12 * 19 + 10)], 7);
  EXPECT_EQ(a.distanceLevel[static_cast<size_t>(13 * 19 + 9)], 8);
  EXPECT_EQ(a.distanceLevel[static_cast<size_t>(12 * 19 + 11)], 0);  // distance 5: no level
}

TEST(SubAreas, NearbyStoneOfTheSameColourIsAffectedAndReanalysed) {
  JSMain m;
  StartAnalysed(m, 13);
  ASSERT_EQ(m.PutStoneColor(4, 4, 0), 1);
  ASSERT_EQ(m.GetBoardSpaceSub(0, 6, 4), 2);
  ASSERT_EQ(m.PutStoneColor(6, 4, 0), 1);
  const SpaceSubStruct& rec = m.Bud().spaceSub.Record(1);
  EXPECT_EQ(rec.affected, (std::vector<int16_t>{0}));
  // The older string is analysed again with the smaller limit, which leaves levels 0 to 4.
  EXPECT_EQ(m.Bud().spaceSub.Record(0).analysis->limit, 4);
  EXPECT_EQ(m.Bud().spaceSub.Record(0).analysis->levels.size(), 5u);
  // The new stone costs nothing beyond the empty point before it.
  EXPECT_EQ(m.GetBoardSpaceSub(0, 6, 4), 1);
  // (7,4) is three steps from the first stone but reads 2, because passing the friendly stone on
  // (6,4) adds nothing.
  EXPECT_EQ(m.GetBoardSpaceSub(0, 7, 4), 2);
  // Take-back gives the old stone its first analysis again.
  m.TakeBack();
  EXPECT_EQ(m.Bud().spaceSub.Record(0).analysis->limit, 8);
  EXPECT_EQ(CompareWithReplay(m), "");
}

TEST(SubAreas, ValuesReadNeverExceedFour) {
  JSMain m;
  StartAnalysed(m, 9);
  // No two stones of a colour touch, so the six moves give strings 0 to 5, which the loop below
  // uses as string numbers.
  const int moves[][3] = {{2, 2, 0}, {6, 6, 1}, {2, 6, 0}, {6, 2, 1}, {4, 4, 0}, {3, 4, 1}};
  for (const auto& mv : moves) ASSERT_EQ(m.PutStoneColor(mv[0], mv[1], mv[2]), 1);
  for (int s = 0; s < 6; ++s)
    for (int c = 0; c < 9; ++c)
      for (int r = 0; r < 9; ++r) {
        EXPECT_LE(m.GetBoardSpaceSub(static_cast<int16_t>(s), c, r), 4);
        EXPECT_GE(m.GetBoardSpaceSub(static_cast<int16_t>(s), c, r), 0);
        EXPECT_LE(m.GetPanSpaceChasu(c, r, s % 2), 4);
      }
}

struct SafetyCase {
  const char* name;
  std::vector<std::string> diagram;
  int col, row, color, want;
};

TEST(Safety, EyeShapes) {
  // Wanted values are the maximum, 64, or 0. In the first case the fourth diagonal (4,4) is merely
  // empty and the value stays full; white stones on two diagonals bring it to 0.
  const SafetyCase cases[] = {
      {"four neighbours, three diagonals", {".......", ".......", "..XX...", "..X.X..", "..XXX..", ".......", "......."}, 3, 3, 0, 64},
      {"two enemy diagonals", {".......", ".......", "..OX...", "..X.X..", "..XXO..", ".......", "......."}, 3, 3, 0, 0},
      {"corner", {".......", ".......", ".......", ".......", ".......", "XX.....", "XX....."}, 0, 0, 0, 64},
      {"corner point of the other colour", {".......", ".......", ".......", ".......", ".......", "XX.....", ".X....."}, 0, 0, 1, 0},
  };
  for (const SafetyCase& c : cases) {
    // The corner case's (0,0) stone must go: the diagram holds it only to keep (0,1) black.
    std::vector<std::string> d = c.diagram;
    JSMain m;
    if (std::string(c.name) == "corner") d[6][0] = '.';
    ASSERT_TRUE(SetUpBoard(m, d, true)) << c.name;
    EXPECT_EQ(m.SafetyCheck(c.col, c.row, c.color), c.want) << c.name;
    int8_t s, cr, g, co;
    // Evaluate fills its last four arguments; the first must equal what SafetyCheck answered for
    // the same point.
    m.Bud().safety.Evaluate(c.col, c.row, c.color, s, cr, g, co);
    EXPECT_EQ(s, c.want) << c.name << " (fresh evaluation)";
  }
  JSMain m;
  StartAnalysed(m, 9);
  EXPECT_EQ(m.SafetyCheck(-1, 0, 0), 0);
  // A point on the board can also answer 0, so only the error code shows that the query was
  // refused.
  EXPECT_EQ(m.GetErrorCode(), -1000);
  EXPECT_EQ(JSC1SafetyForm::GetMaxSafetyValue(), 64);
  // Bit 6 is 64; 8 and -1 lie outside the bits of a byte and give 0.
  EXPECT_EQ(GetShiftValue(6), 64);
  EXPECT_EQ(GetShiftValue(8), 0);
  EXPECT_EQ(GetShiftValue(-1), 0);
}

TEST(Safety, TakeBackRestoresEveryBoard) {
  JSMain m;
  StartAnalysed(m, 9);
  // The third, fourth and seventh stones join a stone of their own colour, so the take-backs must
  // also split strings. Nothing is captured.
  const int moves[][3] = {{2, 2, 0}, {3, 2, 1}, {2, 3, 0}, {3, 3, 1}, {4, 4, 0}, {2, 1, 1}, {1, 2, 0}};
  for (const auto& mv : moves) {
    ASSERT_EQ(m.PutStoneColor(mv[0], mv[1], mv[2]), 1);
    EXPECT_EQ(CompareWithReplay(m), "");
  }
  // Seven is the number of moves above; the record counts below reach 0 only if every one is taken
  // back.
  for (int i = 0; i < 7; ++i) {
    m.TakeBack();
    ASSERT_EQ(CompareWithReplay(m), "") << "after take-back " << i;
  }
  EXPECT_EQ(m.Bud().safety.RecordCount(), 0);
  EXPECT_EQ(m.Bud().spaceSub.Count(), 0);
  EXPECT_EQ(m.Bud().chasu.RecordCount(), 0);
}

TEST(Analysis, SwitchedOffItIgnoresEveryUpdate) {
  JSMain m;
  m.Init(9);
  m.NewGame(0);
  ASSERT_EQ(m.PutStoneColor(4, 4, 0), 1);
  EXPECT_EQ(m.Bud().spaceSub.Count(), 0);
  EXPECT_EQ(m.Bud().chasu.RecordCount(), 0);
  EXPECT_EQ(m.Bud().safety.RecordCount(), 0);
  // String 0 exists but has no record, and the query must still answer 0.
  EXPECT_EQ(m.GetBoardSpaceSub(0, 4, 4), 0);
}

}  // namespace
