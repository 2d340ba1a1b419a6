// Start to a usable login screen with warm caches: the reference server on loopback (fresh
// database, cache files written by one start before timing), then each iteration is a new
// start of the client (launch, loading scene, service state, router, main server, settings
// date, both lists replayed from their caches) until the login scene is drawn. The frame loop
// runs at 60 frames a second of real time, as on a device; reported are the frames and the
// milliseconds it took.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/LoginScene.h"
#include "platform/core/Log.h"
#include "tests/support/ShellTestKit.h"

namespace {

class StartRun : public shelltest::ShellTest {
 public:
  void TestBody() override {}
  // One start; returns the frames until the login scene ran, and the real milliseconds.
  std::pair<int, double> Start(bool first) {
    if (first) {
      Launch();
    } else {
      Relaunch();
    }
    const auto begin = std::chrono::steady_clock::now();
    const auto frame = std::chrono::microseconds(16667);
    int frames = 0;
    while (Find<LoginScene>() == nullptr && frames < 60 * 20) {
      Harness().frames(1);
      ++frames;
      std::this_thread::sleep_until(begin + frame * frames);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    return {frames, ms};
  }
  int FetchedLists() { return Link().Sent(1004) + Link().Sent(1216); }
  std::string WritableDirPublic() const { return WritableDir(); }
};

void BM_WarmStartToLogin(benchmark::State& state) {
  varnok::platform::SetLogSink([](const std::string&) {});
  StartRun run;
  run.Start(true);  // writes both cache files
  double frames = 0, ms = 0;
  int fetched = 0;
  for (auto _ : state) {
    auto [f, t] = run.Start(false);
    frames += f;
    ms += t;
    fetched += run.FetchedLists();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frames"] = frames / n;
  state.counters["ms"] = ms / n;
  state.counters["lists_fetched"] = fetched / n;  // 0: both came from the caches
  varnok::platform::SetLogSink({});
}
BENCHMARK(BM_WarmStartToLogin)->Iterations(10)->Unit(benchmark::kMillisecond);

// The same without cache files, for comparison: both lists come from the server.
void BM_ColdStartToLogin(benchmark::State& state) {
  varnok::platform::SetLogSink([](const std::string&) {});
  StartRun run;
  run.Start(true);
  double frames = 0, ms = 0;
  for (auto _ : state) {
    std::remove((run.WritableDirPublic() + "rd2202.lsf").c_str());
    std::remove((run.WritableDirPublic() + "rd2213.lsf").c_str());
    auto [f, t] = run.Start(false);
    frames += f;
    ms += t;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frames"] = frames / n;
  state.counters["ms"] = ms / n;
  varnok::platform::SetLogSink({});
}
BENCHMARK(BM_ColdStartToLogin)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
