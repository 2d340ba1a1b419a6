/*
 * Makes sprites from whole image files or cached sheet frames; both ways lead to setSpriteFrame()
 * with a frame pointer, which stores the frame and sets the size. A failed lookup returns before
 * the sprite is touched, so the old picture stays.
 */
#include "platform/scene/Sprite.h"

#include "platform/core/Log.h"
#include "platform/scene/ImageCache.h"

namespace varnok::scene {

SpriteFramePtr SpriteFrameFromFile(const std::string& file) {
  auto info = ImageCache::Shared().lookup(file);
  if (!info) return SpriteFramePtr();
  // The frame covers the full size reported by the cache and is created with the path the lookup
  // found, not the name passed in.
  return SpriteFrame::create(info->path, Rect(0, 0, static_cast<float>(info->width),
                                              static_cast<float>(info->height)));
}

Poco::AutoPtr<Sprite> Sprite::create() { return Adopt(new Sprite()); }

Poco::AutoPtr<Sprite> Sprite::create(const std::string& file) {
  auto frame = SpriteFrameFromFile(file);
  if (!frame) return Poco::AutoPtr<Sprite>();
  return createWithSpriteFrame(frame);
}

Poco::AutoPtr<Sprite> Sprite::createWithSpriteFrameName(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::Shared().getSpriteFrameByName(name);
  if (!frame) {
    VLOG("no sprite frame named %s", name.c_str());
    return Poco::AutoPtr<Sprite>();
  }
  return createWithSpriteFrame(frame);
}

Poco::AutoPtr<Sprite> Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  if (!frame) return Poco::AutoPtr<Sprite>();
  auto s = Adopt(new Sprite());
  s->setSpriteFrame(frame);
  return s;
}

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

void Sprite::setSpriteFrame(SpriteFrame* frame) {
  // The sprite takes its own reference, so callers keep theirs. Null empties the sprite and sets
  // its size to zero.
  frame_ = SpriteFramePtr(frame, true);
  setContentSize(frame ? frame->getOriginalSize() : Size());
}

bool Sprite::setSpriteFrame(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::Shared().getSpriteFrameByName(name);
  if (!frame) return false;
  // Calls the virtual overload, so a subclass's sizing rule applies here too.
  setSpriteFrame(frame);
  return true;
}

bool Sprite::setTexture(const std::string& file) {
  auto frame = SpriteFrameFromFile(file);
  if (!frame) return false;
  setSpriteFrame(frame.get());
  return true;
}

}  // namespace varnok::scene
