// The desktop program: the native entry, launch, then the frame loop on the real clock until
// the app ends (or the given number of frames has run). No window yet: drawing is headless.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppDelegate.h"
#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"

using namespace varnok::scene;

namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

void Usage() {
  std::fprintf(stderr,
               "usage: varnok-client [--frame WIDTHxHEIGHT] [--frames N]\n"
               "  --frame   window size in pixels (default 1080x1920)\n"
               "  --frames  stop after N frames (default: run until the app quits)\n");
}
}  // namespace

int main(int argc, char** argv) {
  float width = 1080, height = 1920;
  unsigned long long frames = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--frame" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%fx%f", &width, &height) != 2 || width < 1 || height < 1 ||
          width > 20000 || height > 20000) {
        Usage();
        return 2;
      }
    } else if (arg == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      frames = std::strtoull(argv[++i], &end, 10);
      if (!end || *end) {
        Usage();
        return 2;
      }
    } else {
      Usage();
      return arg == "--help" ? 0 : 2;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  try {
    auto& deployment = varnok::platform::Deployment::Shared();
    const std::string store = deployment.Text(
        "client.store", varnok::platform::Assets::Shared().WritablePath() + "varnok-settings.properties");
    varnok::platform::KeyValueStore::Shared().Open(store);
  } catch (const std::exception& e) {
    VLOG("settings store unavailable: %s", e.what());
  }

  VarnokNativeAppInit(nullptr);
  Director* director = Director::getInstance();
  director->setView(std::make_shared<FrameView>("Varnok", Size(width, height)));
  GetAppDelegate()->applicationDidFinishLaunching();
  director->getScheduler()->schedule(
      [](float) {
        if (g_stop) Director::getInstance()->end();
      },
      &g_stop, 0.f, false, "signals");
  director->runMainLoop(frames);

  ComServerManager::getInstance()->stopThread();
  varnok::platform::KeyValueStore::Shared().Flush();
  Director::resetInstance();
  ReleaseAppDelegate();
  return 0;
}
