// From the student's tap to the computer's stone drawn, on the real test screen with GNU Go at
// its default level behind the bridge, in real time (the frame clock follows the wall clock,
// 60 frames a second). The time is split into
//   evaluation: the tap until the student's stone has been valued and read,
//   polling:    from then until the 1 s tick asks the computer for its move,
//   choice:     the computer choosing its move on the adapter's thread,
//   drawn:      the choice read until the stone stands on the board;
// and the longest frame (one tick of the scene: actions, scheduler, the screen's polls) while
// the computer thinks. The server is a silent peer: its replies are handed to the screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/gtp/GtpEngine.h"
#include "platform/scene/SceneTestKit.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "strength/RivovAdureFieldLayer.h"

namespace tk = varnok::scene::testkit;
using Clock = std::chrono::steady_clock;

namespace {

class SilentLink : public varnok::net::DatagramLink {
 public:
  bool SendTo(const uint8_t*, size_t, const ABSocketAddress&) override { return true; }
  size_t ReceiveFrom(uint8_t*, size_t, ABSocketAddress&, int64_t) override { return 0; }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Split {
  double evaluation = 0, polling = 0, choice = 0, drawn = 0, total = 0, longestFrame = 0;
  bool ok = false;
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
    varnok::platform::InstallAIEngine(std::make_shared<varnok::platform::GtpEngine>(varnok::platform::GtpEngineSettings::Defaults()));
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
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    }
    return longest;
  }
  template <class Pred>
  bool RunUntil(Pred pred, double seconds, double* longest = nullptr) {
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (Clock::now() < end) {
      if (pred()) return true;
      const double l = Follow(Clock::now() + std::chrono::milliseconds(1));
      if (longest) *longest = std::max(*longest, l);
    }
    return pred();
  }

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
    return RunUntil([&] { return !screen_->GetPanView()->GetLockFlag(); }, 120);
  }

  // One student stone on a free point and the computer's answer, timed.
  Split Move() {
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
    if (!RunUntil([&] { return screen_->GetScore().studentMoves > measured; }, 120)) return s;
    const auto valued = Clock::now();
    if (!RunUntil([&] { return screen_->GetThinkingMark()->isVisible() || record->Moves().size() > before + 1; }, 5)) return s;
    const auto asked = Clock::now();
    double longest = 0;
    if (!RunUntil([&] { return !screen_->GetThinkingMark()->isVisible(); }, 120, &longest)) return s;
    const auto chosen = Clock::now();
    if (!RunUntil([&] { return record->Moves().size() > before + 1; }, 5)) return s;
    const auto drawn = Clock::now();
    s.evaluation = Ms(valued - tap);
    s.polling = Ms(asked - valued);
    s.choice = Ms(chosen - asked);
    s.drawn = Ms(drawn - chosen);
    s.total = Ms(drawn - tap);
    s.longestFrame = longest;
    s.ok = true;
    // Back to the student once the computer's stone is valued too.
    RunUntil([&] { return !view->GetLockFlag(); }, 120);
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
  if (!rig.StartBoard(size)) {
    state.SkipWithError("the board did not open (is GNU Go installed?)");
    return;
  }
  Split sum;
  int moves = 0;
  double longest = 0;
  for (auto _ : state) {
    const Split s = rig.Move();
    if (!s.ok) {
      state.SkipWithError("a move did not come back");
      return;
    }
    state.SetIterationTime(s.total / 1000.0);
    sum.evaluation += s.evaluation;
    sum.polling += s.polling;
    sum.choice += s.choice;
    sum.drawn += s.drawn;
    longest = std::max(longest, s.longestFrame);
    ++moves;
  }
  state.counters["evaluation_ms"] = sum.evaluation / moves;
  state.counters["polling_ms"] = sum.polling / moves;
  state.counters["choice_ms"] = sum.choice / moves;
  state.counters["drawn_ms"] = sum.drawn / moves;
  state.counters["longest_frame_ms"] = longest;
}

}  // namespace

BENCHMARK(BM_TapToComputerStone)->Arg(9)->Arg(13)->Arg(19)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
