/*
 * Resolves a picture name in two steps, image cache first and sheet frames second, so a file wins
 * over a frame of the same name.
 */
#include "ui/SpriteFactory.h"

#include "platform/core/Log.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/SpriteFrame.h"

using namespace varnok::scene;

Poco::AutoPtr<Sprite> createSprite() { return Sprite::create(); }

Poco::AutoPtr<Sprite> createSprite(const std::string& name) {
  if (ImageCache::Shared().find(name)) return Sprite::create(name);
  if (SpriteFrame* frame = SpriteFrameCache::Shared().getSpriteFrameByName(name))
    return Sprite::createWithSpriteFrame(frame);
  VLOG("no picture %s", name.c_str());
  // The empty pointer is the only failure signal to the caller, who must test it before use.
  return Poco::AutoPtr<Sprite>();
}

Poco::AutoPtr<Scale9Sprite> createScale9Sprite(const std::string& name) {
  if (ImageCache::Shared().find(name)) return Scale9Sprite::create(name);
  if (SpriteFrame* frame = SpriteFrameCache::Shared().getSpriteFrameByName(name))
    return Scale9Sprite::createWithSpriteFrame(frame);
  VLOG("no picture %s", name.c_str());
  return Poco::AutoPtr<Scale9Sprite>();
}

// Makes the same two lookups as the factories but logs nothing, so it suits names that may be
// absent.
bool PictureExists(const std::string& name) {
  return ImageCache::Shared().find(name).has_value() ||
         SpriteFrameCache::Shared().getSpriteFrameByName(name) != nullptr;
}
