#pragma once
// A rectangle of an image (a whole file or one frame of a sprite sheet), and the cache of
// named sprite-sheet frames.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include "platform/scene/Ref.h"

#include <map>
#include <string>

#include "platform/scene/Geometry.h"

namespace varnok::scene {

class SpriteFrame : public Poco::RefCountedObject {
 public:
  // A frame of the image file `texture` covering `rectPixels`; the original (untrimmed) size
  // defaults to the rectangle's size.
  static Poco::AutoPtr<SpriteFrame> create(const std::string& texture, const Rect& rectPixels,
                                           bool rotated = false,
                                           const Size& originalPixels = Size());
  const std::string& getTexture() const { return texture_; }
  const Rect& getRectInPixels() const { return rect_; }
  bool isRotated() const { return rotated_; }
  const Size& getOriginalSizeInPixels() const { return original_; }
  // The untrimmed size in points at the current content scale factor.
  Size getOriginalSize() const;

 private:
  SpriteFrame() = default;
  ~SpriteFrame() override = default;
  std::string texture_;
  Rect rect_;
  bool rotated_ = false;
  Size original_;
};

using SpriteFramePtr = Poco::AutoPtr<SpriteFrame>;

class SpriteFrameCache {
 public:
  static SpriteFrameCache& Shared();
  // Names a frame (replacing an earlier one of the same name).
  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  // Loads the frames of a sheet description: a JSON object {"meta": {"image": file},
  // "frames": {name: {"frame": {"x","y","w","h"}, "rotated": bool, "sourceSize": {"w","h"}}}}.
  // The image is looked up beside the description. Returns the number of frames added; a
  // malformed or missing file adds none and logs.
  int addSpriteFramesWithFile(const std::string& sheet);
  // The frame, or null (silently).
  SpriteFrame* getSpriteFrameByName(const std::string& name) const;
  void removeSpriteFrameByName(const std::string& name);
  void removeSpriteFrames();
  size_t size() const { return frames_.size(); }

 private:
  std::map<std::string, SpriteFramePtr> frames_;
};

}  // namespace varnok::scene
