#pragma once
// Whole games played by a GTP engine against itself, for checks of the territory count.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtp/GtpClient.h"
#include "platform/gtp/GtpProtocol.h"

namespace varnok::platform {

// A stone of a starting position; colour 1 black, 2 white.
struct GtpStone {
  GtpPoint point;
  int colour = 1;
};

// The end of a game as the engine sees it.
struct GtpFinishedGame {
  int size = 0;
  std::array<uint8_t, 19 * 19> stones{};  // [col * 19 + engine row]: 0 empty, 1 black, 2 white
  int capturedByBlack = 0;                // stones black took off the board
  int capturedByWhite = 0;
  int16_t engineScoreTenths = 0;          // the engine's final_score, from black's side
  int moves = 0;                          // moves played after the start position
  bool twoPasses = false;                 // ended by two passes rather than the move limit
};

// Sets up an empty board (size, komi), places the start stones, lets the engine play both
// colours (black first) until two passes or maxMoves, and reads the final position, the
// captures and the engine's own final score. nullopt with the reason in *error.
std::optional<GtpFinishedGame> PlaySelfGame(GtpClient& client, int size, double komi,
                                            const std::vector<GtpStone>& start, int maxMoves,
                                            int64_t timeoutMicros, std::string* error);

}  // namespace varnok::platform
