// A long run of games frees every engine object and record it made.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/JSBud.h"
#include "engine/JSLiveCount.h"
#include "engine/JSMain.h"

using namespace JSEngine;

namespace {

// Random game: a few random points per turn, the first legal one, take-backs now and then.
void PlayGame(std::mt19937_64& rng, int size, int cap, bool analysis) {
  JSMain m;
  m.Init(size);
  m.SetExtraFlag(analysis);
  m.NewGame(0);
  int color = 0, passes = 0;
  for (int move = 0; move < cap && passes < 2; ++move) {
    if (m.GetMoveCount() > 0 && rng() % 16 == 0) {
      m.TakeBack();
      color = 1 - color;
      continue;
    }
    bool placed = false;
    for (int attempt = 0; attempt < 12 && !placed; ++attempt) {
      // One draw a statement, so that the games are the same on every CPU (argument order is not).
      const int col = static_cast<int>(rng() % size);
      const int row = static_cast<int>(rng() % size);
      placed = m.PutStoneColor(col, row, color) == 1;
    }
    passes = placed ? 0 : passes + 1;
    color = 1 - color;
  }
  // Some games end in a new game on the same engine, some with a re-size.
  if (rng() % 4 == 0) m.NewGame(0);
  if (rng() % 8 == 0) {
    m.Init(size == 9 ? 13 : 9);
    m.NewGame(0);
  }
}

TEST(Leak, TenThousandGamesLeaveEveryLiveCounterAtZero) {
  ASSERT_EQ(GetLiveCounts().Total(), 0);
  std::mt19937_64 rng(2024);
  for (int game = 0; game < 10000; ++game) {
    const int size = game % 10 == 0 ? 19 : (game % 3 == 0 ? 13 : 9);
    PlayGame(rng, size, size == 19 ? 40 : 60, game % 200 == 7);
    if (game % 1000 == 0) {
      ASSERT_EQ(GetLiveCounts().Total(), 0) << "after game " << game;
    }
  }
  const JSLiveCounts c = GetLiveCounts();
  EXPECT_EQ(c.mains, 0);
  EXPECT_EQ(c.buds, 0);
  EXPECT_EQ(c.pans, 0);
  EXPECT_EQ(c.stoneLists, 0);
  EXPECT_EQ(c.stoneInfos, 0);
  EXPECT_EQ(c.stringInfos, 0);
  EXPECT_EQ(c.diedInfos, 0);
  EXPECT_EQ(c.spaceSubs, 0);
  EXPECT_EQ(c.safetyLists, 0);
  EXPECT_EQ(c.chasuUndo, 0);
}

TEST(Leak, CountersFollowMovesAndTakeBacks) {
  {
    JSMain m;
    m.Init(9);
    m.SetExtraFlag(true);
    m.NewGame(0);
    ASSERT_EQ(m.PutStoneColor(4, 4, 0), 1);
    ASSERT_EQ(m.PutStoneColor(4, 5, 1), 1);
    JSLiveCounts c = GetLiveCounts();
    EXPECT_EQ(c.mains, 1);
    EXPECT_EQ(c.stoneInfos, 2);
    EXPECT_EQ(c.stringInfos, 2);
    EXPECT_EQ(c.diedInfos, 2);
    EXPECT_GE(c.spaceSubs, 2);
    EXPECT_EQ(c.safetyLists, 2);
    EXPECT_EQ(c.chasuUndo, 2);
    m.TakeBack();
    m.TakeBack();
    c = GetLiveCounts();
    EXPECT_EQ(c.stoneInfos + c.stringInfos + c.diedInfos + c.spaceSubs + c.safetyLists + c.chasuUndo, 0);
  }
  EXPECT_EQ(GetLiveCounts().Total(), 0);
}

}  // namespace
