/*
 * Keeps an action's progress in whole microseconds and turns it into the fraction from 0 to 1 that
 * update() receives. startWithTarget() binds the node and resets the progress, step() adds time,
 * and updateAtMicros() sets it outright. stop() clears target_, which the manager and the
 * containers read as not running.
 */
#include "platform/scene/Action.h"

#include <algorithm>
#include <cmath>

namespace varnok::scene {

void Action::startWithTarget(Node* target) {
  target_ = target;
  originalTarget_ = target;
}

void Action::stop() { target_ = nullptr; }

void Action::update(float) {}

void FiniteTimeAction::setDuration(float seconds) {
  durationMicros_ = seconds > 0 ? std::llround(static_cast<double>(seconds) * 1e6) : 0;
}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsedMicros_ = 0;
  firstStep_ = true;
}

void ActionInterval::step(int64_t dtMicros) {
  if (firstStep_) firstStep_ = false;
  elapsedMicros_ += dtMicros > 0 ? dtMicros : 0;
  const float t = durationMicros_ <= 0
                      ? 1.f
                      : static_cast<float>(std::min<double>(
                            1.0, static_cast<double>(elapsedMicros_) / durationMicros_));
  update(t);
}

void ActionInterval::updateAtMicros(int64_t elapsedMicros) {
  firstStep_ = false;
  elapsedMicros_ = elapsedMicros < 0 ? 0 : elapsedMicros;
  update(durationMicros_ <= 0 ? 1.f
                              : static_cast<float>(std::min<double>(
                                    1.0, static_cast<double>(elapsedMicros_) / durationMicros_)));
}

// The firstStep_ test holds back a zero-length action until it has been stepped, so it still gets
// its update(1) before it counts as done.
bool ActionInterval::isDone() const { return elapsedMicros_ >= durationMicros_ && !firstStep_; }

void ActionInstant::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  done_ = false;
}

void ActionInstant::step(int64_t) {
  done_ = true;
  update(1.f);
}

}  // namespace varnok::scene
