// Seeded random games compared move by move with a separately written reference board and,
// when it is installed, with GNU Go over GTP.
#include <gtest/gtest.h>

#include "GtpPeer.h"
#include "RandomGames.h"
#include "tests/support/Installed.h"

using namespace enginetest;

namespace {

struct Case {
  int size;
  int games;
  int actions;
  bool analysis;
};

TEST(CrossCheck, RandomGamesAgreeWithReferenceBoard) {
  // A small seeded set; tools/crosscheck runs the large ones.
  const Case cases[] = {{9, 20, 250, false}, {13, 5, 300, false}, {19, 2, 500, false},
                        {9, 6, 200, true},   {19, 1, 200, true},  {5, 30, 120, false}};
  CrossCheckStats total;
  uint64_t seed = 1000;
  for (const Case& c : cases) {
    CrossCheckOptions o;
    o.size = c.size;
    o.maxActions = c.actions;
    o.analysis = c.analysis;
    for (int g = 0; g < c.games; ++g) {
      std::string e = RunCrossCheckGame(seed++, o, total);
      ASSERT_EQ(e, "");
    }
  }
  // The set must really exercise the rules it checks.
  EXPECT_GT(total.captures, 300);
  EXPECT_GT(total.koRefusals, 10);
  EXPECT_GT(total.koRetakes, 3);
  EXPECT_GT(total.suicideRefusals, 50);
  EXPECT_GT(total.takeBacks, 100);
  EXPECT_GT(total.passes, 20);
  RecordProperty("stats", total.Text());
  std::printf("%s\n", total.Text().c_str());
}

TEST(CrossCheck, RandomGamesAgreeWithGnuGo) {
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  GtpPeer gnugo;
  ASSERT_TRUE(gnugo.Ok()) << "GNU Go did not start";
  CrossCheckStats total;
  const Case cases[] = {{9, 3, 200, false}, {13, 1, 250, false}, {19, 1, 300, false}};
  uint64_t seed = 77;
  for (const Case& c : cases) {
    CrossCheckOptions o;
    o.size = c.size;
    o.maxActions = c.actions;
    o.gtp = &gnugo;
    o.consistency = false;
    for (int g = 0; g < c.games; ++g) ASSERT_EQ(RunCrossCheckGame(seed++, o, total), "");
  }
  EXPECT_GT(total.gtpCommands, 1000);
  std::printf("%s\n", total.Text().c_str());
}

}  // namespace
