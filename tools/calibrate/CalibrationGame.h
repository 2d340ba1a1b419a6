#pragma once
// One strength-test game played by a machine "student" (black) against the computer engine
// (white) behind the bridge, every stone valued and summed as the test screen does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtp/AIEngineService.h"

namespace calibration {

// Who plays the student's side.
struct StudentChoice {
  enum Kind { kGtp, kRandom } kind = kGtp;
  std::vector<std::string> command;  // the GTP engine's command line (kGtp)
  std::string name;
};

struct GameSetup {
  int size = 9;
  int presetEach = 5;   // random preset stones per colour
  uint32_t seed = 1;    // start position and random student
  int maxMoves = 200;   // moves after the preset stones
  int64_t studentTimeoutMicros = 20000000;
};

struct GameResult {
  bool ok = false;
  std::string error;
  int moves = 0;
  int studentMoves = 0;
  int studentWorthSum = 0;
  int computerWorthSum = 0;
  int strength = 0;           // (student worth sum - computer worth sum) / student moves
  int blackHalfPoints = 0;    // the count of the finished board, student black
  int whiteHalfPoints = 0;
  bool counted = false;
  double evaluationSeconds = 0;  // all waits for the engine's evaluations
  int evaluations = 0;
  double computerMoveSeconds = 0;  // all PB_GetAIEnginePos calls
  int computerMoves = 0;
};

// Plays one game from a random start (the record's MakeRankdomDol2) to two passes or the
// move limit. The computer engine must be fresh or reusable (PB_InitGame starts the board).
GameResult PlayCalibrationGame(varnok::platform::AIEngineService& computer, const StudentChoice& student,
                               const GameSetup& setup);

}  // namespace calibration
