/*
 * Builds the concrete actions and applies them to a node. create() returns an action that is not
 * yet started, startWithTarget() takes what it needs from the node's present state, and update()
 * writes the new state. Simple intervals use the fraction t, while Sequence, Spawn and Repeat
 * ignore it, read elapsedMicros_ and drive their parts through updateAtMicros(), so boundaries
 * stay whole microseconds. RepeatForever steps its inner action instead. A part may run code that
 * stops its container, so the containers test target_ again after driving a part.
 */
#include "platform/scene/Actions.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Node.h"

namespace varnok::scene {

namespace {
// A new Poco object starts with a count of one, and the one-argument AutoPtr takes that count
// over. Elsewhere the second argument true adds a reference, because the caller keeps its own.
template <class T>
Poco::AutoPtr<T> Fresh() {
  return Poco::AutoPtr<T>(new T());
}
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Applies a part of a sequence, spawn or repeat at `local` microseconds into it.
void Drive(FiniteTimeAction* a, int64_t local, int64_t length) {
  // An instant acts on every such call. It acts just once per run because its zero length makes
  // the container finish it on the first one.
  a->updateAtMicros(std::min(local, length));
}
}  // namespace

// ---- move ----
Poco::AutoPtr<MoveBy> MoveBy::create(float duration, const Vec2& delta) {
  auto a = Fresh<MoveBy>();
  a->initWithDuration(duration);
  a->delta_ = delta;
  return a;
}

void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = previous_ = target->getPosition();
}

void MoveBy::update(float t) {
  if (!target_) return;
  // Moves made by others meanwhile are kept (the action adds its own share only).
  const Vec2 current = target_->getPosition();
  // Any shift since the last update moves the base too. With delta 10 from 0, t 0.5 puts the node
  // at 5; if other code moves it to 8, the base becomes 3 and t 0.6 gives 9. This lets two moves
  // on one node add up.
  start_ += current - previous_;
  const Vec2 next = start_ + delta_ * t;
  target_->setPosition(next);
  previous_ = next;
}

Poco::AutoPtr<MoveTo> MoveTo::create(float duration, const Vec2& position) {
  auto a = Fresh<MoveTo>();
  a->initWithDuration(duration);
  a->end_ = position;
  return a;
}

void MoveTo::startWithTarget(Node* target) {
  MoveBy::startWithTarget(target);
  // The distance is taken anew at each start, so a repeated MoveTo starts from wherever the node
  // is by then. Moves by others during the run shift the landing point away from end_.
  delta_ = end_ - target->getPosition();
}

// ---- scale ----
Poco::AutoPtr<ScaleTo> ScaleTo::create(float duration, float scale) {
  return create(duration, scale, scale);
}

Poco::AutoPtr<ScaleTo> ScaleTo::create(float duration, float sx, float sy) {
  auto a = Fresh<ScaleTo>();
  a->initWithDuration(duration);
  a->endX_ = sx;
  a->endY_ = sy;
  return a;
}

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
  deltaX_ = endX_ - startX_;
  deltaY_ = endY_ - startY_;
}

void ScaleTo::update(float t) {
  if (!target_) return;
  // The scale is written outright from the start values, so changes made by others during the run
  // are overwritten, unlike in MoveBy.
  target_->setScaleX(startX_ + deltaX_ * t);
  target_->setScaleY(startY_ + deltaY_ * t);
}

Poco::AutoPtr<ScaleBy> ScaleBy::create(float duration, float scale) {
  return create(duration, scale, scale);
}

Poco::AutoPtr<ScaleBy> ScaleBy::create(float duration, float sx, float sy) {
  auto a = Fresh<ScaleBy>();
  a->initWithDuration(duration);
  a->byX_ = sx;
  a->byY_ = sy;
  return a;
}

void ScaleBy::startWithTarget(Node* target) {
  // The end must be set before ScaleTo::startWithTarget(), which derives the deltas from it. Scale
  // 2 with factor 1.5 gives end 3 and delta 1. A second run multiplies again from the scale
  // reached.
  endX_ = target->getScaleX() * byX_;
  endY_ = target->getScaleY() * byY_;
  ScaleTo::startWithTarget(target);
}

// ---- rotate ----
Poco::AutoPtr<RotateBy> RotateBy::create(float duration, float degrees) {
  auto a = Fresh<RotateBy>();
  a->initWithDuration(duration);
  a->delta_ = degrees;
  return a;
}

void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getRotation();
}

void RotateBy::update(float t) {
  if (target_) target_->setRotation(start_ + delta_ * t);
}

