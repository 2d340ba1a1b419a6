#pragma once
// The view: the window's frame size in pixels and the design resolution screens are laid
// out in, with the exact-fit policy (each axis stretched on its own).
#include <string>

#include "platform/scene/Geometry.h"

namespace varnok::scene {

enum class ResolutionPolicy { ExactFit };

class FrameView {
 public:
  // A view with a name (it only labels a window) and a frame size in pixels.
  explicit FrameView(const std::string& name, const Size& frame = Size(1080, 1920));
  const std::string& getName() const { return name_; }
  void setFrameSize(const Size& frame) { frame_ = frame; }
  const Size& getFrameSize() const { return frame_; }
  // Fixes the design resolution (non-positive sizes are refused with a log line).
  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  // The design size; the frame size while none was set.
  const Size& getDesignResolutionSize() const;
  // What is visible of the design area (the whole of it under exact fit).
  Size getVisibleSize() const { return getDesignResolutionSize(); }
  Vec2 getVisibleOrigin() const { return Vec2(0, 0); }
  // Frame pixels per design point on each axis.
  float getScaleX() const;
  float getScaleY() const;
  // A window point (pixels, origin at the top-left) in design points (origin lower-left).
  Vec2 frameToDesign(const Vec2& pixel) const;
  // The inverse of frameToDesign.
  Vec2 designToFrame(const Vec2& point) const;

 private:
  std::string name_;
  Size frame_;
  Size design_;
  bool hasDesign_ = false;
};

}  // namespace varnok::scene
