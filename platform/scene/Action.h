#pragma once
// Timed actions: the base classes. An action runs on one node, is stepped by the action
// manager every frame in whole microseconds, and is stopped with its node.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include "platform/scene/Ref.h"

#include <cstdint>

namespace varnok::scene {

class Node;

class Action : public Poco::RefCountedObject {
 public:
  // Binds the action to its node and resets its progress.
  virtual void startWithTarget(Node* target);
  // Called once when the action ends or is stopped.
  virtual void stop();
  // Advances the action by dtMicros of time.
  virtual void step(int64_t dtMicros) = 0;
  // Applies the action at progress t (0 start .. 1 end).
  virtual void update(float t);
  virtual bool isDone() const = 0;

  Node* getTarget() const { return target_; }
  // The node the action was started on, kept after stop().
  Node* getOriginalTarget() const { return originalTarget_; }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 protected:
  ~Action() override = default;
  Node* target_ = nullptr;
  Node* originalTarget_ = nullptr;
  int tag_ = -1;
};

// An action with a length in time; length 0 acts at once.
class FiniteTimeAction : public Action {
 public:
  // The length in microseconds.
  int64_t getDurationMicros() const { return durationMicros_; }
  float getDuration() const { return static_cast<float>(durationMicros_) / 1e6f; }
  void setDuration(float seconds);
  // Applies the action at an exact elapsed time (how sequences, spawns and repeats drive
  // their parts); an instant action simply acts.
  virtual void updateAtMicros(int64_t elapsedMicros) { (void)elapsedMicros; update(1.f); }

 protected:
  int64_t durationMicros_ = 0;
};

// An action spread over its duration: update(t) is called with the elapsed fraction.
class ActionInterval : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(int64_t dtMicros) override;
  bool isDone() const override;
  int64_t getElapsedMicros() const { return elapsedMicros_; }
  void updateAtMicros(int64_t elapsedMicros) override;

 protected:
  void initWithDuration(float seconds) { setDuration(seconds); }
  int64_t elapsedMicros_ = 0;
  bool firstStep_ = true;
};

// An action that acts at once on its first step.
class ActionInstant : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(int64_t dtMicros) override;
  bool isDone() const override { return done_; }

 protected:
  bool done_ = false;
};

using ActionPtr = Poco::AutoPtr<Action>;
using FiniteTimeActionPtr = Poco::AutoPtr<FiniteTimeAction>;

}  // namespace varnok::scene
