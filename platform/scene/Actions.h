#pragma once
// The concrete actions: move, scale, rotate, fade, tint, jump, Bezier, delay, sequence,
// spawn, repeat, repeat forever, callback, remove self, show/hide.
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/scene/Action.h"
#include "platform/scene/Geometry.h"

namespace varnok::scene {

class MoveBy : public ActionInterval {
 public:
  static Poco::AutoPtr<MoveBy> create(float duration, const Vec2& delta);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  Vec2 delta_;
  Vec2 start_;
  Vec2 previous_;
};

class MoveTo : public MoveBy {
 public:
  static Poco::AutoPtr<MoveTo> create(float duration, const Vec2& position);
  void startWithTarget(Node* target) override;

 private:
  Vec2 end_;
};

class ScaleTo : public ActionInterval {
 public:
  static Poco::AutoPtr<ScaleTo> create(float duration, float scale);
  static Poco::AutoPtr<ScaleTo> create(float duration, float sx, float sy);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  float endX_ = 1, endY_ = 1, startX_ = 1, startY_ = 1, deltaX_ = 0, deltaY_ = 0;
};

class ScaleBy : public ScaleTo {
 public:
  static Poco::AutoPtr<ScaleBy> create(float duration, float scale);
  static Poco::AutoPtr<ScaleBy> create(float duration, float sx, float sy);
  void startWithTarget(Node* target) override;

 private:
  float byX_ = 1, byY_ = 1;
};

class RotateBy : public ActionInterval {
 public:
  static Poco::AutoPtr<RotateBy> create(float duration, float degrees);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  float delta_ = 0, start_ = 0;
};

class FadeTo : public ActionInterval {
 public:
  static Poco::AutoPtr<FadeTo> create(float duration, uint8_t opacity);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  uint8_t to_ = 255;
  uint8_t from_ = 255;
};

class FadeIn : public FadeTo {
 public:
  static Poco::AutoPtr<FadeIn> create(float duration);
};

class FadeOut : public FadeTo {
 public:
  static Poco::AutoPtr<FadeOut> create(float duration);
};

class TintTo : public ActionInterval {
 public:
  static Poco::AutoPtr<TintTo> create(float duration, const Color3B& color);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  Color3B to_, from_;
};

// Moves by `delta` while hopping `jumps` times to `height`.
class JumpBy : public ActionInterval {
 public:
  static Poco::AutoPtr<JumpBy> create(float duration, const Vec2& delta, float height, int jumps);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  Vec2 delta_, start_, previous_;
  float height_ = 0;
  int jumps_ = 1;
};

class JumpTo : public JumpBy {
 public:
  static Poco::AutoPtr<JumpTo> create(float duration, const Vec2& position, float height,
                                      int jumps);
  void startWithTarget(Node* target) override;

 private:
  Vec2 end_;
};

// A cubic Bezier path: the start, two control points and the end.
struct BezierConfig {
  Vec2 controlPoint1;
  Vec2 controlPoint2;
  Vec2 endPosition;
};

// Follows a Bezier path relative to the start position.
class BezierBy : public ActionInterval {
 public:
  static Poco::AutoPtr<BezierBy> create(float duration, const BezierConfig& config);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  BezierConfig config_;
  Vec2 start_, previous_;
};

// Follows a Bezier path given in the parent's space.
class BezierTo : public BezierBy {
 public:
  static Poco::AutoPtr<BezierTo> create(float duration, const BezierConfig& config);
  void startWithTarget(Node* target) override;

 private:
  BezierConfig absolute_;
};

class DelayTime : public ActionInterval {
 public:
  static Poco::AutoPtr<DelayTime> create(float duration);
};

// Runs actions one after the other.
class Sequence : public ActionInterval {
 public:
  static Poco::AutoPtr<Sequence> create(std::initializer_list<FiniteTimeAction*> actions);
  static Poco::AutoPtr<Sequence> create(const std::vector<FiniteTimeActionPtr>& actions);
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  std::vector<FiniteTimeActionPtr> actions_;
  std::vector<int64_t> ends_;  // end time of each action from the start
  size_t current_ = 0;
  bool currentStarted_ = false;
};

// Runs actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
 public:
  static Poco::AutoPtr<Spawn> create(std::initializer_list<FiniteTimeAction*> actions);
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  std::vector<FiniteTimeActionPtr> actions_;
  std::vector<bool> finished_;
};

// Runs an action `times` times.
class Repeat : public ActionInterval {
 public:
  static Poco::AutoPtr<Repeat> create(FiniteTimeAction* action, unsigned times);
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  FiniteTimeActionPtr inner_;
  unsigned times_ = 1;
  unsigned done_ = 0;
  bool innerRunning_ = false;
};

// Runs an interval action again and again until stopped.
class RepeatForever : public Action {
 public:
  static Poco::AutoPtr<RepeatForever> create(ActionInterval* action);
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(int64_t dtMicros) override;
  bool isDone() const override { return false; }

 private:
  Poco::AutoPtr<ActionInterval> inner_;
};

// Calls a function once.
class CallFunc : public ActionInstant {
 public:
  static Poco::AutoPtr<CallFunc> create(std::function<void()> fn);
  void update(float t) override;

 private:
  std::function<void()> fn_;
};

// Calls a function with the node once.
class CallFuncN : public ActionInstant {
 public:
  static Poco::AutoPtr<CallFuncN> create(std::function<void(Node*)> fn);
  void update(float t) override;

 private:
  std::function<void(Node*)> fn_;
};

// Removes the node from its parent (with cleanup by default).
class RemoveSelf : public ActionInstant {
 public:
  static Poco::AutoPtr<RemoveSelf> create(bool cleanup = true);
  void update(float t) override;

 private:
  bool cleanup_ = true;
};

class Show : public ActionInstant {
 public:
  static Poco::AutoPtr<Show> create();
  void update(float t) override;
};

class Hide : public ActionInstant {
 public:
  static Poco::AutoPtr<Hide> create();
  void update(float t) override;
};

}  // namespace varnok::scene
