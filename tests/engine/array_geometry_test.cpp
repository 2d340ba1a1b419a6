// Board arrays, geometry tests, ordered lists, the position board and the move list.
#include <gtest/gtest.h>

#include "engine/JSArray.h"
#include "engine/JSGeometry.h"
#include "engine/JSLiveCount.h"
#include "engine/JSPan.h"
#include "engine/JSStone.h"
#include "engine/JSVector.h"

using namespace JSEngine;

namespace {

// Checks the small helpers under the engine with worked values: raw two-dimensional arrays, edge
// and distance arithmetic, ordered lists, comparators, and the JSPan and JSStone objects. The
// tests pass no data to one another, and arrays made with a Create function go back through
// Delete2Array with their column count. The last test expects a live-object total of 0, so a
// counted object still alive from elsewhere in the process would fail it too.
TEST(Arrays, CreateResetAndCopy) {
  int16_t** a = Create2ArrayShort(5, -1);
  Reset2Array(a, 5, -1, static_cast<int16_t>(-1));
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 5; ++r) EXPECT_EQ(a[c][r], -1);
  int16_t** b = Create2ArrayShort(5);
  Copy2Array(a, b, 5);
  EXPECT_EQ(b[4][4], -1);
  Delete2Array(a, 5);
  Delete2Array(b, 5);

  int8_t** ch = Create2ArrayChar(4, 6);
  Reset2Array(ch, 4, 6, static_cast<int8_t>(7));
  EXPECT_EQ(ch[3][5], 7);
  // An empty rectangle changes nothing; a real one only its inclusive points.
  Reset2Array(ch, 2, 1, 0, 5, static_cast<int8_t>(0));
  EXPECT_EQ(ch[1][0], 7);
  EXPECT_EQ(ch[2][0], 7);
  Reset2Array(ch, 1, 2, 1, 3, static_cast<int8_t>(0));
  EXPECT_EQ(ch[1][1], 0);
  EXPECT_EQ(ch[2][3], 0);
  EXPECT_EQ(ch[3][3], 7);
  EXPECT_EQ(ch[1][4], 7);
  Delete2Array(ch, 4);

  int16_t flat[4];
  // The fill value is narrower than the elements, so -1 must keep its sign and not arrive as 255.
  ResetArray(flat, 4, static_cast<int8_t>(-1));
  EXPECT_EQ(flat[3], -1);
  ResetArray(flat, 4, static_cast<int8_t>(0));
  EXPECT_EQ(flat[0], 0);
}

TEST(Geometry, EdgeAndNeighbourTests) {
  // 0 means the column is on the edge, 1 the row, -1 neither. A corner satisfies both and reports
  // the column.
  EXPECT_EQ(Check1LineColRow(0, 0, 19), 0);
  EXPECT_EQ(Check1LineColRow(5, 18, 19), 1);
  EXPECT_EQ(Check1LineColRow(5, 5, 19), -1);
  EXPECT_TRUE(Check1Line(0, 7, 19));
  EXPECT_TRUE(Check1Line(18, 19));
  EXPECT_FALSE(Check1Line(1, 1, 19));
  EXPECT_TRUE(Check2Line(1, 9, 19));
  // The far second line is size - 2, here 17.
  EXPECT_TRUE(Check2Line(9, 17, 19));
  EXPECT_FALSE(Check2Line(9, 9, 19));
  EXPECT_TRUE(NeighCoord(3, 3, 3, 4));
  EXPECT_FALSE(NeighCoord(3, 3, 4, 4));
  EXPECT_TRUE(CheckCrossCoord(3, 3, 4, 4));
  EXPECT_FALSE(CheckCrossCoord(3, 3, 3, 4));
  // Sum of both differences: |1 - 4| + |2 - 0| = 5.
  EXPECT_EQ(CoordIdxMinus(1, 2, 4, 0), 5);
  EXPECT_EQ(MinusCoord({1, 2}, {4, 0}), 5);
  // The result is held in eight bits, so 200 comes out as -56. Differences on a 19 board add up to
  // at most 36 and fit.
  EXPECT_EQ(GetAbsCoord(100, 100), static_cast<int8_t>(200));
  EXPECT_EQ(GetReverseColor(0), 1);
  EXPECT_EQ(GetReverseColor(1), 0);
  int16_t a = 1, b = 2;
  SwapValue(a, b);
  EXPECT_EQ(a, 2);
}

