/*
 * Creates and copies sprites that carry cap insets for nine-slice stretching. The factories yield
 * a null pointer when no frame is found, and later frame changes keep the size already set.
 */
#include "platform/scene/Scale9Sprite.h"

#include "platform/core/Log.h"

namespace varnok::scene {

Poco::AutoPtr<Scale9Sprite> Scale9Sprite::create() { return Adopt(new Scale9Sprite()); }

Poco::AutoPtr<Scale9Sprite> Scale9Sprite::create(const std::string& file) {
  auto frame = SpriteFrameFromFile(file);
  if (!frame) return Poco::AutoPtr<Scale9Sprite>();
  return createWithSpriteFrame(frame);
}

Poco::AutoPtr<Scale9Sprite> Scale9Sprite::createWithSpriteFrameName(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::Shared().getSpriteFrameByName(name);
  if (!frame) {
    VLOG("no sprite frame named %s", name.c_str());
    return Poco::AutoPtr<Scale9Sprite>();
  }
  return createWithSpriteFrame(frame);
}

Poco::AutoPtr<Scale9Sprite> Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  if (!frame) return Poco::AutoPtr<Scale9Sprite>();
  auto s = Adopt(new Scale9Sprite());
  s->Sprite::setSpriteFrame(frame);
  const Size o = s->getOriginalSize();
  // The middle third by default: a 90 x 60 frame gives (30, 20, 30, 20).
  s->capInsets_ = Rect(o.width / 3, o.height / 3, o.width / 3, o.height / 3);
  return s;
}

Scale9Sprite::Scale9Sprite() = default;

Size Scale9Sprite::getOriginalSize() const {
  return frame_ ? frame_->getOriginalSize() : Size();
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
  const Size keep = getContentSize();
  const bool hadFrame = !frame_.isNull();
  Sprite::setSpriteFrame(frame);
  // The base call may resize to the new frame; a first frame keeps that size, a replacement
  // restores the old one.
  if (hadFrame) setContentSize(keep);
}

Poco::AutoPtr<Scale9Sprite> Scale9Sprite::clone() const {
  auto s = Adopt(new Scale9Sprite());
  if (frame_) s->Sprite::setSpriteFrame(RawPtr(frame_));
  // Set after the frame, which could otherwise overwrite it. Position, scale and children are not
  // copied here.
  s->setContentSize(getContentSize());
  s->capInsets_ = capInsets_;
  s->setColor(getColor());
  s->setOpacity(getOpacity());
  s->setAnchorPoint(getAnchorPoint());
  return s;
}

}  // namespace varnok::scene
