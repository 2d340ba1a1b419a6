#pragma once
// A picture: an image file or a sprite-sheet frame, sized in points (pixels divided by the
// content scale factor). A missing picture gives a log line and no sprite.
#include "platform/scene/Node.h"
#include "platform/scene/SpriteFrame.h"

namespace varnok::scene {

class Sprite : public Node {
 public:
  // An empty sprite (no picture, size 0).
  static Poco::AutoPtr<Sprite> create();
  // A sprite of the image file; null with a log line when it is missing.
  static Poco::AutoPtr<Sprite> create(const std::string& file);
  // A sprite of the named sheet frame; null with a log line when unknown.
  static Poco::AutoPtr<Sprite> createWithSpriteFrameName(const std::string& name);
  // A sprite of the frame; null for a null frame.
  static Poco::AutoPtr<Sprite> createWithSpriteFrame(SpriteFrame* frame);
  Sprite();

  // Shows another frame; the content size follows the frame.
  virtual void setSpriteFrame(SpriteFrame* frame);
  // Shows the named sheet frame; false (nothing changes) when unknown.
  bool setSpriteFrame(const std::string& name);
  // Shows a whole image file; false (nothing changes) when missing.
  bool setTexture(const std::string& file);
  SpriteFrame* getSpriteFrame() const { return RawPtr(frame_); }
  // The image file drawn, empty for an empty sprite.
  std::string getTextureName() const { return frame_ ? frame_->getTexture() : std::string(); }
  void setFlippedX(bool on) { flippedX_ = on; }
  void setFlippedY(bool on) { flippedY_ = on; }
  bool isFlippedX() const { return flippedX_; }
  bool isFlippedY() const { return flippedY_; }
  std::string describe() const override { return "Sprite"; }

 protected:
  SpriteFramePtr frame_;
  bool flippedX_ = false;
  bool flippedY_ = false;
};

using SpritePtr = Poco::AutoPtr<Sprite>;

// A frame for an image file (whole image); null with a log line when missing.
SpriteFramePtr SpriteFrameFromFile(const std::string& file);

}  // namespace varnok::scene