// ---- fade and tint ----
Poco::AutoPtr<FadeTo> FadeTo::create(float duration, uint8_t opacity) {
  auto a = Fresh<FadeTo>();
  a->initWithDuration(duration);
  a->to_ = opacity;
  return a;
}

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getOpacity();
}

void FadeTo::update(float t) {
  if (!target_) return;
  // Lerp works in floats, so a falling opacity gives a negative difference without wrapping. From
  // 255 to 0 at t 0.5 the value is 127.5, which rounds to 128.
  target_->setOpacity(static_cast<uint8_t>(std::lround(Lerp(from_, to_, t))));
}

Poco::AutoPtr<FadeIn> FadeIn::create(float duration) {
  auto a = Fresh<FadeIn>();
  a->initWithDuration(duration);
  // Only the end is fixed; the fade begins at the opacity the node has when the action starts,
  // which need not be 0.
  a->to_ = 255;
  return a;
}

Poco::AutoPtr<FadeOut> FadeOut::create(float duration) {
  auto a = Fresh<FadeOut>();
  a->initWithDuration(duration);
  a->to_ = 0;
  return a;
}

Poco::AutoPtr<TintTo> TintTo::create(float duration, const Color3B& color) {
  auto a = Fresh<TintTo>();
  a->initWithDuration(duration);
  a->to_ = color;
  return a;
}

void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getColor();
}

void TintTo::update(float t) {
  if (!target_) return;
  auto ch = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(Lerp(a, b, t))); };
  target_->setColor(Color3B(ch(from_.r, to_.r), ch(from_.g, to_.g), ch(from_.b, to_.b)));
}

// ---- jump ----
Poco::AutoPtr<JumpBy> JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
  auto a = Fresh<JumpBy>();
  a->initWithDuration(duration);
  a->delta_ = delta;
  a->height_ = height;
  a->jumps_ = std::max(1, jumps);
  return a;
}

void JumpBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = previous_ = target->getPosition();
}

void JumpBy::update(float t) {
  if (!target_) return;
  const float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
  // 4 * frac * (1 - frac) is a parabola that is 0 at both ends of a hop and 1 in the middle. With
  // 2 jumps, t 0.25 gives frac 0.5 and the full height, t 0.5 gives frac 0 and the ground.
  float y = height_ * 4 * frac * (1 - frac);
  if (t >= 1.f) y = 0;
  y += delta_.y * t;
  const float x = delta_.x * t;
  const Vec2 current = target_->getPosition();
  start_ += current - previous_;
  const Vec2 next = start_ + Vec2(x, y);
  target_->setPosition(next);
  previous_ = next;
}

Poco::AutoPtr<JumpTo> JumpTo::create(float duration, const Vec2& position, float height,
                                     int jumps) {
  auto a = Fresh<JumpTo>();
  a->initWithDuration(duration);
  a->end_ = position;
  a->height_ = height;
  a->jumps_ = std::max(1, jumps);
  return a;
}

void JumpTo::startWithTarget(Node* target) {
  JumpBy::startWithTarget(target);
  // height_ is added on top of this straight path, so the node ends at the target however many
  // hops it makes.
  delta_ = end_ - target->getPosition();
}

// ---- Bezier ----
namespace {
// The four weights add up to 1: t 0 gives a, t 1 gives d, and t 0.5 weighs the points 1/8, 3/8,
// 3/8 and 1/8.
float Bezier(float a, float b, float c, float d, float t) {
  const float u = 1 - t;
  return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}
}  // namespace

Poco::AutoPtr<BezierBy> BezierBy::create(float duration, const BezierConfig& config) {
  auto a = Fresh<BezierBy>();
  a->initWithDuration(duration);
  a->config_ = config;
  return a;
}

void BezierBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = previous_ = target->getPosition();
}

void BezierBy::update(float t) {
  if (!target_) return;
  // The path starts at 0 because its points are offsets; the node's own position comes in through
  // start_.
  const float x = Bezier(0, config_.controlPoint1.x, config_.controlPoint2.x,
                         config_.endPosition.x, t);
  const float y = Bezier(0, config_.controlPoint1.y, config_.controlPoint2.y,
                         config_.endPosition.y, t);
  const Vec2 current = target_->getPosition();
  start_ += current - previous_;
  const Vec2 next = start_ + Vec2(x, y);
  target_->setPosition(next);
  previous_ = next;
}

Poco::AutoPtr<BezierTo> BezierTo::create(float duration, const BezierConfig& config) {
  auto a = Fresh<BezierTo>();
  a->initWithDuration(duration);
  a->absolute_ = config;
  return a;
}

