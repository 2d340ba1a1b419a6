/*
 * Brings the program up in a fixed order and pauses or resumes it as the app leaves or returns to
 * the foreground. Launch starts the transport's thread and schedules its two per-frame tasks
 * before the first scene runs, so the scene finds the transport already served. The main layer is
 * reached through a table of function pointers, so its class need not be known here. The delegate
 * and that table live in function-local statics, made on first use.
 */
#include "app/AppDelegate.h"

#include "app/SceneSwitch.h"
#include "app/ScreenMetrics.h"
#include "net/ComServerManager.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "ui/SoundHelpers.h"

using namespace varnok::scene;

const char* const kTransportSendTask = "ComServerManager::pushSendPacketReal";
const char* const kTransportEventTask = "ComServerManager::processEventFrame";

namespace {
std::unique_ptr<AppDelegate>& Owner() {
  static std::unique_ptr<AppDelegate> owner;
  return owner;
}
MainLayerCalls& Calls() {
  static MainLayerCalls calls;
  return calls;
}
// The tasks are scheduled under one fixed target, and find the transport anew every frame
// so a transport replaced in tests gets them.
const int kTransportTarget = 0;
}  // namespace

// The address alone matters: it is the identity under which both tasks can be found or
// unscheduled.
const void* TransportTaskTarget() { return &kTransportTarget; }

void SetMainLayerCalls(const MainLayerCalls& calls) { Calls() = calls; }

bool AppDelegate::applicationDidFinishLaunching() {
  Director* director = Director::getInstance();
  // A view that was set beforehand is kept; one is made only when there is none.
  if (!director->getView()) director->setView(std::make_shared<FrameView>("Varnok"));
  FrameView* view = director->getView();

  if (CheckPortraitScreen()) view->setDesignResolutionSize(1080, 1920, ResolutionPolicy::ExactFit);
  else view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::ExactFit);
  // Read before the calls below and set again after them, so the view ends with this design size
  // whatever they do to it.
  const Size design = view->getDesignResolutionSize();

  SetDesignResolutionSize();
  determinResolution();

  director->setDisplayStats(false);
  director->setAnimationInterval(1.0f / 60);

  view->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::ExactFit);

  ComServerManager::getInstance()->startThread();
  Scheduler* scheduler = director->getScheduler();
  // An interval of 0 makes the task run every frame. The lambda captures nothing, so it holds no
  // pointer to a transport that may be replaced.
  scheduler->schedule([](float) { ComServerManager::getInstance()->pushSendPacketReal(); },
                      &kTransportTarget, 0.f, false, kTransportSendTask);
  scheduler->schedule([](float) { ComServerManager::getInstance()->processEventFrame(); },
                      &kTransportTarget, 0.f, false, kTransportEventTask);

  RunFirstScene();
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  Director::getInstance()->stopAnimation();
  stopBackgroundMusic();
  // Without a main layer, or with its hook unset, stopping the loop and the music is all that
  // happens.
  if (JDMainLayer* main = AppIni::getInstance()->MainLayer) {
    VLOG("applicationDidEnterBackground main layer");
    if (Calls().enterBackground) Calls().enterBackground(main);
  }
}

void AppDelegate::applicationWillEnterForeground() {
  Director::getInstance()->startAnimation();
  if (JDMainLayer* main = AppIni::getInstance()->MainLayer)
    if (Calls().enterForeground) Calls().enterForeground(main);
  playBackgroundMusic();
}

void VarnokNativeAppInit(void*) {
  varnok::platform::LogLine("main", "native app init: creating the application delegate");
  // The new delegate is built first and the assignment then destroys the old one, so a pointer
  // taken earlier from GetAppDelegate is dead after this.
  Owner() = std::make_unique<AppDelegate>();  // an earlier delegate is destroyed here
}

AppDelegate* GetAppDelegate() { return Owner().get(); }

void ReleaseAppDelegate() { Owner().reset(); }
