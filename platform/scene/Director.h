#pragma once
// The director: owns the view, the running scene, the scheduler, the action manager and the
// input dispatcher, and runs one frame per tick of an outside clock.
#include <functional>
#include <memory>

#include "platform/core/Clock.h"
#include "platform/scene/ActionManager.h"
#include "platform/scene/EventDispatcher.h"
#include "platform/scene/FrameView.h"
#include "platform/scene/Layer.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/Scheduler.h"

namespace varnok::scene {

class Director {
 public:
  // The process-wide director, made on first use.
  static Director* getInstance();
  // The director if it exists, else null (for destructors that run late).
  static Director* existing();
  // Ends the running scene and drops the director; the next getInstance() makes a fresh one.
  static void resetInstance();

  // The view; null until one is set.
  FrameView* getView() const { return view_.get(); }
  void setView(std::shared_ptr<FrameView> view) { view_ = std::move(view); }
  // The design size (the window size in points); (0,0) without a view.
  Size getWinSize() const;
  Size getVisibleSize() const { return getWinSize(); }
  Vec2 getVisibleOrigin() const { return Vec2(0, 0); }
  // Image pixels per point: 1.0 on large screens, 0.5 on small ones.
  void setContentScaleFactor(float factor);
  float getContentScaleFactor() const { return contentScale_; }
  // Seconds between frames.
  void setAnimationInterval(double seconds);
  double getAnimationInterval() const { return interval_; }
  void setDisplayStats(bool on) { displayStats_ = on; }
  bool isDisplayStats() const { return displayStats_; }

  // Makes the scene the running one at once (when one runs already, as replaceScene).
  void runWithScene(Scene* scene);
  // Replaces the running scene at the start of the next frame; the old one exits then.
  void replaceScene(Scene* scene);
  // The running scene, null before the first.
  Scene* getRunningScene() const { return RawPtr(running_); }

  // Stops and restarts the frame loop: while stopped, ticks do nothing at all.
  void stopAnimation();
  void startAnimation();
  bool isAnimating() const { return animating_; }
  // Pauses and resumes the scheduler and actions (frames are still drawn).
  void pause();
  void resume();
  bool isPaused() const { return paused_; }
  // Ends the main loop: the running scene exits and later ticks do nothing.
  void end();
  bool isEnded() const { return ended_; }
  // The person asked to quit from outside the screens (the window's close button): the
  // installed handler decides (a screen shows its quit confirmation); without one the main
  // loop ends.
  void requestQuit();
  // Installs the quit handler (an empty function restores ending at once).
  void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

  // The frame clock (the shared real clock by default).
  void setClock(std::shared_ptr<platform::Clock> clock);
  platform::Clock& getClock() const { return *clock_; }
  // Runs one frame: the pending scene switch, then scheduler and actions with the time since
  // the previous frame (0 on the first frame after a start or a resume), then drawing.
  void tick();
  // Ticks on the clock, one frame per interval, until end() (or maxFrames when positive).
  void runMainLoop(uint64_t maxFrames = 0);
  uint64_t getTotalFrames() const { return frames_; }
  // Time of the last frame in seconds.
  float getDeltaTime() const { return lastDt_; }

  Scheduler* getScheduler() { return &scheduler_; }
  ActionManager* getActionManager() { return &actions_; }
  EventDispatcher* getEventDispatcher() { return &dispatcher_; }
  // The renderer (a headless one by default).
  void setRenderer(std::shared_ptr<Renderer> renderer);
  Renderer* getRenderer() const { return renderer_.get(); }

  ~Director();

 private:
  Director();
  void applyPendingScene();

  std::shared_ptr<FrameView> view_;
  std::function<void()> quitHandler_;
  std::shared_ptr<platform::Clock> clock_;
  std::shared_ptr<Renderer> renderer_;
  Scheduler scheduler_;
  ActionManager actions_;
  EventDispatcher dispatcher_;
  ScenePtr running_;
  ScenePtr pending_;
  float contentScale_ = 1.f;
  double interval_ = 1.0 / 60;
  bool displayStats_ = false;
  bool animating_ = true;
  bool paused_ = false;
  bool ended_ = false;
  bool resetDelta_ = true;
  int64_t lastMicros_ = 0;
  uint64_t frames_ = 0;
  float lastDt_ = 0;
};

}  // namespace varnok::scene