void BezierTo::startWithTarget(Node* target) {
  BezierBy::startWithTarget(target);
  const Vec2 p = target->getPosition();
  // absolute_ stays untouched, so each start can work out the offsets again from the node's
  // position at that moment.
  config_.controlPoint1 = absolute_.controlPoint1 - p;
  config_.controlPoint2 = absolute_.controlPoint2 - p;
  config_.endPosition = absolute_.endPosition - p;
}

Poco::AutoPtr<DelayTime> DelayTime::create(float duration) {
  // The inherited update() does nothing, so this action only takes up time, for example between
  // two parts of a sequence.
  auto a = Fresh<DelayTime>();
  a->initWithDuration(duration);
  return a;
}

// ---- sequence ----
Poco::AutoPtr<Sequence> Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
  std::vector<FiniteTimeActionPtr> v;
  for (FiniteTimeAction* a : actions)
    if (a) v.emplace_back(a, true);
  return create(v);
}

Poco::AutoPtr<Sequence> Sequence::create(const std::vector<FiniteTimeActionPtr>& actions) {
  auto s = Fresh<Sequence>();
  int64_t total = 0;
  for (const auto& a : actions) {
    if (!a) continue;
    s->actions_.push_back(a);
    total += a->getDurationMicros();
    // Lengths of 500000, 0 and 1000000 give ends of 500000, 500000 and 1500000. A part begins at
    // the end of the one before it, and null parts are left out of both lists, which keeps their
    // indexes in step.
    s->ends_.push_back(total);
  }
  s->durationMicros_ = total;
  return s;
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  current_ = 0;
  currentStarted_ = false;
}

void Sequence::stop() {
  // Only the current part can be running: earlier ones were stopped as they finished and later
  // ones have not been started.
  if (current_ < actions_.size() && currentStarted_ && actions_[current_]->getTarget())
    actions_[current_]->stop();
  currentStarted_ = false;
  ActionInterval::stop();
}

void Sequence::update(float) {
  // Progress is taken from the elapsed microseconds, so boundaries are exact.
  const int64_t now = std::min(elapsedMicros_, durationMicros_);
  Node* target = target_;
  // One update may finish several parts, so a long frame skips none. With ends 500000, 500000 and
  // 1500000 and 600000 elapsed, the first part is driven to its end, the instant acts, and the
  // third is driven to 100000.
  while (target_ && current_ < actions_.size()) {
    FiniteTimeAction* a = actions_[current_].get();
    const int64_t begin = current_ == 0 ? 0 : ends_[current_ - 1];
    const int64_t end = ends_[current_];
    if (!currentStarted_) {
      if (now < begin) return;
      // A part starts only when its turn comes, so it reads the node's state as the earlier parts
      // left it.
      a->startWithTarget(target);
      currentStarted_ = true;
    }
    if (now >= end || elapsedMicros_ >= durationMicros_) {
      if (now < end) return;
      Drive(a, end - begin, end - begin);
      if (!target_) return;  // the action ended the sequence (for example removed the node)
      if (a->getTarget()) a->stop();
      ++current_;
      currentStarted_ = false;
      continue;
    }
    Drive(a, now - begin, end - begin);
    return;
  }
}

// ---- spawn ----
Poco::AutoPtr<Spawn> Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
  auto s = Fresh<Spawn>();
  int64_t longest = 0;
  for (FiniteTimeAction* a : actions) {
    if (!a) continue;
    s->actions_.emplace_back(a, true);
    longest = std::max(longest, a->getDurationMicros());
  }
  s->durationMicros_ = longest;
  return s;
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The flags are sized here, and stop() and update() index them, so a start has to come before
  // either.
  finished_.assign(actions_.size(), false);
  for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
  for (size_t i = 0; i < actions_.size(); ++i)
    if (!finished_[i] && actions_[i]->getTarget()) actions_[i]->stop();
  ActionInterval::stop();
}

void Spawn::update(float) {
  for (size_t i = 0; i < actions_.size() && target_; ++i) {
    if (finished_[i]) continue;
    const int64_t d = actions_[i]->getDurationMicros();
    // A shorter part is driven once at its full length, stopped and then skipped. With parts of
    // 300000 and 1000000 and 400000 elapsed, the first gets 300000 and the second 400000.
    const bool ends = elapsedMicros_ >= d;
    Drive(actions_[i].get(), ends ? d : elapsedMicros_, d);
    // If the part stopped the spawn, stop() has already dealt with the parts still running.
    if (ends && target_) {
      finished_[i] = true;
      if (actions_[i]->getTarget()) actions_[i]->stop();
    }
  }
}

