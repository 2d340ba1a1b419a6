// The desktop program: the native entry, launch, then the frame loop on the real clock in a
// desktop window until the app ends (or the given number of frames has run). Headless on
// request; `--screenshots DIR` draws every screen of the tour into pictures instead.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/AppDelegate.h"
#include "app/QuitRequest.h"
#include "app/ClientSettings.h"
#include "app/ScreenMetrics.h"
#include "app/ScreenshotTour.h"
#include "app/ShellScenes.h"
#include "settings/AppIni.h"
#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/device/DesktopDevice.h"
#include "platform/gtp/GtpEngine.h"
#include "platform/scene/Audio.h"
#include "platform/scene/Director.h"
#include "platform/scene/PixelRenderer.h"
#include "platform/window/DesktopWindow.h"
#include "platform/window/SdlAudio.h"
#include "strength/StrengthScreens.h"

using namespace varnok::scene;

namespace {
// Turns the command line into one of two runs: a screenshot pass that returns early, or a session
// driven by the shared Director with a window, an offscreen renderer or neither. RunClient checks
// options and settings before it opens the store, sets up services, scenes, view and output before
// the app delegate launches, and takes them down in a fixed order after the loop. g_stop is the
// state shared with the signal handlers: they set it, and a scheduled callback and a window hook
// read it, so a signal still ends in the normal teardown.
std::atomic<bool> g_stop{false};

// The territory library is loaded from the package data path; a desktop build installs the
// one it built there when it is missing or differs.
void InstallTerritoryLibrary(const std::string& packageDataPath) {
#ifdef VARNOK_TERRITORY_LIBRARY
  namespace fs = std::filesystem;
  // Passing ec keeps these filesystem calls from throwing, so a failed install is logged and
  // start-up goes on.
  std::error_code ec;
  const fs::path target = fs::path(packageDataPath) / "lib" / "libubterritory.so";
  const fs::path built = VARNOK_TERRITORY_LIBRARY;
  if (!fs::exists(built, ec)) return;
  // Equal size alone is not enough, since a rebuild can keep the size. A library built at 10:00
  // and copied at 10:05 is kept on the next start; one rebuilt at 10:10 is newer than the copy and
  // replaces it.
  if (fs::exists(target, ec) && fs::file_size(target, ec) == fs::file_size(built, ec) &&
      fs::last_write_time(target, ec) >= fs::last_write_time(built, ec)) {
    return;
  }
  fs::create_directories(target.parent_path(), ec);
  fs::copy_file(built, target, fs::copy_options::overwrite_existing, ec);
  if (ec) VLOG("cannot install the territory library at %s: %s", target.c_str(), ec.message().c_str());
#else
  (void)packageDataPath;
#endif
}
// Very little is allowed inside a signal handler, so it stores a flag and leaves the call to end()
// to the loop.
void OnSignal(int) { g_stop = true; }

void Usage() {
  std::fprintf(stderr,
               "usage: varnok-client [--screen phone|landscape|tablet] [--frame WIDTHxHEIGHT]\n"
               "                     [--window WIDTHxHEIGHT] [--frames N] [--headless]\n"
               "                     [--save-frame FILE.png] [--screenshots DIR]\n"
               "  --screen       the device: phone (1080x1920, the default), landscape (the phone\n"
               "                 turned, 1920x1080) or tablet (1200x1920, popups at the tablet scale)\n"
               "  --frame        the device's screen in pixels (after --screen: overrides its size)\n"
               "  --window       the window's first size (default: 90 %% of the display's height)\n"
               "  --frames       stop after N frames (default: run until the app quits)\n"
               "  --headless     no window and no sound; drawing is only walked\n"
               "  --save-frame   write the last frame drawn as PNG at the end\n"
               "  --screenshots  draw every screen of the tour in each language into DIR and stop\n"
               "  --help         this text\n"
               "settings: the deployment settings file named by $VARNOK_CONFIG (every key is\n"
               "documented in config/varnok.properties.example); a bad value stops the program\n");
}

// Both numbers must be read and lie in 1 to 20000: "800x600" converts two values, "800" converts
// one and fails. The outputs may be overwritten even on failure, so callers must not go on with
// them.
bool ReadSize(const char* text, float& w, float& h) {
  return std::sscanf(text, "%fx%f", &w, &h) == 2 && w >= 1 && h >= 1 && w <= 20000 && h <= 20000;
}

// The screen metrics of launch without launching: design resolution, scale and search paths.
void PrepareViewForTour(float width, float height) {
  Director* director = Director::getInstance();
  // The view goes in first because the lines below fetch it back through getView() to set the
  // design size on it.
  director->setView(std::make_shared<FrameView>("Varnok", Size(width, height)));
  if (CheckPortraitScreen()) director->getView()->setDesignResolutionSize(1080, 1920, ResolutionPolicy::ExactFit);
  else director->getView()->setDesignResolutionSize(1920, 1080, ResolutionPolicy::ExactFit);
  SetDesignResolutionSize();
  determinResolution();
}
}  // namespace

