#pragma once
// The pixel renderer: draws the running scene on the CPU into an RGBA frame, the one drawing
// path of the desktop window and of offscreen frames (tests, screenshots, benchmarks).
//
// Every visible node kind is drawn: sprites and sheet frames, nine-slice sprites, colour
// layers, TTF labels (FreeType glyphs, placed where the label measured them) and bitmap-font
// labels, draw-node primitives, particles; with opacity, tint, rotation, scale, anchor, z-order
// and the clipping of scroll views. The design area is stretched over the whole frame (exact
// fit). A picture that is missing or cannot be decoded draws nothing (logged once per file).
//
//   PixelRenderer r;                 // frame size follows the view's frame size
//   r.render(*director->getRunningScene());
//   SavePng(r.frame(), "shot.png");  // or r.pixelAt(Vec2(540, 960))
#include <cstddef>

#include "platform/scene/Image.h"
#include "platform/scene/Renderer.h"

namespace varnok::scene {

class PixelRenderer : public Renderer {
 public:
  // A renderer whose frame follows the view's frame size (1080 x 1920 without a view).
  PixelRenderer() = default;
  // A renderer with a frame of this size in pixels.
  PixelRenderer(int width, int height);
  // Fixes the frame size (0 x 0: follow the view again).
  void setFrameSize(int width, int height);
  // The colour the frame is cleared to before drawing (opaque black by default).
  void setClearColor(const Color4B& color) { clear_ = color; }

  // Clears the frame and draws the scene.
  void render(const Node& scene) override;
  // The last frame drawn.
  const Image& frame() const { return frame_; }
  // The last frame's pixel under a design point (transparent outside the frame).
  Color4B pixelAt(const Vec2& design) const;
  // Where a design point lands in the frame: pixels from the top-left corner.
  Vec2 designToPixel(const Vec2& design) const;
  // Nodes visited in the last frame.
  size_t lastNodeCount() const { return lastCount_; }

 private:
  Size frameSizeNow() const;
  Size designSizeFor(const Size& frame) const;

  int fixedWidth_ = 0;
  int fixedHeight_ = 0;
  Color4B clear_ = Color4B(0, 0, 0, 255);
  Image frame_;
  Size design_;
  size_t lastCount_ = 0;
};

}  // namespace varnok::scene
