// The analysis boards against a replay from scratch after take-backs, and the sub-area
// analysis against its literal form, over seeded random games.
#include <gtest/gtest.h>

#include "RandomGames.h"

using namespace enginetest;

namespace {

TEST(AnalysisReplay, TakeBacksLeaveTheAnalysisAsAReplayWould) {
  CrossCheckStats total;
  for (int size : {9, 13}) {
    CrossCheckOptions o;
    o.size = size;
    o.maxActions = size == 9 ? 160 : 100;
    o.analysis = true;
    o.replayAfterTakeBack = true;
    for (uint64_t seed = 0; seed < 3; ++seed) ASSERT_EQ(RunCrossCheckGame(5000 + seed + size, o, total), "");
  }
  EXPECT_GT(total.takeBacks, 20);
}

TEST(AnalysisReplay, SubAreaAnalysisMatchesItsLiteralForm) {
  CrossCheckStats total;
  CrossCheckOptions o;
  o.size = 9;
  o.maxActions = 120;
  o.analysis = true;
  o.consistency = false;
  o.subAreaReference = true;
  for (uint64_t seed = 0; seed < 3; ++seed) ASSERT_EQ(RunCrossCheckGame(7100 + seed, o, total), "");
  o.size = 13;
  o.maxActions = 150;
  ASSERT_EQ(RunCrossCheckGame(7200, o, total), "");
  EXPECT_GT(total.captures, 20);
}

}  // namespace
