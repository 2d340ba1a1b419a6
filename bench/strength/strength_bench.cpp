// What the student waits for the computer, as a ratio to the engine itself: from the student's
// tap to the computer's stone drawn on the test board, against GNU Go alone choosing a move
// (genmove) on the same positions, in the same run, on 9, 13 and 19 lines. The engine behind
// the test is GNU Go at its default level with the test's own settings; the reference is one
// more GNU Go process with the same settings that replays each position before it is asked.
// Real time: the frame clock follows the wall clock at 60 frames a second. Per move the wait
// is split into
//   valuation: the tap until the student's stone has been valued and read,
//   waiting:   the engine idle while the student waits (from the value read until the
//              computer is asked, and from its choice until the stone is drawn),
//   choice:    the computer choosing its move,
//   locked:    the board still locked after the computer's stone is drawn,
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
#include <thread>

#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/gtp/GtpClient.h"
#include "platform/gtp/GtpEngine.h"
#include "platform/gtp/GtpProtocol.h"
#include "platform/scene/SceneTestKit.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "strength/RivovAdureFieldLayer.h"

namespace tk = varnok::scene::testkit;
using Clock = std::chrono::steady_clock;
using varnok::platform::GtpEngineSettings;

namespace {

class SilentLink : public varnok::net::DatagramLink {
 public:
  bool SendTo(const uint8_t*, size_t, const ABSocketAddress&) override { return true; }
  size_t ReceiveFrom(uint8_t*, size_t, ABSocketAddress&, int64_t) override { return 0; }
};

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

class Rig {
 public:
  explicit Rig(int size) {
    varnok::platform::Deployment::Shared().Set("secret.digest", "bench-secret");
    varnok::platform::SetLogSink([](const std::string&) {});
    auto& assets = varnok::platform::Assets::Shared();
    assets.SetRoot(std::string(VARNOK_SOURCE_DIR) + "/assets");
    assets.SetSearchPaths({"imagefont", "images", "images/large", "flag"});
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    AppIni* ini = AppIni::getInstance();
    ini->Language = "en";
    ini->SystemCodeByte1 = 1;
    BPowerStepInfo2Ptr step(new BPowerStepInfo2());
    step->AStep = 1;
    step->ScoreLimit = 1000;
    ini->StepTable = {step};
    com_ = std::make_unique<ComServerManager>(std::make_shared<SilentLink>(),
                                              std::make_shared<varnok::platform::ManualClock>(),
                                              ComServerManager::Timing{0, 0, 0, 50});
    ComServerManager::replaceInstance(com_.get());
    engine_ = std::make_shared<varnok::platform::GtpEngine>(GtpEngineSettings::Defaults());
    varnok::platform::InstallAIEngine(engine_);
    harness_ = std::make_unique<tk::Harness>();
    scene_ = harness_->runEmptyScene();
    AppUserInfo::getInstance()->UserNo = 7;
    group_ = TestGroupInfo::create();
    group_->Owner = 7;
    group_->GroupKey = 7001;
    student_ = TestUserInfo::create();
    student_->Owner = 7;
    student_->GroupKey = 7001;
    student_->StudentNo = 42;
    student_->TryLevel = 1;
    student_->Name = "Bench";
    RivovAdureFieldLayer::MyBPowerLine = size;
    screen_ = RivovAdureFieldLayer::create(AppUserInfo::getInstance(), group_.get(), student_.get());
    scene_->addChild(screen_.get());
  }
  ~Rig() {
    screen_->removeFromParent();
    screen_.reset();
    harness_.reset();
    varnok::platform::InstallAIEngine(nullptr);
    engine_.reset();
    ComServerManager::replaceInstance(nullptr);
    com_.reset();
    AppIni::resetInstance();
    varnok::platform::SetLogSink({});
  }

