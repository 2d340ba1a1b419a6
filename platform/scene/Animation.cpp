/*
 * Steps a sprite through a list of pictures over the length of an interval action. Animate takes
 * its duration from the Animation once, on creation, remembers the sprite's picture when it
 * starts, and turns the progress t into a frame index on update.
 */
#include "platform/scene/Animation.h"

#include <algorithm>

#include "platform/scene/Sprite.h"

namespace varnok::scene {

Poco::AutoPtr<Animation> Animation::create(const std::vector<SpriteFramePtr>& frames,
                                           float delayPerUnit, unsigned loops) {
  Poco::AutoPtr<Animation> a(new Animation());
  // Null frames are dropped, so the duration and the indices count only frames that can be shown.
  for (const auto& f : frames)
    if (f) a->frames_.push_back(f);
  a->delay_ = delayPerUnit > 0 ? delayPerUnit : 0.f;
  a->loops_ = std::max(1u, loops);
  return a;
}

Poco::AutoPtr<Animate> Animate::create(Animation* animation) {
  Poco::AutoPtr<Animate> a(new Animate());
  a->animation_ = AnimationPtr(animation, true);
  a->initWithDuration(animation ? animation->getDuration() : 0.f);
  return a;
}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // -1 equals no real index, so the first update sets a picture even when it is frame 0.
  current_ = -1;
  auto* sprite = dynamic_cast<Sprite*>(target);
  original_ = sprite && sprite->getSpriteFrame() ? SpriteFramePtr(sprite->getSpriteFrame(), true)
                                                 : SpriteFramePtr();
}

void Animate::stop() {
  if (animation_ && animation_->getRestoreOriginalFrame() && original_)
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setSpriteFrame(original_.get());
  ActionInterval::stop();
}

void Animate::update(float t) {
  auto* sprite = dynamic_cast<Sprite*>(target_);
  if (!sprite || !animation_ || animation_->getFrames().empty()) return;
  const auto& frames = animation_->getFrames();
  const size_t total = frames.size() * animation_->getLoops();
  // With 4 frames and 2 loops total is 8: t = 0.6 gives index 4, frame 0 of the second loop. t = 1
  // gives 8, clamped to 7 so the last frame stays instead of wrapping to the first.
  size_t index = static_cast<size_t>(t * static_cast<float>(total));
  if (index >= total) index = total - 1;
  const int frame = static_cast<int>(index % frames.size());
  if (frame != current_) {
    sprite->setSpriteFrame(RawPtr(frames[static_cast<size_t>(frame)]));
    current_ = frame;
  }
}

}  // namespace varnok::scene
