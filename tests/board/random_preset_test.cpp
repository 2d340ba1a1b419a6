// Random preset positions.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "board/BKPanData.h"

using Poco::AutoPtr;

namespace {

// Turns a seed into a repeatable draw function, so a failing position comes back under the same
// seed.
BKPanData::RandomSource Seeded(uint32_t seed) {
  // The generator sits behind a shared_ptr because the lambda holds it by value: copies of the
  // lambda then continue one sequence instead of each replaying it from the seed.
  auto rng = std::make_shared<std::mt19937>(seed);
  // Like GetRandomNum: 0..n inclusive, so n itself comes up and must be redrawn.
  return [rng](int n) { return n <= 0 ? 0 : static_cast<int>((*rng)() % static_cast<uint32_t>(n + 1)); };
}

TEST(MakeRankdomDol2, KeepsFirstAndCentreLinesFreeAndAlternates) {
  for (int size : {9, 13, 19}) {
    AutoPtr<BKPanData> r(BKPanData::create(size));
    for (uint32_t seed = 0; seed < 50; ++seed) {
      BKPanData::DolList out;
      r->MakeRankdomDol2(size, 5, 5, {}, out, Seeded(seed));
      ASSERT_EQ(out.size(), 10u);
      std::set<int> seen;
      for (size_t i = 0; i < out.size(); ++i) {
        const BKDolData& d = *out[i];
        EXPECT_EQ(d.color, i % 2);
        EXPECT_EQ(d.played, 0);
        EXPECT_EQ(d.isStone, 1);
        EXPECT_EQ(d.alive, 1);
        EXPECT_GE(d.col, 1);
        EXPECT_LE(d.col, size - 2);
        EXPECT_GE(d.row, 1);
        EXPECT_LE(d.row, size - 2);
        EXPECT_NE(d.col, size / 2);
        EXPECT_NE(d.row, size / 2);
        // Rows stay below 32, so col * 32 + row is unique per point and a failed insert means a
        // point was used twice.
        EXPECT_TRUE(seen.insert(d.col * 32 + d.row).second);
      }
    }
  }
}

TEST(MakeRankdomDol2, DefaultSourceWorksToo) {
  AutoPtr<BKPanData> r(BKPanData::create(19));
  BKPanData::DolList out;
  r->MakeRankdomDol2(19, 5, 5, {}, out);
  ASSERT_EQ(out.size(), 10u);
  for (const auto& d : out) {
    EXPECT_NE(d->col, 9);
    EXPECT_NE(d->row, 9);
  }
}

TEST(MakeRankdomDol3, GivenStonesFirstThenRandomOnesNeverOnExcludedPoints) {
  AutoPtr<BKPanData> r(BKPanData::create(5));
  // 5 x 5 without the first line leaves 9 points; 3 are given.
  BKPanData::DolList given;
  given.push_back(AutoPtr<BKDolData>(BKDolData::create(1, 1, 0, 1, 1, 0, 0)));
  given.push_back(AutoPtr<BKDolData>(BKDolData::create(2, 2, 1, 1, 1, 0, 1)));
  given.push_back(AutoPtr<BKDolData>(BKDolData::create(3, 3, 0, 1, 1, 0, 2)));
  for (uint32_t seed = 0; seed < 30; ++seed) {
    // The output starts as a copy of the given stones, so the random ones begin at index 3 and
    // their colours alternate from there.
    BKPanData::DolList out = given;
    r->MakeRankdomDol3(5, 2, 2, given, out, Seeded(seed));
    ASSERT_EQ(out.size(), 7u);
    for (size_t i = 3; i < out.size(); ++i) {
      EXPECT_EQ(out[i]->color, (i - 3) % 2);
      for (const auto& g : given) EXPECT_FALSE(out[i]->col == g->col && out[i]->row == g->row);
    }
  }
}

TEST(MakeRankdomDol3, StopsWhenTheCandidatesRunOut) {
  AutoPtr<BKPanData> r(BKPanData::create(5));
  BKPanData::DolList out;
  r->MakeRankdomDol3(5, 7, 7, {}, out, Seeded(3));
  // Nine candidates: seven black, then the two left for white, then the extra blacks.
  ASSERT_EQ(out.size(), 9u);
  int black = 0;
  // With whites at indices 1 and 3, the blacks hold 0, 2 and 4 to 8.
  for (const auto& d : out) black += d->color == 0;
  EXPECT_EQ(black, 7);
  EXPECT_EQ(out[0]->color, 0);
  EXPECT_EQ(out[1]->color, 1);
  EXPECT_EQ(out[3]->color, 1);
  EXPECT_EQ(out[4]->color, 0);
  BKPanData::DolList none;
  // On size 2 the range 1..size - 2 is empty, so the list stays empty.
  AutoPtr<BKPanData> tiny(BKPanData::create(2));
  tiny->MakeRankdomDol2(2, 3, 3, {}, none, Seeded(1));
  EXPECT_TRUE(none.empty());
}

TEST(MakeRankdomDol2, OccupiedAndIllegalPointsAreNoCandidates) {
  AutoPtr<BKPanData> r(BKPanData::create(7));
  // Fill every candidate but one (7 x 7: cols/rows 1, 2, 4, 5 -> 16 points).
  int placed = 0;
  // Colouring by (c + row) % 2 gives neighbours opposite colours, and each stone keeps two
  // liberties outside its 2 x 2 block, so nothing is captured while filling.
  for (int c : {1, 2, 4, 5})
    for (int row : {1, 2, 4, 5})
      if (!(c == 5 && row == 5)) placed += r->PrevDol(c, row, (c + row) % 2) == 1;
  ASSERT_EQ(placed, 15);
  BKPanData::DolList out;
  // Six stones are asked for, but only (5, 5) is left.
  r->MakeRankdomDol2(7, 3, 3, {}, out, Seeded(9));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->col, 5);
  EXPECT_EQ(out[0]->row, 5);
}

}  // namespace
