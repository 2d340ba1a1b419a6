/*
 * Runs the frame loop of the one process-wide director. A tick applies the pending scene, advances
 * actions and then the scheduler by the measured time, and draws, so a replaced scene changes
 * between frames. resetDelta_ makes the first frame after a stop, a pause or a clock change count
 * as zero time, which keeps the gap out of animations.
 */
#include "platform/scene/Director.h"

#include <cmath>

#include "platform/core/Log.h"

namespace varnok::scene {

namespace {
Director* g_director = nullptr;
}  // namespace

Director* Director::getInstance() {
  if (!g_director) g_director = new Director();
  return g_director;
}

Director* Director::existing() { return g_director; }

// The scene exits while g_director is still set, so leaving nodes can reach the dispatcher through
// existing(). The pointer is cleared before the delete, so code run by the destructor sees null
// and not a half-destroyed director.
void Director::resetInstance() {
  Director* d = g_director;
  if (!d) return;
  if (d->running_) {
    ScenePtr s = d->running_;
    if (s->isRunning()) s->onExit();
    s->cleanup();
  }
  d->running_ = ScenePtr();
  d->pending_ = ScenePtr();
  d->actions_.removeAllActions();
  d->scheduler_.unscheduleAll();
  d->dispatcher_.removeAllEventListeners();
  g_director = nullptr;
  delete d;
}

Director::Director() : clock_(platform::RealClock::Shared()), renderer_(std::make_shared<HeadlessRenderer>()) {}

Director::~Director() = default;

Size Director::getWinSize() const { return view_ ? view_->getDesignResolutionSize() : Size(); }

void Director::setContentScaleFactor(float factor) {
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(factor > 0)) {
    VLOG("refused content scale factor %f", static_cast<double>(factor));
    return;
  }
  contentScale_ = factor;
}

void Director::setAnimationInterval(double seconds) {
  if (!(seconds > 0)) {
    VLOG("refused frame interval %f", seconds);
    return;
  }
  interval_ = seconds;
}

void Director::runWithScene(Scene* scene) {
  if (!scene) return;
  if (running_) {
    replaceScene(scene);
    return;
  }
  pending_ = ScenePtr(scene, true);
  applyPendingScene();
}

void Director::replaceScene(Scene* scene) {
  if (!scene) return;
  pending_ = ScenePtr(scene, true);
}

void Director::applyPendingScene() {
  if (!pending_) return;
  ScenePtr next = pending_;
  // Cleared before any scene callback runs, so a replaceScene called from onExit or onEnter is
  // kept for the next tick.
  pending_ = ScenePtr();
  if (running_) {
    ScenePtr old = running_;
    // The scene may have exited already through end(), and must not exit twice.
    if (old->isRunning()) old->onExit();
    old->cleanup();
  }
  running_ = next;
  if (!ended_) running_->onEnter();
}

void Director::stopAnimation() { animating_ = false; }

void Director::startAnimation() {
  // Only a real restart resets the delta; a redundant call while animating must not swallow a
  // frame's time.
  if (!animating_) resetDelta_ = true;
  animating_ = true;
}

void Director::pause() { paused_ = true; }

void Director::resume() {
  if (paused_) resetDelta_ = true;
  paused_ = false;
}

void Director::end() {
  if (ended_) return;
  ended_ = true;
  VLOG("main loop ends");
  if (running_ && running_->isRunning()) running_->onExit();
}

void Director::requestQuit() {
  if (quitHandler_) {
    auto handler = quitHandler_;  // the handler may replace itself
    handler();
  } else {
    end();
  }
}

void Director::setClock(std::shared_ptr<platform::Clock> clock) {
  if (clock) clock_ = std::move(clock);
  resetDelta_ = true;
}

void Director::setRenderer(std::shared_ptr<Renderer> renderer) { renderer_ = std::move(renderer); }

void Director::tick() {
  if (ended_ || !animating_) return;
  applyPendingScene();
  const int64_t now = clock_->NowMicros();
  // From 1,000,000 to 1,016,700 dt is 16,700 microseconds and lastDt_ 0.0167 seconds. A clock that
  // steps back gives 0.
  int64_t dt = resetDelta_ ? 0 : now - lastMicros_;
  if (dt < 0) dt = 0;
  resetDelta_ = false;
  lastMicros_ = now;
  lastDt_ = static_cast<float>(dt) / 1e6f;
  if (!paused_) {
    actions_.update(dt);
    scheduler_.update(dt);
  }
  // An action or scheduled callback may have called end(); the scene has then exited, so it is
  // neither drawn nor counted.
  if (ended_) return;
  if (renderer_ && running_) renderer_->render(*running_);
  ++frames_;
}

void Director::runMainLoop(uint64_t maxFrames) {
  // Read once, so a new interval takes effect at the next runMainLoop. 1/60 second becomes 16,667
  // microseconds.
  const int64_t step = std::llround(interval_ * 1e6);
  int64_t next = clock_->NowMicros();
  uint64_t done = 0;
  while (!ended_ && (maxFrames == 0 || done < maxFrames)) {
    tick();
    ++done;
    // The deadline advances from the previous deadline, not from now, so small oversleeps do not
    // add up.
    next += step;
    const int64_t now = clock_->NowMicros();
    if (next > now) clock_->SleepMicros(next - now);
    else next = now;  // late: do not try to catch up with a burst of frames
  }
}

}  // namespace varnok::scene
