// What the student waits for the computer, as a ratio to the engine itself: from the student's
// stone to the computer's stone placed on the board by the test session (the screen draws it
// in the same frame), against GNU Go alone choosing a move
// (genmove) on the same positions, in the same run, on 9, 13 and 19 lines. The engine behind
// the test is GNU Go at its default level with the test's own settings; the reference is one
// more GNU Go process with the same settings that replays each position before it is asked.
// Real time: the session's ticks follow the wall clock at 60 a second. Per move:
//   valuation: the tap until the student's stone has been valued and read,
//   choice:    the computer choosing its move (on the engine's second process, at the same
//              time as the valuation),
//   waiting:   the engine (both processes) idle while the student waits for the stone,
//   locked:    the board still locked after the computer's stone is placed,
//   idle_locked: every moment between the tap and the board's unlock with the board locked
//              and the engine idle.
// Each figure is the median over the round's moves; run with three repetitions, the medians
// of the rounds are reported. The server is a silent peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "platform/core/Log.h"
#include "platform/gtp/GtpClient.h"
#include "platform/gtp/GtpEngine.h"
#include "platform/gtp/GtpProtocol.h"
#include "strength/HeadlessSession.h"

using Clock = std::chrono::steady_clock;
using varnok::platform::GtpEngineSettings;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Split {
  double total = 0, valuation = 0, waiting = 0, choice = 0, locked = 0, idleLocked = 0, longestFrame = 0;
  bool ok = false;
};

// GNU Go alone, with the test's settings, asked for white's move on a replayed position.
class BareEngine {
 public:
  explicit BareEngine(const GtpEngineSettings& s) : settings_(s), client_(varnok::platform::RealClock::Shared()) {}
  ~BareEngine() { client_.Stop(); }
  // The time of genmove on that position (board moves: col, row from the bottom, colour 0/1,
  // or a pass); negative when the engine failed.
  double Genmove(int size, const std::vector<std::array<int, 4>>& moves) {
    if (!client_.Running() && !client_.Start(settings_.command)) return -1;
    const double area = std::max(1.0, size * size / 81.0);
    char komi[32];
    std::snprintf(komi, sizeof komi, "komi %.1f", settings_.komi);
    std::vector<std::string> setup = {"boardsize " + std::to_string(size), "clear_board", komi};
    if (settings_.moveSeconds > 0) {
      setup.push_back("time_settings 0 " + std::to_string(std::lround(settings_.moveSeconds * area)) + " 1");
    }
    for (const auto& c : setup)
      if (!Ask(c)) return -1;
    for (const auto& m : moves) {
      const std::string where = m[3] ? varnok::platform::FormatVertex({m[0], size - 1 - m[1]}, size) : "pass";
      if (!Ask(std::string("play ") + (m[2] ? "white " : "black ") + where)) return -1;
    }
    if (settings_.randomSeed > 0 && !Ask("set_random_seed " + std::to_string(settings_.randomSeed))) return -1;
    const auto t0 = Clock::now();
    if (!Ask("genmove white")) return -1;
    return Ms(Clock::now() - t0);
  }

 private:
  bool Ask(const std::string& c) {
    const auto r = client_.Command(c, 120 * 1000 * 1000);
    return r && r->success;
  }
  GtpEngineSettings settings_;
  varnok::platform::GtpClient client_;
};

// A headless test session with GNU Go behind it; the server is a silent peer whose two
// replies are handed to the session.
class Rig {
 public:
  explicit Rig(int size) {
    varnok::platform::SetLogSink([](const std::string&) {});
    engine_ = std::make_shared<varnok::platform::GtpEngine>(GtpEngineSettings::Defaults());
    varnok::platform::InstallAIEngine(engine_);
    strength::HeadlessSetup setup;
    setup.size = size;
    setup.name = "Bench";
    test_ = std::make_unique<strength::HeadlessSession>(setup);
  }
  ~Rig() {
    test_.reset();
    varnok::platform::InstallAIEngine(nullptr);
    engine_.reset();
    varnok::platform::SetLogSink({});
  }