// ---- repeat ----
Poco::AutoPtr<Repeat> Repeat::create(FiniteTimeAction* action, unsigned times) {
  auto r = Fresh<Repeat>();
  r->inner_ = FiniteTimeActionPtr(action, true);
  // A count of 0 is raised to 1. A null action gives length 0 and an update() that does nothing.
  r->times_ = std::max(1u, times);
  r->durationMicros_ = action ? action->getDurationMicros() * r->times_ : 0;
  return r;
}

void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  done_ = 0;
  innerRunning_ = false;
}

void Repeat::stop() {
  if (innerRunning_ && inner_ && inner_->getTarget()) inner_->stop();
  innerRunning_ = false;
  ActionInterval::stop();
}

void Repeat::update(float) {
  if (!inner_) return;
  const int64_t d = inner_->getDurationMicros();
  Node* target = target_;
  while (target_ && done_ < times_) {
    if (!innerRunning_) {
      inner_->startWithTarget(target);
      innerRunning_ = true;
    }
    const int64_t begin = d * done_;
    // Runs are placed on the repeat's own clock, so no time is lost between them. With 3 runs of
    // 200000 and 500000 elapsed, two runs finish and the third is driven to 100000.
    if (elapsedMicros_ >= begin + d) {
      Drive(inner_.get(), d, d);
      if (!target_) return;
      if (inner_->getTarget()) inner_->stop();
      innerRunning_ = false;
      ++done_;
      // Zero-length runs normally all happen in one update, since the repeat is then zero long
      // too. If it was given a longer duration, one run is made per update until that time is
      // reached.
      if (d <= 0 && elapsedMicros_ < durationMicros_) return;
      continue;
    }
    Drive(inner_.get(), elapsedMicros_ - begin, d);
    return;
  }
}

Poco::AutoPtr<RepeatForever> RepeatForever::create(ActionInterval* action) {
  auto r = Poco::AutoPtr<RepeatForever>(new RepeatForever());
  r->inner_ = Poco::AutoPtr<ActionInterval>(action, true);
  return r;
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  // The inner action is bound to the same node but is not known to the manager; this action
  // starts, steps and stops it.
  if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::stop() {
  if (inner_ && inner_->getTarget()) inner_->stop();
  Action::stop();
}

void RepeatForever::step(int64_t dtMicros) {
  if (!inner_ || !target_) return;
  inner_->step(dtMicros);
  // A zero-length inner action would spin; it runs once per frame instead.
  int guard = 0;
  // The guard limits the restarts in one frame. Time still left over stays in the inner action's
  // elapsed count and is used in the next step.
  while (target_ && inner_->isDone() && guard++ < 1000) {
    // The surplus is read before the restart sets the elapsed time back to 0, and is passed to the
    // new run to keep the rhythm. A length of 300000 stepped by 700000 leaves 400000, then 100000,
    // so the third run stands at 100000.
    const int64_t over = inner_->getElapsedMicros() - inner_->getDurationMicros();
    if (inner_->getTarget()) inner_->stop();
    inner_->startWithTarget(target_);
    if (inner_->getDurationMicros() <= 0) break;
    inner_->step(over);
  }
}

// ---- instants ----
Poco::AutoPtr<CallFunc> CallFunc::create(std::function<void()> fn) {
  auto a = Fresh<CallFunc>();
  a->fn_ = std::move(fn);
  return a;
}

void CallFunc::update(float) {
  // The function may remove this action or its node. Under the manager the running action is held
  // by a counted copy, and a container holds its parts, so fn_ outlives its own call.
  if (fn_) fn_();
}

Poco::AutoPtr<CallFuncN> CallFuncN::create(std::function<void(Node*)> fn) {
  auto a = Fresh<CallFuncN>();
  a->fn_ = std::move(fn);
  return a;
}

void CallFuncN::update(float) {
  if (fn_ && target_) fn_(target_);
}

Poco::AutoPtr<RemoveSelf> RemoveSelf::create(bool cleanup) {
  auto a = Fresh<RemoveSelf>();
  a->cleanup_ = cleanup;
  return a;
}

void RemoveSelf::update(float) {
  // Removal can stop the sequence this action is part of, which is why the containers look at
  // target_ again. The manager holds the node during its steps, so it is not destroyed in the
  // middle of them.
  if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Poco::AutoPtr<Show> Show::create() { return Fresh<Show>(); }
void Show::update(float) {
  if (target_) target_->setVisible(true);
}

Poco::AutoPtr<Hide> Hide::create() { return Fresh<Hide>(); }
void Hide::update(float) {
  if (target_) target_->setVisible(false);
}

}  // namespace varnok::scene