// Exit statuses: 0 for a finished run or --help, 1 when the tour wrote no picture, 2 for a bad
// option or setting, 3 when the window cannot open.
int RunClient(int argc, char** argv) {
  // Zero means "not given" for the window size and for the frame count, where it stands for no
  // limit.
  float width = 1080, height = 1920, windowW = 0, windowH = 0;
  unsigned long long frames = 0;
  bool headless = false, tablet = false;
  std::string screenshots, saveFrame;
  // Options apply from left to right. `--screen tablet --frame 800x1280` keeps the tablet flag
  // with the new size, while the reverse order ends at 1200x1920. An option lacking its value
  // fails the `i + 1 < argc` test and lands in the usage branch.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--screen" && i + 1 < argc) {
      const std::string screen = argv[++i];
      tablet = screen == "tablet";
      if (screen == "phone") width = 1080, height = 1920;
      else if (screen == "landscape") width = 1920, height = 1080;
      else if (screen == "tablet") width = 1200, height = 1920;
      else {
        std::fprintf(stderr, "varnok-client: --screen %s: expected phone, landscape or tablet\n", screen.c_str());
        return 2;
      }
    } else if (arg == "--frame" && i + 1 < argc) {
      if (!ReadSize(argv[++i], width, height)) {
        Usage();
        return 2;
      }
    } else if (arg == "--window" && i + 1 < argc) {
      if (!ReadSize(argv[++i], windowW, windowH)) {
        Usage();
        return 2;
      }
    } else if (arg == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      frames = std::strtoull(argv[++i], &end, 10);
      // Text left after the digits rejects the value: for "12a", end points at the "a".
      if (!end || *end) {
        Usage();
        return 2;
      }
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--screenshots" && i + 1 < argc) {
      screenshots = argv[++i];
    } else if (arg == "--save-frame" && i + 1 < argc) {
      saveFrame = argv[++i];
    } else {
      Usage();
      return arg == "--help" ? 0 : 2;
    }
  }
  // Every setting is checked before anything starts: a bad one stops here with its key.
  if (!ReportClientSettings(stderr, screenshots.empty())) return 2;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  // The store is optional: if opening it throws, the reason is logged and the program continues.
  // The path comes from client.store, or else a file under the writable path.
  try {
    auto& deployment = varnok::platform::Deployment::Shared();
    const std::string store = deployment.Text(
        "client.store", varnok::platform::Assets::Shared().WritablePath() + "varnok-settings.properties");
    varnok::platform::KeyValueStore::Shared().Open(store);
  } catch (const std::exception& e) {
    VLOG("settings store unavailable: %s", e.what());
  }

  // A reference is kept here because the package data path and the orientation listener are needed
  // from the device later.
  auto device = std::make_shared<varnok::platform::DesktopDevice>();
  InstallDeviceServices(device);
  // The Android side knows a tablet by its screen; here the option says so.
  AppIni::getInstance()->TabletFlag = tablet;

  // The tour needs the device services and the tablet flag set above, but returns before the
  // territory library, GTP engine, audio and window are set up.
  if (!screenshots.empty()) {
    PrepareViewForTour(width, height);
    const auto files = WriteScreenshots(screenshots, ScreenshotLanguages());
    std::printf("varnok-client: wrote %zu screenshots to %s\n", files.size(), screenshots.c_str());
    Director::resetInstance();
    return files.empty() ? 1 : 0;
  }

  InstallTerritoryLibrary(device->getMyPackageDataPath());
  varnok::platform::InstallGtpEngineFromDeployment();

  InstallShellScenes();
  InstallStrengthTestScreen();
  VarnokNativeAppInit(nullptr);
  Director* director = Director::getInstance();
  director->setView(std::make_shared<FrameView>("Varnok", Size(width, height)));
  // At most one of these gets set. Both stay empty for a headless run without --save-frame, which
  // leaves the Director's own renderer in place.
  std::unique_ptr<varnok::window::DesktopWindow> window;
  std::shared_ptr<PixelRenderer> offscreen;
  if (!headless) {
    varnok::window::WindowOptions options;
    options.width = static_cast<int>(windowW);
    options.height = static_cast<int>(windowH);
    std::string why;
    window = varnok::window::DesktopWindow::Open(options, &why);
    if (!window) {
      std::fprintf(stderr,
                   "varnok-client: %s; run it headless with `xvfb-run make run`, or draw the screens "
                   "into pictures with `varnok-client --screenshots DIR`\n",
                   why.c_str());
      // The usual teardown is not reached from here, so the Director and then the app delegate are
      // released by hand, in the same order as at the end.
      Director::resetInstance();
      ReleaseAppDelegate();
      return 3;
    }
    InstallAudio(std::make_shared<varnok::window::SdlAudio>());
    // The hooks are matched by position: entering the background, returning to the foreground, and
    // whether a signal has asked the loop to stop.
    window->setHooks({[] { GetAppDelegate()->applicationDidEnterBackground(); },
                      [] { GetAppDelegate()->applicationWillEnterForeground(); },
                      [] { return g_stop.load(); }});
    // The listener holds a raw pointer to the window, so it must be removed before the window is
    // destroyed. Orientation 0 passes true, any other value false.
    device->SetOrientationListener([w = window.get()](int orientation) { w->setOrientation(orientation == 0); });
  } else if (!saveFrame.empty()) {
    // Saving a frame needs real pixels even without a window, so a PixelRenderer replaces the one
    // that only walks the drawing.
    offscreen = std::make_shared<PixelRenderer>();
    director->setRenderer(offscreen);
  }
  GetAppDelegate()->applicationDidFinishLaunching();
  InstallQuitConfirmation();
  // This turns the flag into end() on the loop's side. A headless run has no window hooks, so a
  // signal reaches its loop through this callback. The address of g_stop serves only as the
  // callback's target.
  director->getScheduler()->schedule(
      [](float) {
        if (g_stop) Director::getInstance()->end();
      },
      &g_stop, 0.f, false, "signals");
  if (window) window->runMainLoop(frames);
  else director->runMainLoop(frames);

  // The frame is read before teardown because the pointer borrows from a renderer held by the
  // window or by offscreen.
  if (!saveFrame.empty()) {
    const PixelRenderer* drawn = window ? window->renderer().get() : offscreen.get();
    if (drawn && SavePng(drawn->frame(), saveFrame)) std::printf("varnok-client: last frame written to %s\n", saveFrame.c_str());
    else std::fprintf(stderr, "varnok-client: cannot write the last frame to %s\n", saveFrame.c_str());
  }
  // Cleared first, since its lambda would otherwise outlive the window it points to.
  device->SetOrientationListener(nullptr);
  ComServerManager::getInstance()->stopThread();
  varnok::platform::KeyValueStore::Shared().Flush();
  // The Director and the audio are dropped while the window still exists, and the app delegate
  // goes last.
  Director::resetInstance();
  InstallAudio(nullptr);
  window.reset();
  ReleaseAppDelegate();
  return 0;
}

int main(int argc, char** argv) {
  // Whatever escapes (a setting read late, an unreadable file) ends the program with its
  // reason and a failure status, never an abort.
  try {
    return RunClient(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "varnok-client: %s\n", e.what());
    return 2;
  }
}
