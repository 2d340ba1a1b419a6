// Start-up and screen metrics: the screen classes at their edges, the launch order, the
// stored language, background and foreground, scene switching and the native entry.
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/SceneSwitch.h"
#include "app/ScreenMetrics.h"
#include "device/DeviceServices.h"
#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/scene/Audio.h"
#include "platform/scene/SceneTestKit.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;

namespace {

// Link that needs no network: SendTo reports success for whatever it is given and ReceiveFrom
// returns 0 at once, so a ComServerManager built on it can run its thread while no datagram leaves
// or arrives.
class SilentLink : public varnok::net::DatagramLink {
 public:
  bool SendTo(const uint8_t*, size_t, const ABSocketAddress&) override { return true; }
  size_t ReceiveFrom(uint8_t*, size_t, ABSocketAddress&, int64_t) override { return 0; }
};

// Device whose answers the tests choose: `language` may be changed between two calls of
// determinResolution, and each orientation request is appended to `orientations` in call order.
class FakeDevice : public DeviceServices {
 public:
  std::string language = "ja";
  std::vector<int> orientations;
  std::string GetLanguage() override { return language; }
  void setOrientationDevice(int o) override { orientations.push_back(o); }
};

// Gives each test fresh process-wide state (store, settings, device, transport, log sink) and puts
// back the search paths and the transport afterwards. The director's view is not made here, so a
// test calls Frame before it launches anything.
class Startup : public ::testing::Test {
 protected:
  Startup() {
    auto& a = varnok::platform::Assets::Shared();
    oldPaths_ = a.SearchPaths();
    // Emptied so that a test can compare the whole list of search paths with what the launch
    // itself adds.
    a.SetSearchPaths({});
    varnok::platform::KeyValueStore::Shared().Reset();
    device_ = std::make_shared<FakeDevice>();
    InstallDeviceServices(device_);
    AppIni::resetInstance();
    transport_ = std::make_unique<ComServerManager>(
        std::make_shared<SilentLink>(), varnok::platform::RealClock::Shared(),
        ComServerManager::Timing{1, 1, 1, 50});
    // Only a raw pointer is lent here; transport_ stays the owner. The earlier instance is kept
    // because it has to be back in place before transport_ is destroyed.
    previous_ = ComServerManager::replaceInstance(transport_.get());
    varnok::platform::SetLogSink([this](const std::string& l) { log_.push_back(l); });
  }
  // The order matters. The log sink captures `this`, so it goes first; the transport thread is
  // stopped before the harness goes away; and the previous manager is reinstated before transport_
  // is freed, so the singleton does not point at a dead object.
  ~Startup() override {
    varnok::platform::SetLogSink({});
    transport_->stopThread();
    harness_.reset();
    ComServerManager::replaceInstance(previous_);
    transport_.reset();
    SetLoadingSceneFactory({});
    SetLoginSceneFactory({});
    SetMainSceneFactory({});
    SetMainLayerCalls({});
    ReleaseAppDelegate();
    InstallDeviceServices(nullptr);
    AppIni::resetInstance();
    varnok::platform::KeyValueStore::Shared().Reset();
    varnok::platform::Assets::Shared().SetSearchPaths(oldPaths_);
  }
  // A director whose view has the frame size, as the platform glue makes it before launch.
  void Frame(float w, float h) {
    harness_ = std::make_unique<tk::Harness>(sc::Size(w, h), sc::Size(w, h));
    harness_->director()->setView(std::make_shared<sc::FrameView>("Varnok", sc::Size(w, h)));
  }
  // Looks for a substring in every line logged since the fixture was built, so in a test that
  // launches several times a line from an earlier launch also matches.
  bool Logged(const std::string& text) const {
    for (const auto& l : log_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  sc::Director* director() { return sc::Director::getInstance(); }

  std::shared_ptr<FakeDevice> device_;
  std::unique_ptr<tk::Harness> harness_;
  std::unique_ptr<ComServerManager> transport_;
  ComServerManager* previous_ = nullptr;
  std::vector<std::string> log_;
  std::vector<std::string> oldPaths_;
};

// The short side decides the class and the orientation decides the design size. A 1079x1920 frame
// is one pixel under the edge: the design stays 1080x1920, but the scale factor drops to 0.5 with
// images/small and type 0, while 1080x1920 gets 1.0, images/large and type 1.
TEST_F(Startup, ScreenClassesAtTheirEdges) {
  struct Case {
    float w, h;
    bool portrait;
    float factor;
    const char* directory;
    int type;
  } cases[] = {
      {1080, 1920, true, 1.0f, "images/large", 1},  {1079, 1920, true, 0.5f, "images/small", 0},
      {1920, 1080, false, 1.0f, "images/large", 1}, {1920, 1079, false, 0.5f, "images/small", 0},
      {1000, 1000, false, 0.5f, "images/small", 0},  // square counts as landscape
      {1440, 2560, true, 1.0f, "images/large", 1},   {720, 1280, true, 0.5f, "images/small", 0},
  };
  for (const Case& c : cases) {
    Frame(c.w, c.h);
    VarnokNativeAppInit(nullptr);
    ASSERT_TRUE(GetAppDelegate()->applicationDidFinishLaunching());
    const sc::Size design = director()->getView()->getDesignResolutionSize();
    EXPECT_EQ(CheckPortraitScreen(), c.portrait) << c.w << "x" << c.h;
    EXPECT_EQ(design, c.portrait ? sc::Size(1080, 1920) : sc::Size(1920, 1080)) << c.w;
    EXPECT_FLOAT_EQ(director()->getContentScaleFactor(), c.factor) << c.w << "x" << c.h;
    EXPECT_EQ(AppIni::getInstance()->ResourceDirectory, c.directory) << c.w << "x" << c.h;
    EXPECT_EQ(AppIni::getInstance()->ResolutionType, c.type) << c.w << "x" << c.h;
    // Each launch starts the transport thread and fills the search paths; both are undone here so
    // that the next row launches from the same state as the first.
    transport_->stopThread();
    varnok::platform::Assets::Shared().SetSearchPaths({});
  }
}

TEST_F(Startup, LaunchSetsTheViewPathsFramesTransportAndFirstScene) {
  Frame(1080, 1920);
  VarnokNativeAppInit(nullptr);
  EXPECT_TRUE(Logged("main "));
  GetAppDelegate()->applicationDidFinishLaunching();
  EXPECT_FALSE(director()->isDisplayStats());
  // The expected value is the float 1/60 widened to double. It differs from the double 1.0/60 by
  // far more than the 4 units in the last place that EXPECT_DOUBLE_EQ tolerates, so the float
  // division must stay.
  EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), static_cast<double>(1.0f / 60));
  // Order counts as well as content. The two images/large entries follow from the 1080 pixel short
  // side of this frame.
  EXPECT_EQ(varnok::platform::Assets::Shared().SearchPaths(),
            (std::vector<std::string>{"imagefont", "images", "images/large",
                                      "images/large/emoticon", "flag"}));
  EXPECT_EQ(AppIni::getInstance()->ImageDirectory, "images");
  EXPECT_TRUE(transport_->running());
  auto* scheduler = director()->getScheduler();
  EXPECT_TRUE(Logged("determinResolution start"));
  // Logged compares the text literally, so the two spaces after the x are part of what is
  // expected.
  EXPECT_TRUE(Logged("designedResolution 1080 x  1920"));
  EXPECT_TRUE(Logged("frameSize resolution : 1080.00, 1920.00 Type 1"));
  // The store was cleared by the fixture, so the language is the fake device's default "ja".
  EXPECT_TRUE(Logged("determinResolution lang ja"));
  ASSERT_NE(director()->getRunningScene(), nullptr);  // the stand-in first scene
  EXPECT_TRUE(Logged("no loading scene installed"));
  // The two per-frame tasks run on the scheduler.
  EXPECT_TRUE(scheduler->isScheduled(kTransportSendTask, TransportTaskTarget()));
  EXPECT_TRUE(scheduler->isScheduled(kTransportEventTask, TransportTaskTarget()));
  harness_->frames(3);
  // Three frames were run here, so one had already been counted by the end of the launch.
  EXPECT_EQ(director()->getTotalFrames(), 4u);
}

TEST_F(Startup, TheLoadingSceneComesFromItsFactory) {
  Frame(1080, 1920);
  // The factory holds a reference to this local and stays installed until the fixture's destructor
  // clears it, so no loading scene may be requested after the test body returns.
  sc::Scene* made = nullptr;
  SetLoadingSceneFactory([&] {
    auto s = sc::Scene::create();
    made = s.get();
    return s;
  });
  VarnokNativeAppInit(nullptr);
  GetAppDelegate()->applicationDidFinishLaunching();
  EXPECT_EQ(director()->getRunningScene(), made);
}

TEST_F(Startup, AStoredLanguageIsNeverOverwritten) {
  auto& store = varnok::platform::KeyValueStore::Shared();
  Frame(1080, 1920);
  store.SetText("Language", "en");
  determinResolution();
  EXPECT_EQ(store.GetText("Language"), "en");
  // Without this reset the "en" from the first case would be kept again and the device's language
  // would not be reached.
  store.Reset();
  determinResolution();
  EXPECT_EQ(store.GetText("Language"), "ja");
  store.Reset();
  device_->language = "";
  determinResolution();
  EXPECT_EQ(store.GetText("Language"), "ko");
}

TEST_F(Startup, BackgroundAndForegroundWithAndWithoutTheMainLayer) {
  Frame(1080, 1920);
  VarnokNativeAppInit(nullptr);
  GetAppDelegate()->applicationDidFinishLaunching();
  auto* audio = sc::SilentAudioOrNull();
  // The stop counts below are read from the silent backend, so the test ends here when there is
  // none.
  ASSERT_TRUE(audio);
  // Static because the callbacks below capture nothing and still have to reach it. It therefore
  // outlives one run of the test and is cleared before use.
  static std::vector<std::string> calls;
  calls.clear();
  SetMainLayerCalls({[](JDMainLayer*) { calls.push_back("background"); },
                     [](JDMainLayer*) { calls.push_back("foreground"); }});

  GetAppDelegate()->applicationDidEnterBackground();  // during loading: no main layer
  EXPECT_FALSE(director()->isAnimating());
  EXPECT_EQ(audio->count("stopBackgroundMusic"), 1u);
  // Frames pumped while in the background must not advance the director, so the total is taken
  // before the five frames and compared after them.
  const uint64_t frames = director()->getTotalFrames();
  harness_->frames(5);
  EXPECT_EQ(director()->getTotalFrames(), frames);
  GetAppDelegate()->applicationWillEnterForeground();
  EXPECT_TRUE(director()->isAnimating());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(audio->count("stopBackgroundMusic"), 2u);  // playBackgroundMusic only stops

  int stand_in = 0;
  // The address of an int serves only to make MainLayer non-null. The callbacks installed above
  // ignore their argument; one that used the pointer as a real layer would be undefined behaviour.
  AppIni::getInstance()->MainLayer = reinterpret_cast<JDMainLayer*>(&stand_in);
  GetAppDelegate()->applicationDidEnterBackground();
  GetAppDelegate()->applicationWillEnterForeground();
  // Cleared before stand_in goes out of scope, so the fixture's teardown does not find a dangling
  // main layer.
  AppIni::getInstance()->MainLayer = nullptr;
  EXPECT_EQ(calls, (std::vector<std::string>{"background", "foreground"}));
}

TEST_F(Startup, SceneSwitchingClearsThePasswordAndResetsTheUser) {
  Frame(1080, 1920);
  // Gives the director a running scene, so that the calls below have something to replace.
  harness_->runEmptyScene();
  auto& store = varnok::platform::KeyValueStore::Shared();
  store.SetText("Passwd", "digest");
  AppUserInfo::getInstance()->Gold = 500;
  sc::Scene* login = nullptr;
  SetLoginSceneFactory([&] {
    auto s = sc::Scene::create();
    login = s.get();
    return s;
  });
  ReplaceLoginScene();
  // The password and the gold are checked before any frame runs, so the reset has to happen inside
  // ReplaceLoginScene itself. The running scene is compared only after one more frame.
  EXPECT_EQ(store.GetText("Passwd"), "");
  EXPECT_EQ(AppUserInfo::getInstance()->Gold, 0);
  harness_->frames(1);
  EXPECT_EQ(director()->getRunningScene(), login);
  ReplaceMainScene();  // no main scene yet: the stand-in
  harness_->frames(1);
  EXPECT_NE(director()->getRunningScene(), login);
  EXPECT_TRUE(Logged("no main scene installed"));
}

TEST_F(Startup, RatesOrientationRequestsAndTheNativeEntry) {
  Frame(1200, 1920);
  // Sets the design size directly, without a launch. The frame ratio is 1200/1920 = 0.625 and the
  // design ratio 1080/1920 = 0.5625, so the design-to-screen rate lies above 1; once the frame is
  // 1080x1920 both ratios agree and the rate is 1.
  director()->getView()->setDesignResolutionSize(1080, 1920, sc::ResolutionPolicy::ExactFit);
  EXPECT_FLOAT_EQ(GetScreenRate(), 1200.f / 1920.f);
  EXPECT_FLOAT_EQ(GetDesignResolutionRate(), 1080.f / 1920.f);
  EXPECT_GT(GetDesignScreenRate(), 1.f);
  director()->getView()->setFrameSize(sc::Size(1080, 1920));
  EXPECT_FLOAT_EQ(GetDesignScreenRate(), 1.f);
  EXPECT_EQ(GetPhonetype(), 0);
  ChangeWindowResolution(true);
  ChangeWindowResolution(false);
  // True asks the device for orientation 0 and false for 1, recorded in the order of the two
  // calls.
  EXPECT_EQ(device_->orientations, (std::vector<int>{0, 1}));
  VarnokNativeAppInit(nullptr);
  AppDelegate* first = GetAppDelegate();
  VarnokNativeAppInit(nullptr);
  EXPECT_NE(GetAppDelegate(), nullptr);
  (void)first;
  const GLContextAttrs attrs = GetAppDelegate()->initGLContextAttrs();
  EXPECT_EQ(attrs.depth, 24);
  EXPECT_EQ(attrs.stencil, 8);
  EXPECT_EQ(attrs.alpha, 8);
}

}  // namespace
