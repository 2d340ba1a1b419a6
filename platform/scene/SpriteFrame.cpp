/*
 * Reads sprite sheet descriptions and keeps their frames under names for later lookup. A sheet
 * passes through three stages: its JSON is parsed, its image is resolved to a full path and looked
 * up in ImageCache, and its frames are collected and then named through addSpriteFrame. The sheets
 * share one map, so a frame name used again by a second sheet replaces the first sheet's frame.
 * Sizes are stored in pixels and turned into points only when asked for.
 */
#include "platform/scene/SpriteFrame.h"

#include <Poco/JSON/Parser.h>
#include <Poco/Path.h>

#include <utility>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "platform/scene/ImageCache.h"

namespace varnok::scene {

Poco::AutoPtr<SpriteFrame> SpriteFrame::create(const std::string& texture, const Rect& rect,
                                               bool rotated, const Size& original) {
  Poco::AutoPtr<SpriteFrame> f(new SpriteFrame());
  f->texture_ = texture;
  f->rect_ = rect;
  f->rotated_ = rotated;
  // Both sides must be positive for the original to count: 40 x 0 is replaced whole by the
  // rectangle's size, not just in its missing side.
  f->original_ = (original.width > 0 && original.height > 0) ? original : rect.size;
  return f;
}

Size SpriteFrame::getOriginalSize() const {
  // Read on each call, so a changed scale factor takes effect at once: 200 x 100 pixels at factor
  // 2 give 100 x 50 points. A factor of zero or less divides by 1.
  const float csf = Director::getInstance()->getContentScaleFactor();
  return original_ / (csf > 0 ? csf : 1.f);
}

SpriteFrameCache& SpriteFrameCache::Shared() {
  static SpriteFrameCache cache;
  return cache;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (!frame || name.empty()) return;
  // The second argument makes the AutoPtr take a reference of its own; without it the cache and
  // the caller would both release the same one.
  frames_[name] = SpriteFramePtr(frame, true);
}

int SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet) {
  auto text = platform::Assets::Shared().ReadAll(sheet);
  if (!text) {
    VLOG("sprite sheet not found: %s", sheet.c_str());
    return 0;
  }
  try {
    Poco::JSON::Parser parser;
    auto root = parser.parse(*text).extract<Poco::JSON::Object::Ptr>();
    auto meta = root->getObject("meta");
    auto frames = root->getObject("frames");
    // Thrown into the handler below, so an incomplete sheet ends like unparsable JSON: logged,
    // with 0 returned.
    if (!meta || !frames || !meta->has("image")) throw Poco::DataException("missing meta or frames");
    const std::string dir =
        Poco::Path(platform::Assets::Shared().FullPath(sheet)).parent().toString();
    std::string image = meta->getValue<std::string>("image");
    std::string texture = platform::Assets::Shared().FullPath(dir + image);
    if (texture.empty()) texture = platform::Assets::Shared().FullPath(image);
    if (texture.empty() || !ImageCache::Shared().lookup(texture)) {
      VLOG("sprite sheet %s: image %s missing", sheet.c_str(), image.c_str());
      return 0;
    }
    // Every frame is read before any is named, so a sheet that fails part-way adds none.
    std::vector<std::pair<std::string, SpriteFramePtr>> read;
    for (const auto& name : frames->getNames()) {
      // A frame without a name could never be looked up, and is not counted as added.
      if (name.empty()) continue;
      auto f = frames->getObject(name);
      auto r = f ? f->getObject("frame") : nullptr;
      if (!r) continue;
      const float x = r->getValue<float>("x"), y = r->getValue<float>("y");
      const float w = r->getValue<float>("w"), h = r->getValue<float>("h");
      if (w <= 0 || h <= 0) continue;
      const bool rotated = f->has("rotated") && f->getValue<bool>("rotated");
      Size original(w, h);
      if (auto s = f->getObject("sourceSize"))
        original = Size(s->getValue<float>("w"), s->getValue<float>("h"));
      read.emplace_back(name, SpriteFrame::create(texture, Rect(x, y, w, h), rotated, original));
    }
    for (auto& [name, frame] : read) addSpriteFrame(frame.get(), name);
    return static_cast<int>(read.size());
  } catch (const Poco::Exception& e) {
    VLOG("sprite sheet %s unreadable: %s", sheet.c_str(), e.displayText().c_str());
  } catch (const std::exception& e) {
    VLOG("sprite sheet %s unreadable: %s", sheet.c_str(), e.what());
  }
  return 0;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
  auto it = frames_.find(name);
  return it == frames_.end() ? nullptr : RawPtr(it->second);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }
void SpriteFrameCache::removeSpriteFrames() { frames_.clear(); }

}  // namespace varnok::scene