  // Ticks the scene so that its clock follows the wall clock; returns the longest tick.
  double Follow(Clock::time_point until) {
    double longest = 0;
    while (Clock::now() < until) {
      const double behind = Ms(Clock::now() - start_) / 1000.0 - virtual_;
      if (behind >= 1.0 / 60) {
        const auto t0 = Clock::now();
        harness_->frames(1);
        longest = std::max(longest, Ms(Clock::now() - t0));
        virtual_ += 1.0 / 60;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    return longest;
  }
  // Runs until pred holds (bounded), adding to *idleLocked every stretch with the board
  // locked and the engine idle.
  template <class Pred>
  bool RunUntil(Pred pred, double seconds, double* idleLocked = nullptr, double* longest = nullptr) {
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    auto last = Clock::now();
    while (Clock::now() < end) {
      if (pred()) return true;
      const bool idle = Locked() && engine_->PB_GetLastWorthFlag() == 0;
      const double l = Follow(Clock::now() + std::chrono::microseconds(500));
      const auto now = Clock::now();
      if (idleLocked && idle && Locked() && engine_->PB_GetLastWorthFlag() == 0) *idleLocked += Ms(now - last);
      last = now;
      if (longest) *longest = std::max(*longest, l);
    }
    return pred();
  }
  bool Locked() const { return screen_->GetPanView()->GetLockFlag(); }

  // The board list (A = B, nothing stored), the ready screen, Yes, the board open.
  bool StartBoard(int size) {
    start_ = Clock::now();
    virtual_ = 0;
    Follow(Clock::now() + std::chrono::milliseconds(200));
    Deliver(3613, [&](JDMsgClass& m) {
      m.push(uint32_t{7});
      m.push(int64_t{7001});
      m.push(uint32_t{42});
      m.push(int16_t{0});
      m.push(int32_t{0});
      m.push(int32_t{0});
      m.push(int32_t{0});
    });
    screen_->GetBoards()->Board(0)->boardSize = static_cast<uint8_t>(size);
    Deliver(3611, [](JDMsgClass& m) {
      m.push(uint32_t{7});
      m.push(int32_t{1});
    });
    Follow(Clock::now() + std::chrono::milliseconds(400));
    if (!screen_->GetReadyLayer()) return false;
    tk::Tap(screen_->GetReadyLayer()->GetYesButton());
    return RunUntil([&] { return !Locked(); }, 300);
  }

  // One student stone on a free point and the computer's answer, timed; the position the
  // computer answered in goes to *position.
  Split Move(std::vector<std::array<int, 4>>* position) {
    Split s;
    BKPanView* view = screen_->GetPanView();
    BKPanData* record = view->GetPanData();
    const int n = record->Header()->panSize;
    int col = -1, row = -1;
    for (int c = 2; c < n - 2 && col < 0; ++c)
      for (int r = 2; r < n - 2 && col < 0; ++r)
        if (!record->GetDolAlive(c, r) && record->ChecktDol(c, r, 0) == 1) col = c, row = r;
    if (col < 0) return s;
    const size_t before = record->Moves().size();
    const int measured = screen_->GetScore().studentMoves;
    const auto tap = Clock::now();
    tk::TapAt(view->convertToWorldSpace(view->GetBKPointByColRow(col, row)->centre));
    if (record->Moves().size() != before + 1) return s;
    position->clear();
    for (const auto& d : record->Moves()) position->push_back({d->col, d->row, d->color, d->isStone});
    double idle = 0, longest = 0;
    if (!RunUntil([&] { return screen_->GetScore().studentMoves > measured; }, 300, &idle)) return s;
    const auto valued = Clock::now();
    if (!RunUntil([&] { return screen_->GetThinkingMark()->isVisible() || record->Moves().size() > before + 1; }, 5, &idle)) return s;
    const auto asked = Clock::now();
    if (!RunUntil([&] { return !screen_->GetThinkingMark()->isVisible(); }, 300, &idle, &longest)) return s;
    const auto chosen = Clock::now();
    if (!RunUntil([&] { return record->Moves().size() > before + 1; }, 5, &idle)) return s;
    const auto drawn = Clock::now();
    if (!RunUntil([&] { return !Locked(); }, 300, &idle)) return s;
    const auto open = Clock::now();
    s.valuation = Ms(valued - tap);
    s.waiting = Ms(asked - valued) + Ms(drawn - chosen);
    s.choice = Ms(chosen - asked);
    s.total = Ms(drawn - tap);
    s.locked = Ms(open - drawn);
    s.idleLocked = idle;
    s.longestFrame = longest;
    s.ok = true;
    return s;
  }

 private:
  template <class Fill>
  void Deliver(uint16_t command, Fill fill) {
    JDMsgPtr m(JDMsgClass::create());
    fill(*m);
    m->MakeHeader(command, int64_t{1}, false);
    m->Position = JDMsgClass::HeaderSize;
    screen_->onComSuccess(m.get(), command, ABSocketAddress("127.0.0.1", 1), 1);
  }

  std::unique_ptr<ComServerManager> com_;
  std::shared_ptr<varnok::platform::GtpEngine> engine_;
  std::unique_ptr<tk::Harness> harness_;
  varnok::scene::Scene* scene_ = nullptr;
  Poco::AutoPtr<TestGroupInfo> group_;
  Poco::AutoPtr<TestUserInfo> student_;
  Poco::AutoPtr<RivovAdureFieldLayer> screen_;
  Clock::time_point start_;
  double virtual_ = 0;
};

void BM_TapToComputerStone(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Rig rig(size);
  BareEngine bare(GtpEngineSettings::Defaults());
  if (!rig.StartBoard(size)) {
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
