#pragma once
// A nine-slice sprite: its picture stretches to any size keeping the corners; the centre
// slice is given by cap insets (the middle third each way by default).
#include "platform/scene/Sprite.h"

namespace varnok::scene {

class Scale9Sprite : public Sprite {
 public:
  static Poco::AutoPtr<Scale9Sprite> create();
  // Of an image file; null with a log line when missing.
  static Poco::AutoPtr<Scale9Sprite> create(const std::string& file);
  static Poco::AutoPtr<Scale9Sprite> createWithSpriteFrameName(const std::string& name);
  static Poco::AutoPtr<Scale9Sprite> createWithSpriteFrame(SpriteFrame* frame);
  Scale9Sprite();

  // The stretched size (same as setContentSize).
  void setPreferredSize(const Size& size) { setContentSize(size); }
  Size getPreferredSize() const { return getContentSize(); }
  // The picture's natural size in points.
  Size getOriginalSize() const;
  void setCapInsets(const Rect& insets) { capInsets_ = insets; }
  const Rect& getCapInsets() const { return capInsets_; }
  // Keeps the stretched size when the frame changes.
  void setSpriteFrame(SpriteFrame* frame) override;
  // A new nine-slice sprite of the same frame, size, insets and colour.
  Poco::AutoPtr<Scale9Sprite> clone() const;
  std::string describe() const override { return "Scale9Sprite"; }

 private:
  Rect capInsets_;
};

using Scale9SpritePtr = Poco::AutoPtr<Scale9Sprite>;

}  // namespace varnok::scene
