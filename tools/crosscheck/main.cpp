// engine_crosscheck [games-per-size] [first-seed] [--gnugo] [--analysis] [--replay]
// Plays seeded random games on 9, 13 and 19 lines and compares the engine after every action
// with the reference board (and GNU Go with --gnugo); --analysis switches the engine's
// analysis on, --replay also compares the analysis with a replay after every take-back.
// Prints the figures and the first disagreement; exits 1 on a disagreement.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GtpPeer.h"
#include "RandomGames.h"

using namespace enginetest;

int main(int argc, char** argv) {
  int games = 100;
  uint64_t seed = 1;
  bool gnugo = false, analysis = false, replay = false;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gnugo") == 0) gnugo = true;
    else if (std::strcmp(argv[i], "--analysis") == 0) analysis = true;
    else if (std::strcmp(argv[i], "--replay") == 0) replay = analysis = true;
    else if (positional == 0 && ++positional) games = std::atoi(argv[i]);
    else seed = std::strtoull(argv[i], nullptr, 10);
  }
  GtpPeer peer;
  if (gnugo && !peer.Ok()) {
    std::fprintf(stderr, "GNU Go is not available\n");
    return 2;
  }
  CrossCheckStats total;
  for (int size : {9, 13, 19}) {
    CrossCheckOptions o;
    o.size = size;
    o.maxActions = size * size * 3;
    o.analysis = analysis;
    o.replayAfterTakeBack = replay;
    o.gtp = gnugo ? &peer : nullptr;
    CrossCheckStats stats;
    for (int g = 0; g < games; ++g) {
      std::string e = RunCrossCheckGame(seed++, o, stats);
      if (!e.empty()) {
        std::printf("DISAGREEMENT %s\n", e.c_str());
        return 1;
      }
    }
    std::printf("%dx%d: %d games, %s\n", size, size, games, stats.Text().c_str());
    total.Add(stats);
  }
  std::printf("all: %s\n", total.Text().c_str());
  return 0;
}
