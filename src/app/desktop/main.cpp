// The desktop program: the native entry, launch, then the frame loop on the real clock until
// the app ends (or the given number of frames has run). No window yet: drawing is headless.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/AppDelegate.h"
#include "app/ShellScenes.h"
#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/device/DesktopDevice.h"
#include "platform/gtp/GtpEngine.h"
#include "platform/scene/Director.h"

using namespace varnok::scene;

namespace {
// Written by the signal handler and read by the scheduled check in main, hence atomic. Its address
// also serves as that check's scheduler target.
std::atomic<bool> g_stop{false};

// The territory library is loaded from the package data path; a desktop build installs the
// one it built there when it is missing or differs.
void InstallTerritoryLibrary(const std::string& packageDataPath) {
#ifdef VARNOK_TERRITORY_LIBRARY
  namespace fs = std::filesystem;
  // The error code keeps a failed file operation from throwing. Each call overwrites it, so the
  // log line reports the copy, which also fails when the directory could not be made.
  std::error_code ec;
  const fs::path target = fs::path(packageDataPath) / "lib" / "libubterritory.so";
  const fs::path built = VARNOK_TERRITORY_LIBRARY;
  if (!fs::exists(built, ec)) return;
  // Same size and not older counts as up to date. A rebuild of equal size has a later time and is
  // copied; the copy is then newer than its source, so the next start skips it.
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
// Only stores the flag, because very little else may be done inside a signal handler.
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
      // Both numbers must be read: "1080" alone yields one and ends with the usage text.
      if (std::sscanf(argv[++i], "%fx%f", &width, &height) != 2 || width < 1 || height < 1 ||
          width > 20000 || height > 20000) {
        Usage();
        return 2;
      }
    } else if (arg == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      frames = std::strtoull(argv[++i], &end, 10);
      // The end pointer stops at the first character that is not part of the number, so "12a" is
      // refused. A count of 0 is the same as leaving the option out.
      if (!end || *end) {
        Usage();
        return 2;
      }
    } else {
      // An option given last without its value also lands here.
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
    // The program goes on when the store cannot be opened.
    VLOG("settings store unavailable: %s", e.what());
  }

  auto device = std::make_shared<varnok::platform::DesktopDevice>();
  InstallDeviceServices(device);
  InstallTerritoryLibrary(device->getMyPackageDataPath());
  varnok::platform::InstallGtpEngineFromDeployment();

  InstallShellScenes();
  VarnokNativeAppInit(nullptr);
  Director* director = Director::getInstance();
  // Set before launching because the screen metrics read the frame size from the view.
  director->setView(std::make_shared<FrameView>("Varnok", Size(width, height)));
  GetAppDelegate()->applicationDidFinishLaunching();
  director->getScheduler()->schedule(
      [](float) {
        if (g_stop) Director::getInstance()->end();
      },
      &g_stop, 0.f, false, "signals");
  director->runMainLoop(frames);

  // The network thread stops first, so it cannot run into the teardown of the director and the
  // delegate below.
  ComServerManager::getInstance()->stopThread();
  varnok::platform::KeyValueStore::Shared().Flush();
  Director::resetInstance();
  ReleaseAppDelegate();
  return 0;
}
