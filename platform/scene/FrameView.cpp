/*
 * Maps points between window pixels, counted down from the top, and design points, counted up from
 * the bottom, by scaling each axis separately.
 */
#include "platform/scene/FrameView.h"

#include "platform/core/Log.h"

namespace varnok::scene {

FrameView::FrameView(const std::string& name, const Size& frame) : name_(name), frame_(frame) {}

// A refused size, NaN included, leaves the earlier design in force.
void FrameView::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
  if (!(width > 0) || !(height > 0)) {
    VLOG("refused design resolution %.1f x %.1f", static_cast<double>(width),
         static_cast<double>(height));
    return;
  }
  design_ = Size(width, height);
  hasDesign_ = true;
}

const Size& FrameView::getDesignResolutionSize() const { return hasDesign_ ? design_ : frame_; }

float FrameView::getScaleX() const {
  const Size& d = getDesignResolutionSize();
  return d.width > 0 ? frame_.width / d.width : 1.f;
}

float FrameView::getScaleY() const {
  const Size& d = getDesignResolutionSize();
  return d.height > 0 ? frame_.height / d.height : 1.f;
}

// With a 1080 x 1920 frame and a 540 x 960 design both scales are 2, so pixel (100, 1820) becomes
// point (50, 50).
Vec2 FrameView::frameToDesign(const Vec2& pixel) const {
  const float sx = getScaleX(), sy = getScaleY();
  return Vec2(sx > 0 ? pixel.x / sx : 0, sy > 0 ? (frame_.height - pixel.y) / sy : 0);
}

Vec2 FrameView::designToFrame(const Vec2& point) const {
  return Vec2(point.x * getScaleX(), frame_.height - point.y * getScaleY());
}

}  // namespace varnok::scene