TEST(Geometry, CrossCoordFrom2Line) {
  struct Case {
    int col, row;
    std::vector<std::pair<int, int>> want;
  };
  // The wanted points are the diagonal neighbours on the edge line, the one with the higher
  // coordinate first. From (0,1) the other one would be off the board. (1,1) is on two second
  // lines, and the row decides: (0,2) is not listed.
  const Case cases[] = {
      {0, 1, {{1, 0}}},
      {1, 1, {{2, 0}, {0, 0}}},
      {5, 17, {{6, 18}, {4, 18}}},
      {1, 5, {{0, 6}, {0, 4}}},
      {17, 5, {{18, 6}, {18, 4}}},
      {5, 5, {}},
  };
  for (const Case& c : cases) {
    std::vector<JSCoordStruct> out;
    CrossCoordFrom2Line(19, c.col, c.row, out);
    ASSERT_EQ(out.size(), c.want.size()) << c.col << "," << c.row;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].col, c.want[i].first);
      EXPECT_EQ(out[i].row, c.want[i].second);
    }
  }
}

TEST(Lists, OrderedInsertionAndRemoval) {
  std::vector<JSCoordStruct> dsc;
  for (JSCoordStruct p : {JSCoordStruct{2, 3}, JSCoordStruct{5, 1}, JSCoordStruct{2, 7}, JSCoordStruct{5, 1},
                          JSCoordStruct{0, 0}})
    push_back_dsc(dsc, p);
  // Five points went in, but the second (5,1) is dropped. The order is by column, then by row,
  // both falling: (5,1), (2,7), (2,3), (0,0).
  ASSERT_EQ(dsc.size(), 4u);
  EXPECT_EQ(dsc[0].col, 5);
  EXPECT_EQ(dsc[1].col, 2);
  EXPECT_EQ(dsc[1].row, 7);
  EXPECT_EQ(dsc[2].row, 3);
  EXPECT_EQ(dsc[3].col, 0);
  std::vector<JSCoordStruct> asc;
  for (JSCoordStruct p : {JSCoordStruct{2, 3}, JSCoordStruct{5, 1}, JSCoordStruct{2, 1}}) push_back_asc(asc, p);
  EXPECT_EQ(asc[0].row, 1);
  EXPECT_EQ(asc[1].row, 3);
  EXPECT_EQ(asc[2].col, 5);

  std::vector<int16_t> v;
  RemoveVector(v, 3);
  EXPECT_TRUE(v.empty());
  for (int16_t x : {4, 1, 4, 9, 1}) push_back_asc(v, x);
  EXPECT_EQ(v, (std::vector<int16_t>{1, 4, 9}));
  std::vector<int16_t> d;
  for (int16_t x : {4, 1, 9}) push_back_dsc(d, x);
  EXPECT_EQ(d, (std::vector<int16_t>{9, 4, 1}));
  std::vector<int16_t> dup{3, 5, 3};
  RemoveVector(dup, 7);
  EXPECT_EQ(dup.size(), 3u);
  // Removes the first match only, so the later 3 stays.
  RemoveVector(dup, 3);
  EXPECT_EQ(dup, (std::vector<int16_t>{5, 3}));
  // The answer is inverted: 0 when the value is present, 1 when it is missing.
  EXPECT_EQ(isNotExist(dup, 5), 0);
  EXPECT_EQ(isNotExist(dup, 6), 1);

  std::vector<JSCoordCharStruct> cc;
  push_back_only(cc, 1, 2, 5);
  // The point alone decides what a duplicate is; the first value, 5, is kept and 9 is ignored.
  push_back_only(cc, 1, 2, 9);
  ASSERT_EQ(cc.size(), 1u);
  EXPECT_EQ(cc[0].value, 5);
  std::vector<JSCoordArrowStruct> libs{{1, 0, 2}, {0, 1, 1}};
  EXPECT_EQ(GetIndex(libs, 0, 1), 1);
  EXPECT_EQ(GetIndex(libs, 3, 3), -1);
  std::vector<JSCoordStruct*> owned{new JSCoordStruct{1, 1}, new JSCoordStruct{2, 2}};
  EXPECT_EQ(isNotExist(owned, 2, 2), 0);
  ClearCoordVector(owned);
  EXPECT_TRUE(owned.empty());
  std::vector<int16_t> t{1};
  // CopyVector replaces the old content, so the 1 is gone, while CopyCoordVec below appends.
  CopyVector(t, std::vector<int16_t>{7, 8});
  EXPECT_EQ(t, (std::vector<int16_t>{7, 8}));
  CopyCoordVec(t, std::vector<int16_t>{9});
  EXPECT_EQ(t, (std::vector<int16_t>{7, 8, 9}));
}

