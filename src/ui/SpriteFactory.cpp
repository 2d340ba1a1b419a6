#include "ui/SpriteFactory.h"

#include <mutex>
#include <set>

#include "platform/core/Log.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/SpriteFrame.h"

using namespace varnok::scene;

namespace {

// Names are remembered up to this many; past it every miss is logged again, so a stream of
// made-up names cannot grow the set without bound.
constexpr size_t kRememberedMisses = 512;

// Screens ask for the same picture again and again (every stone, every dialog that opens): one
// line a name is enough to tell that the art is missing.
void TellMissing(const std::string& name) {
  static std::mutex m;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> lock(m);
  if (told.count(name)) return;
  if (told.size() < kRememberedMisses) told.insert(name);
  VLOG("no picture %s", name.c_str());
}

// The image file, else the sheet frame, as a sprite of kind S; none (told once) otherwise.
template <typename S>
Poco::AutoPtr<S> FromFileOrFrame(const std::string& name) {
  if (ImageCache::Shared().find(name)) return S::create(name);
  if (SpriteFrame* frame = SpriteFrameCache::Shared().getSpriteFrameByName(name))
    return S::createWithSpriteFrame(frame);
  TellMissing(name);
  return Poco::AutoPtr<S>();
}

}  // namespace

Poco::AutoPtr<Sprite> createSprite() { return Sprite::create(); }

Poco::AutoPtr<Sprite> createSprite(const std::string& name) { return FromFileOrFrame<Sprite>(name); }

Poco::AutoPtr<Scale9Sprite> createScale9Sprite(const std::string& name) { return FromFileOrFrame<Scale9Sprite>(name); }

// Makes the same two lookups as the factories but logs nothing, so it suits names that may be
// absent.
bool PictureExists(const std::string& name) {
  return ImageCache::Shared().find(name).has_value() ||
         SpriteFrameCache::Shared().getSpriteFrameByName(name) != nullptr;
}

Poco::AutoPtr<Sprite> PictureOrStandIn(const std::string& name, const Size& standIn) {
  if (Poco::AutoPtr<Sprite> sprite = createSprite(name)) return sprite;
  Poco::AutoPtr<Sprite> empty = Sprite::create();
  empty->setContentSize(standIn);
  return empty;
}
