// Checks the territory library's count against GNU Go's own final_score on finished games.
//
// usage: varnok-territory-check [--games N] [--jobs J] [--seed S] [--levels 1,10]
//                               [--engine /usr/games/gnugo] [--show]
// Every game starts from 5 black and 5 white random stones (off the first line and the
// centre lines), is played by GNU Go against itself to two passes (levels taken in turn
// from --levels), and is counted both ways with komi 0.5. Prints the share of games whose
// counts agree within one point and the time per PB_GetTerritory call.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Territory.h"
#include "platform/gtp/GtpSelfPlay.h"
#include "strength/GameScoring.h"

using namespace varnok::platform;

namespace {

// Defaults stand for whatever the command line leaves out. hardware_concurrency may return 0 when
// the count is unknown, so jobs is held to at least 1.
struct Options {
  int games = 200;
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  unsigned seed = 1;
  std::vector<int> levels{1, 10};
  std::string engine = "/usr/games/gnugo";
  bool show = false;
};

// Result of one game. ok stays false on any early return from RunGame, and main then leaves the
// game out of all its figures. ours is black's score minus white's, in points.
struct Outcome {
  bool ok = false;
  bool twoPasses = false;
  double ours = 0;
  double engine = 0;
  double micros = 0;
  std::string diagram;
};

std::vector<GtpStone> RandomStart(int size, std::mt19937& rng) {
  std::vector<GtpPoint> candidates;
  for (int col = 1; col <= size - 2; ++col) {
    for (int row = 1; row <= size - 2; ++row) {
      if (col != size / 2 && row != size / 2) candidates.push_back({col, row});
    }
  }
  std::shuffle(candidates.begin(), candidates.end(), rng);
  std::vector<GtpStone> out;
  for (int i = 0; i < 10 && i < static_cast<int>(candidates.size()); ++i) out.push_back({candidates[i], i % 2 ? 2 : 1});
  return out;
}

// Draws the final stones on the left and the territory codes as digits on the right. Both arrays
// are indexed col * 19 + row whatever the board size, so the stride must stay 19 on a 9x9 board
// too.
std::string Diagram(const GtpFinishedGame& g, const unsigned char* codes) {
  std::string s;
  for (int row = 0; row < g.size; ++row) {
    for (int col = 0; col < g.size; ++col) s += ".XO"[g.stones[col * 19 + row]];
    s += "   ";
    for (int col = 0; col < g.size; ++col) s += static_cast<char>('0' + codes[col * 19 + row]);
    s += "\n";
  }
  return s;
}

// Plays and counts one game. Level and both seeds come from the index and the options, not from
// the worker thread, so any thread may take any game. With levels 1,10, even indexes play level 1
// and odd ones level 10.
Outcome RunGame(const Options& o, int index) {
  Outcome out;
  const int level = o.levels[static_cast<size_t>(index) % o.levels.size()];
  GtpClient client(RealClock::Shared());
  if (!client.Start({o.engine, "--mode", "gtp", "--level", std::to_string(level), "--seed",
                     std::to_string(o.seed + static_cast<unsigned>(index)), "--never-resign"})) {
    std::fprintf(stderr, "game %d: %s\n", index, client.LastError().c_str());
    return out;
  }
  std::mt19937 rng(o.seed * 7919u + static_cast<unsigned>(index));
  std::string error;
  const auto game = PlaySelfGame(client, 9, 0.5, RandomStart(9, rng), 300, 60000000, &error);
  // Stopped before the result is tested, so a failed game ends its engine as well.
  client.Stop();
  if (!game) {
    std::fprintf(stderr, "game %d: %s\n", index, error.c_str());
    return out;
  }
  unsigned char codes[19 * 19];
  // PB_GetTerritory takes the stones in codes and writes its answer over them. It works on a copy
  // because the counting and the diagram still need the stones.
  std::memcpy(codes, game->stones.data(), sizeof codes);
  const auto start = std::chrono::steady_clock::now();
  if (!PB_GetTerritory(9, 0, codes)) return out;
  out.micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  const auto half = strength::CountHalfPoints(codes, game->stones.data(), 9, game->capturedByBlack, game->capturedByWhite);
  out.ok = true;
  out.twoPasses = game->twoPasses;
  // Half points become points here: 90 against 73 gives 17 / 2.0 = 8.5.
  out.ours = (half.black - half.white) / 2.0;
  out.engine = game->engineScoreTenths / 10.0;
  out.diagram = Diagram(*game, codes);
  return out;
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on to the option's value, or gives null when the arguments have run out.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    // Handled before a value is fetched, since this option has none and would otherwise swallow
    // the next argument.
    if (a == "--show") { o.show = true; continue; }
    if (!(v = next())) return false;
    if (a == "--games") o.games = std::atoi(v);
    else if (a == "--jobs") o.jobs = std::max(1, std::atoi(v));
    else if (a == "--seed") o.seed = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    else if (a == "--engine") o.engine = v;
    else if (a == "--levels") {
      o.levels.clear();
      std::stringstream in(v);
      std::string part;
      while (std::getline(in, part, ',')) o.levels.push_back(std::atoi(part.c_str()));
      // RunGame takes the index modulo the number of levels, so the list must not be empty.
      if (o.levels.empty()) return false;
    } else return false;
  }
  return o.games > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: %s [--games N] [--jobs J] [--seed S] [--levels 1,10] [--engine PATH] [--show]\n", argv[0]);
    return 2;
  }
  // Sized before the threads start: each worker writes only the slots of the indexes it drew, so
  // no lock is needed and the vector must not grow meanwhile.
  std::vector<Outcome> outcomes(static_cast<size_t>(o.games));
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (int j = 0; j < o.jobs; ++j) {
    workers.emplace_back([&] {
      // The atomic increment hands out each index once; a worker stops when it draws one at or
      // past the number of games.
      for (int i; (i = next++) < o.games;) outcomes[static_cast<size_t>(i)] = RunGame(o, i);
    });
  }
  for (auto& w : workers) w.join();

  int counted = 0, finished = 0, agree = 0;
  double totalMicros = 0, maxMicros = 0;
  for (int i = 0; i < o.games; ++i) {
    const Outcome& r = outcomes[static_cast<size_t>(i)];
    if (!r.ok) continue;
    ++counted;
    totalMicros += r.micros;
    maxMicros = std::max(maxMicros, r.micros);
    // A game not ended by two passes still counts for the timing, but not for the agreement.
    if (!r.twoPasses) continue;
    ++finished;
    const bool near = std::fabs(r.ours - r.engine) <= 1.0;
    agree += near ? 1 : 0;
    if (!near && o.show) std::printf("game %d: ours %+.1f engine %+.1f\n%s\n", i, r.ours, r.engine, r.diagram.c_str());
  }
  std::printf("games %d, counted %d, ended by two passes %d\n", o.games, counted, finished);
  std::printf("within one point of the engine's final_score: %d of %d (%.1f %%)\n", agree, finished,
              finished ? 100.0 * agree / finished : 0.0);
  std::printf("PB_GetTerritory on 9x9: mean %.2f ms, max %.2f ms\n", counted ? totalMicros / counted / 1000 : 0.0,
              maxMicros / 1000);
  // Succeeds at 95 % agreement or more, compared in whole numbers: 200 finished games need 190.
  // With no finished game the check fails.
  return finished > 0 && agree * 100 >= 95 * finished ? 0 : 1;
}
