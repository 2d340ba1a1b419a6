#include <unistd.h>

#include <gtest/gtest.h>

#include "CalibrationGame.h"
#include "platform/gtp/GtpEngine.h"
#include "tests/support/Installed.h"

using namespace varnok::platform;

// The random legal mover measures weaker than GNU Go on the same starts, the computer's own
// moves are worth nothing, and every finished board is counted.
TEST(Calibration, ARandomMoverMeasuresWeakerThanGnuGo) {
  const char* gnugo = "/usr/games/gnugo";
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  calibration::StudentChoice gtp;
  gtp.command = {gnugo, "--mode", "gtp", "--level", "1", "--seed", "5", "--never-resign"};
  calibration::StudentChoice random;
  random.kind = calibration::StudentChoice::kRandom;
  for (uint32_t seed : {3u}) {
    calibration::GameSetup setup;
    setup.seed = seed;
    GtpEngineSettings settings = GtpEngineSettings::Defaults();
    settings.command = {gnugo, "--mode", "gtp", "--level", "1", "--seed", std::to_string(seed)};
    calibration::GameResult results[2];
    int i = 0;
    for (const auto* student : {&gtp, &random}) {
      GtpEngine computer(settings);
      results[i] = calibration::PlayCalibrationGame(computer, *student, setup);
      ASSERT_TRUE(results[i].ok) << results[i].error;
      EXPECT_TRUE(results[i].counted);
      EXPECT_GT(results[i].studentMoves, 0);
      EXPECT_EQ(results[i].computerWorthSum, 0);
      EXPECT_TRUE(computer.Healthy());
      ++i;
    }
    EXPECT_GT(results[0].strength, results[1].strength) << "seed " << seed;
    EXPECT_LT(results[1].strength, -20) << "seed " << seed;
    // GNU Go holds its own against the same engine; the random mover loses by a wide margin.
    EXPECT_GT(results[0].blackHalfPoints - results[0].whiteHalfPoints,
              results[1].blackHalfPoints - results[1].whiteHalfPoints);
  }
}
