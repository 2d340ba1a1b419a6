// A stone placed through the board view on 19 x 19: touch down and up at the point, the view
// maps it, the record and rules engine place it and capture, the sprite is drawn and the
// captured ones removed. Random games (with captures) are prepared beforehand and replayed.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "board/BKPanView.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneTestKit.h"

using namespace varnok::scene;

namespace {

struct Move {
  int col, row;
};

// Random games of alternating colours, each until no legal point is found or 300 moves.
std::vector<std::vector<Move>> Games(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<Move>> games;
  for (int g = 0; g < count; ++g) {
    Poco::AutoPtr<BKPanData> record(BKPanData::create(19));
    std::vector<Move> moves;
    int color = 0;
    while (moves.size() < 300) {
      bool placed = false;
      for (int tries = 0; tries < 400 && !placed; ++tries) {
        const int c = static_cast<int>(rng() % 19), r = static_cast<int>(rng() % 19);
        if (record->PutDolColor(c, r, color) == 1) {
          moves.push_back({c, r});
          placed = true;
        }
      }
      if (!placed) break;
      color ^= 1;
    }
    games.push_back(std::move(moves));
  }
  return games;
}

void TapPlaces(benchmark::State& state, bool analysis) {
  varnok::platform::SetLogSink([](const std::string&) {});
  static const auto games = Games(8, 19);
  // The generated large pictures, as start-up chooses them (shapes when they are missing).
  varnok::platform::Assets::Shared().AddSearchPath("images/large");
  testkit::Harness harness;
  Scene* scene = harness.runEmptyScene();
  EventDispatcher* d = Director::getInstance()->getEventDispatcher();
  BKPanViewPtr view;
  size_t game = 0, move = games[0].size();
  int64_t captured = 0;
  auto fresh = [&] {
    if (view) view->removeFromParent();
    view = BKPanView::createTrainBig(19);
    if (!analysis) view->GetPanData()->SetExtraFlag(false);
    view->SetDirectPutFlag(true);
    view->setPosition(40, 540);
    scene->addChild(RawPtr(view));
    view->SetLockFlag(false);
    game = (game + 1) % games.size();
    move = 0;
  };
  for (auto _ : state) {
    if (move >= games[game].size()) {
      state.PauseTiming();
      fresh();
      state.ResumeTiming();
    }
    const Move m = games[game][move++];
    const Vec2 at = view->convertToWorldSpace(view->GetBKPointByColRow(m.col, m.row)->centre);
    d->touchBegan(1, at);
    d->touchEnded(1, at);
    captured += static_cast<int64_t>(view->GetCapturedSprites().size());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["captured_per_move"] =
      benchmark::Counter(static_cast<double>(captured) / static_cast<double>(std::max<int64_t>(1, state.iterations())));
  varnok::platform::SetLogSink(nullptr);
}

void BM_TapPlacesStone19(benchmark::State& state) { TapPlaces(state, true); }
void BM_TapPlacesStone19NoAnalysis(benchmark::State& state) { TapPlaces(state, false); }

BENCHMARK(BM_TapPlacesStone19)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapPlacesStone19NoAnalysis)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