  // Ticks the session so that its clock follows the wall clock (60 ticks a second); returns
  // the longest tick.
  double Follow(Clock::time_point until) {
    double longest = 0;  // the longest tick
    while (Clock::now() < until) {
      const double behind = Ms(Clock::now() - start_) / 1000.0 - virtual_;
      if (behind >= 1.0 / 60) {
        const auto t0 = Clock::now();
        Session().Tick(1.f / 60);
        longest = std::max(longest, Ms(Clock::now() - t0));
        virtual_ += 1.0 / 60;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    return longest;
  }
  bool EngineBusy() { return engine_->Busy() || engine_->ChoosingAside(); }
  // Runs until pred holds (bounded), adding to *idleLocked every stretch with the board
  // locked and the engine idle, and to *idle every stretch with the engine idle.
  template <class Pred>
  bool RunUntil(Pred pred, double seconds, double* idleLocked = nullptr, double* idle = nullptr) {
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    auto last = Clock::now();
    while (Clock::now() < end) {
      if (pred()) return true;
      const bool wasIdle = !EngineBusy();
      const bool wasLocked = Locked();
      maxTick_ = std::max(maxTick_, Follow(Clock::now() + std::chrono::microseconds(500)));
      const auto now = Clock::now();
      const bool isIdle = !EngineBusy();
      if (idleLocked && wasIdle && wasLocked && isIdle && Locked()) *idleLocked += Ms(now - last);
      if (idle && wasIdle && isIdle) *idle += Ms(now - last);
      last = now;
    }
    return pred();
  }
  bool Locked() const { return Session().Surface()->Locked(); }
  TestSession& Session() const { return test_->Session(); }

  // The board list (A = B, nothing stored), ready, the board open.
  bool StartBoard() {
    if (!test_->OpenEmptyTest()) return false;
    start_ = Clock::now();
    virtual_ = 0;
    Session().ReadyToPlay();
    return RunUntil([&] { return Session().StudentsTurn(); }, 300);
  }

  // One student stone on a free point and the computer's answer, timed; the position the
  // computer answered in goes to *position.
  Split Move(std::vector<std::array<int, 4>>* position) {
    Split s;
    BKPanData* record = Session().Record();
    const int n = record->Header()->panSize;
    int col = -1, row = -1;
    for (int c = 2; c < n - 2 && col < 0; ++c)
      for (int r = 2; r < n - 2 && col < 0; ++r)
        if (!record->GetDolAlive(c, r) && record->ChecktDol(c, r, 0) == 1) col = c, row = r;
    if (col < 0) return s;
    const size_t before = record->Moves().size();
    const int measured = Session().Score().studentMoves;
    maxTick_ = 0;
    const auto tap = Clock::now();
    if (!Session().PlayStone(col, row)) return s;
    position->clear();
    for (const auto& d : record->Moves()) position->push_back({d->col, d->row, d->color, d->isStone});
    double idleLocked = 0, idle = 0, thinking = 0;
    std::optional<Clock::time_point> valued, drawn;
    auto last = Clock::now();
    const bool done = RunUntil([&] {
      const auto now = Clock::now();
      if (Session().Thinking()) thinking += Ms(now - last);
      last = now;
      if (!valued && Session().Score().studentMoves > measured) valued = now;
      if (!drawn && record->Moves().size() > before + 1) drawn = now;
      return valued && drawn && !Locked();
    }, 300, &idleLocked, &idle);
    if (!done) return s;
    const auto open = Clock::now();
    s.valuation = Ms(*valued - tap);
    s.total = Ms(*drawn - tap);
    s.choice = thinking;
    s.waiting = std::min(idle, s.total);
    s.locked = Ms(open - *drawn);
    s.idleLocked = idleLocked;
    s.longestFrame = maxTick_;
    s.ok = true;
    return s;
  }

 private:
  std::shared_ptr<varnok::platform::GtpEngine> engine_;
  std::unique_ptr<strength::HeadlessSession> test_;
  double maxTick_ = 0;
  Clock::time_point start_;
  double virtual_ = 0;
};

void BM_TapToComputerStone(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Rig rig(size);
  BareEngine bare(GtpEngineSettings::Defaults());
  if (!rig.StartBoard()) {
    state.SkipWithError("the board did not open (is GNU Go installed?)");
    return;
  }
  std::vector<double> total, valuation, waiting, choice, locked, idle, reference;
  double longest = 0;
  std::vector<std::array<int, 4>> position;
  for (auto _ : state) {
    const Split s = rig.Move(&position);
    if (!s.ok) {
      state.SkipWithError("a move did not come back");
      return;
    }
    state.SetIterationTime(s.total / 1000.0);
    state.PauseTiming();
    const double ref = bare.Genmove(size, position);
    state.ResumeTiming();
    if (ref < 0) {
      state.SkipWithError("the reference engine failed");
      return;
    }
    total.push_back(s.total);
    valuation.push_back(s.valuation);
    waiting.push_back(s.waiting);
    choice.push_back(s.choice);
    locked.push_back(s.locked);
    idle.push_back(s.idleLocked);
    reference.push_back(ref);
    longest = std::max(longest, s.longestFrame);
  }
  state.counters["tap_to_stone_ms"] = Median(total);
  state.counters["genmove_ms"] = Median(reference);
  state.counters["ratio"] = Median(total) / std::max(1e-3, Median(reference));
  state.counters["valuation_ms"] = Median(valuation);
  state.counters["waiting_ms"] = Median(waiting);
  state.counters["choice_ms"] = Median(choice);
  state.counters["locked_after_ms"] = Median(locked);
  state.counters["idle_locked_ms"] = Median(idle);
  state.counters["longest_frame_ms"] = longest;
}

}  // namespace

BENCHMARK(BM_TapToComputerStone)
    ->Arg(9)->Arg(13)->Arg(19)
    ->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(false)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