TEST(Lists, SortArray2VectorDscListsEmptyPointsLargestFirst) {
  JSPan pan;
  pan.SetSize(3);
  // Occupies the centre, whose value is 1 * 3 + 1 = 4, leaving eight of the nine points. The point
  // with value 0 must still be listed, as the last.
  pan.array[1][1] = 0;
  uint8_t** values = Create2ArrayUnChar(3);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) values[c][r] = static_cast<uint8_t>(c * 3 + r);
  std::vector<JSCoordCharStruct> out;
  SortArray2VectorDsc(values, pan.array, 3, out);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0].value, 8);
  EXPECT_EQ(out[7].value, 0);
  for (const auto& p : out) EXPECT_FALSE(p.col == 1 && p.row == 1);
  Delete2Array(values, 3);
}

TEST(Comparators, Orders) {
  // Rows are compared before columns here, unlike in push_back_dsc and push_back_asc. With equal
  // values, CompareCoordCharVector goes by column first: (0,9) comes before (1,0).
  EXPECT_TRUE(CompareCoordVector({5, 1}, {0, 2}));
  EXPECT_TRUE(CompareCoordVector({0, 2}, {1, 2}));
  EXPECT_TRUE(CompareCoordCharVector({9, 9, 1}, {0, 0, 2}));
  EXPECT_TRUE(CompareCoordCharVector({0, 9, 1}, {1, 0, 1}));
  EXPECT_TRUE(CompareCoordCharVectorDsc({0, 0, 5}, {0, 0, 4}));
  // Equal values must compare false, since a sort needs a strict order.
  EXPECT_FALSE(CompareCoordCharVectorDsc({0, 0, 4}, {9, 9, 4}));
  EXPECT_TRUE(CoordIdxSortIdx({9, 9, 1}, {0, 0, 2}));
  EXPECT_TRUE(ShortSortDescent(3, 2));
  EXPECT_TRUE(CharSortAscent(2, 3));
}

TEST(PanAndStone, LifeCycle) {
  JSPan* p = JSPan::NewInstance();
  EXPECT_EQ(p->size, 0);
  // There is no board until SetSize, so points may be read or written only after it.
  EXPECT_EQ(p->array, nullptr);
  p->SetSize(9);
  EXPECT_EQ(p->At(8, 8), -1);
  p->array[3][3] = 4;
  p->Clear();
  EXPECT_EQ(p->At(3, 3), -1);
  JSPan::DeleteInstance(p);

  JSStone* s = JSStone::NewInstance();
  // Murgi drops the last stone; on an empty list it must do nothing, and the count stays 0.
  s->Murgi();
  EXPECT_EQ(s->Count(), 0);
  s->WorkOne(0, 1, 2, 0);
  s->WorkOne(1, 3, 4, 1);
  EXPECT_EQ(s->Get(1).row, 4);
  s->Murgi();
  EXPECT_EQ(s->Count(), 1);
  StoneInfo z = JSStone::CreateStruct();
  EXPECT_EQ(z.seq, 0);
  // One stone is still in the list, so the total below reaches 0 only if deleting the list
  // releases it as well.
  JSStone::DeleteInstance(s);
  EXPECT_EQ(GetLiveCounts().Total(), 0);
}

}  // namespace
