// Random legal games on the rules engine, with the analysis off and on: placements and
// take-backs per second; and the random preset positions of the game record.
//
// Protocol (so that figures compare with other boards): a seeded generator; each turn draws
// random empty points without replacement from a kept list of empty points and plays the
// first legal one; a pass only when no empty point is legal; a game ends at two passes or
// at the move cap (300, and separately 1000, where captures are frequent).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "board/BKPanData.h"
#include "engine/JSBud.h"
#include "engine/JSMain.h"

using JSEngine::JSMain;

namespace {

struct Player {
  std::mt19937_64 rng{12345};
  std::vector<int> empty;
  std::vector<int> where;  // index of each point in empty, -1 when occupied

  // Plays one game on a started engine; returns the number of stones placed.
  long Play(JSMain& m, int size, int cap) {
    empty.clear();
    where.assign(32 * 32, -1);
    for (int c = 0; c < size; ++c)
      for (int r = 0; r < size; ++r) Add(c * 32 + r);
    int color = 0, passes = 0;
    long stones = 0;
    for (int move = 0; move < cap && passes < 2; ++move) {
      size_t left = empty.size();
      bool placed = false;
      while (left > 0) {
        size_t i = static_cast<size_t>(rng() % left);
        int p = empty[i];
        Swap(i, left - 1);
        --left;
        if (m.PutStoneColor(p / 32, p % 32, color) == 1) {
          Remove(p);
          if (m.KillFirst()) do {
              Add((m.KillGetCol() - 1) * 32 + m.KillGetRow() - 1);
            } while (m.KillNext());
          placed = true;
          break;
        }
      }
      if (placed) {
        ++stones;
        passes = 0;
      } else {
        ++passes;
      }
      color = 1 - color;
    }
    return stones;
  }
  void Add(int p) {
    where[static_cast<size_t>(p)] = static_cast<int>(empty.size());
    empty.push_back(p);
  }
  void Swap(size_t i, size_t j) {
    std::swap(empty[i], empty[j]);
    where[static_cast<size_t>(empty[i])] = static_cast<int>(i);
    where[static_cast<size_t>(empty[j])] = static_cast<int>(j);
  }
  void Remove(int p) {
    size_t i = static_cast<size_t>(where[static_cast<size_t>(p)]);
    Swap(i, empty.size() - 1);
    empty.pop_back();
    where[static_cast<size_t>(p)] = -1;
  }
};

void BM_Placement(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int cap = static_cast<int>(state.range(1));
  const bool analysis = state.range(2) != 0;
  JSMain m;
  m.Init(size);
  m.SetExtraFlag(analysis);
  Player player;
  long stones = 0, games = 0, affected = 0;
  for (auto _ : state) {
    m.NewGame(0);
    stones += player.Play(m, size, cap);
    ++games;
    // Where the analysis time goes: strings re-analysed per placement.
    for (int s = 0; s < m.Bud().spaceSub.Count(); ++s)
      affected += static_cast<long>(m.Bud().spaceSub.Record(static_cast<int16_t>(s)).affected.size());
  }
  state.counters["moves/s"] = benchmark::Counter(static_cast<double>(stones), benchmark::Counter::kIsRate);
  state.counters["moves/game"] = static_cast<double>(stones) / static_cast<double>(games);
  if (analysis) state.counters["reanalysed/move"] = static_cast<double>(affected) / static_cast<double>(stones);
}

void BM_TakeBack(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int cap = static_cast<int>(state.range(1));
  const bool analysis = state.range(2) != 0;
  JSMain m;
  m.Init(size);
  m.SetExtraFlag(analysis);
  Player player;
  long undone = 0;
  for (auto _ : state) {
    state.PauseTiming();
    m.NewGame(0);
    player.Play(m, size, cap);
    state.ResumeTiming();
    while (m.GetMoveCount() > 0) {
      m.TakeBack();
      ++undone;
    }
  }
  state.counters["takebacks/s"] = benchmark::Counter(static_cast<double>(undone), benchmark::Counter::kIsRate);
}

void BM_MakeRankdomDol2(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Poco::AutoPtr<BKPanData> record(BKPanData::create(size));
  std::mt19937 rng(7);
  BKPanData::RandomSource random = [&rng](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % (n + 1)); };
  for (auto _ : state) {
    BKPanData::DolList out;
    record->MakeRankdomDol2(size, 5, 5, {}, out, random);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["positions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int analysis : {0, 1})
    for (int cap : {300, 1000})
      for (int size : {9, 13, 19}) b->Args({size, cap, analysis});
  b->ArgNames({"size", "cap", "analysis"})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_Placement)->Apply(Sizes);
BENCHMARK(BM_TakeBack)->Apply(Sizes);
BENCHMARK(BM_MakeRankdomDol2)->Arg(9)->Arg(13)->Arg(19)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
