// One frame of a busy screen drawn by the pixel renderer: 2000 sprites (64 x 64 pictures with
// soft edges) and 200 labels in the 1080 x 1920 design, offscreen at full size and in the
// desktop window (events, tick, drawing at the window's size, upload and present).
#include <benchmark/benchmark.h>

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/Assets.h"
#include "platform/core/Clock.h"
#include "platform/scene/Director.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/PixelRenderer.h"
#include "platform/scene/Sprite.h"
#include "platform/window/DesktopWindow.h"

using namespace varnok::scene;

namespace {

// A stone-like disc with a soft rim, so blending is exercised as much as copying.
void WriteDisc(const std::string& path) {
  Image img(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f);
      const float a = std::clamp(31.f - d, 0.f, 1.f);
      img.set(x, y, Color4B(static_cast<uint8_t>(40 + x * 3), 40, static_cast<uint8_t>(200 - y * 2),
                            static_cast<uint8_t>(a * 255)));
    }
  SavePng(img, path);
}

struct BusyScene {
  std::string dir;
  ScenePtr scene;
  BusyScene() {
    dir = Poco::TemporaryFile::tempName();
    Poco::File(dir).createDirectories();
    WriteDisc(dir + "/disc.png");
    varnok::platform::Assets::Shared().AddSearchPath(dir);
    scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(210, 170, 110, 255)).get());
    uint32_t seed = 12345;
    auto next = [&](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) % range);
    };
    for (int i = 0; i < 2000; ++i) {
      auto s = Sprite::create("disc.png");
      s->setPosition(next(1080), next(1920));
      scene->addChild(s.get());
    }
    const std::string font = std::string(VARNOK_SOURCE_DIR) + "/assets/fonts/NanumBarunGothicBold.ttf";
    for (int i = 0; i < 200; ++i) {
      auto l = Label::createWithTTF(i % 2 ? "Level 12 kyu" : "실력 시험 3국", font, 32);
      l->setTextColor(Color4B(20, 20, 20, 255));
      l->setPosition(next(1000) + 40, next(1900) + 10);
      scene->addChild(l.get());
    }
  }
  ~BusyScene() { Poco::File(dir).remove(true); }
};

void SetUpDirector() {
  Director::resetInstance();
  auto view = std::make_shared<FrameView>("bench", Size(1080, 1920));
  view->setDesignResolutionSize(1080, 1920, ResolutionPolicy::ExactFit);
  Director::getInstance()->setView(view);
}

void BM_FrameOffscreen(benchmark::State& state) {
  SetUpDirector();
  BusyScene busy;
  PixelRenderer renderer(1080, 1920);
  renderer.render(*busy.scene);  // pictures decoded and glyphs rendered once
  for (auto _ : state) {
    renderer.render(*busy.scene);
    benchmark::DoNotOptimize(renderer.frame().rgba.data());
  }
  state.counters["nodes"] = static_cast<double>(renderer.lastNodeCount());
  Director::resetInstance();
}
BENCHMARK(BM_FrameOffscreen)->Unit(benchmark::kMillisecond);

void BM_FrameInWindow(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under tests/window/with-xvfb)");
    return;
  }
  SetUpDirector();
  Director* d = Director::getInstance();
  auto clock = std::make_shared<varnok::platform::ManualClock>(1'000'000);
  d->setClock(clock);
  BusyScene busy;
  varnok::window::WindowOptions options;
  options.width = static_cast<int>(state.range(0));
  options.height = static_cast<int>(state.range(1));
  std::string why;
  auto window = varnok::window::DesktopWindow::Open(options, &why);
  if (!window) {
    state.SkipWithError(why.c_str());
    return;
  }
  d->runWithScene(busy.scene.get());
  d->tick();
  for (auto _ : state) {
    window->pumpEvents();
    clock->Advance(16'667);
    d->tick();
    window->present();
  }
  state.counters["frame_w"] = window->renderer()->frame().width;
  state.counters["frame_h"] = window->renderer()->frame().height;
  Director::resetInstance();
  window.reset();
}
// The full design size, and the window a 1080-line display opens (90 % of its height).
BENCHMARK(BM_FrameInWindow)->Args({1080, 1920})->Args({547, 972})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
