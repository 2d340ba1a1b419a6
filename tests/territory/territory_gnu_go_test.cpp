/*
 * Plays three seeded 9 x 9 games from fixed six-stone openings, each with a GTP client and engine
 * process of its own, and scores the final board a second time. PB_GetTerritory turns the stones
 * into codes, CountHalfPoints combines codes, stones and captures, and the black-minus-white
 * result must lie close to the engine's.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Territory.h"
#include "platform/gtp/GtpSelfPlay.h"
#include "strength/GameScoring.h"
#include "tests/support/Installed.h"

using namespace varnok::platform;

// A few seeded games of GNU Go against itself: our count agrees with its final_score within
// one point. The long run over 200 games is tools/territory-check.
TEST(TerritoryGnuGo, CountAgreesWithTheEnginesFinalScore) {
  const char* gnugo = "/usr/games/gnugo";
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  const std::vector<GtpStone> starts[] = {
      {{{2, 2}, 1}, {{6, 6}, 2}, {{6, 2}, 1}, {{2, 6}, 2}, {{1, 5}, 1}, {{7, 3}, 2}},
      {{{3, 3}, 1}, {{5, 5}, 2}, {{5, 3}, 1}, {{3, 5}, 2}, {{1, 1}, 1}, {{7, 7}, 2}},
      {{{2, 5}, 1}, {{5, 2}, 2}, {{6, 6}, 1}, {{1, 2}, 2}, {{3, 7}, 1}, {{7, 1}, 2}},
  };
  int seed = 11;
  for (const auto& start : starts) {
    GtpClient client(RealClock::Shared());
    ASSERT_TRUE(client.Start({gnugo, "--mode", "gtp", "--level", "1", "--seed", std::to_string(seed++),
                              "--never-resign"}));
    std::string error;
    const auto game = PlaySelfGame(client, 9, 0.5, start, 250, 20000000, &error);
    client.Stop();
    ASSERT_TRUE(game) << error;
    ASSERT_TRUE(game->twoPasses);
    unsigned char codes[19 * 19];
    // PB_GetTerritory overwrites its board with codes, so it gets a copy: the count below needs
    // the untouched stones too.
    std::memcpy(codes, game->stones.data(), sizeof codes);
    ASSERT_EQ(PB_GetTerritory(9, 0, codes), 1);
    const auto half = strength::CountHalfPoints(codes, game->stones.data(), 9, game->capturedByBlack,
                                                game->capturedByWhite);
    // Half points become points, positive when black leads: 83 against 70 gives 6.5, compared with
    // 65 engine tenths.
    const double ours = (half.black - half.white) / 2.0;
    EXPECT_LE(std::fabs(ours - game->engineScoreTenths / 10.0), 1.0)
        << "seed " << seed - 1 << ": ours " << ours << ", engine " << game->engineScoreTenths / 10.0;
  }
}
