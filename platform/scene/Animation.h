#pragma once
// Frame animations: a list of frames with a delay, run on a sprite by the Animate action.
#include <vector>

#include "platform/scene/Action.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SpriteFrame.h"

namespace varnok::scene {

class Animation : public Poco::RefCountedObject {
 public:
  // Frames shown `delayPerUnit` seconds each, `loops` times.
  static Poco::AutoPtr<Animation> create(const std::vector<SpriteFramePtr>& frames,
                                         float delayPerUnit, unsigned loops = 1);
  const std::vector<SpriteFramePtr>& getFrames() const { return frames_; }
  float getDelayPerUnit() const { return delay_; }
  unsigned getLoops() const { return loops_; }
  // Whether the sprite shows its first picture again when the animation ends.
  void setRestoreOriginalFrame(bool on) { restore_ = on; }
  bool getRestoreOriginalFrame() const { return restore_; }
  float getDuration() const { return delay_ * static_cast<float>(frames_.size() * loops_); }

 private:
  Animation() = default;
  ~Animation() override = default;
  std::vector<SpriteFramePtr> frames_;
  float delay_ = 0.1f;
  unsigned loops_ = 1;
  bool restore_ = false;
};

using AnimationPtr = Poco::AutoPtr<Animation>;

// Shows an animation's frames on a sprite over its duration.
class Animate : public ActionInterval {
 public:
  static Poco::AutoPtr<Animate> create(Animation* animation);
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  Animation* getAnimation() const { return RawPtr(animation_); }
  // Index of the frame shown last, -1 before the first.
  int getCurrentFrameIndex() const { return current_; }

 private:
  AnimationPtr animation_;
  SpriteFramePtr original_;
  int current_ = -1;
};

}  // namespace varnok::scene
