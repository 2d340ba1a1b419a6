#pragma once
// Seeded random games played on the engine, a plain reference board and (optionally) GNU Go
// side by side, compared after every action.
#include <cstdint>
#include <string>

namespace enginetest {

class GtpPeer;

struct CrossCheckOptions {
  int size = 9;
  int maxActions = 200;       // stones, passes and take-backs together
  bool analysis = false;      // engine analysis switch
  bool consistency = true;    // recompute strings and placement liberties after every action
  bool replayAfterTakeBack = false;  // compare analysis boards with a replay after take-backs
  bool subAreaReference = false;     // compare every string's sub-area analysis with the literal form
  GtpPeer* gtp = nullptr;     // also compare with GNU Go when set
};

struct CrossCheckStats {
  long stones = 0, passes = 0, takeBacks = 0, captures = 0, koRefusals = 0, suicideRefusals = 0,
       occupiedRefusals = 0, offBoardRefusals = 0, koRetakes = 0, gtpCommands = 0;
  void Add(const CrossCheckStats& o);
  std::string Text() const;
};

// Plays one game from the seed; returns an empty text, or the first disagreement with the
// seed, action number and what differed.
std::string RunCrossCheckGame(uint64_t seed, const CrossCheckOptions& options, CrossCheckStats& stats);

}  // namespace enginetest
