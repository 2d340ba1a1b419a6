#pragma once
// Drawing reads node state and never writes it: a renderer walks the running scene in
// drawing order. The headless renderer only counts and records what it would draw; the pixel
// renderer (PixelRenderer.h) draws it into an RGBA frame.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Geometry.h"

namespace varnok::scene {

class Node;

// One visible node as a renderer sees it.
struct DrawItem {
  const Node* node = nullptr;
  Affine world;
  uint8_t opacity = 255;
  Color3B color;
  // Set inside a clipping ancestor (a scroll view): the world rectangle drawing is limited to.
  bool clipped = false;
  Rect clip;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws one frame of the scene.
  virtual void render(const Node& scene) = 0;
};

// Visits the visible nodes of a tree in drawing order (children below 0 first, the node, then
// the rest), calling fn with each. Nodes entirely outside a clipping ancestor are skipped
// (their children are still visited).
void WalkDrawOrder(const Node& root, const std::function<void(const DrawItem&)>& fn);

class HeadlessRenderer : public Renderer {
 public:
  void render(const Node& scene) override;
  // Nodes drawn in the last frame.
  size_t lastNodeCount() const { return lastCount_; }
  size_t framesRendered() const { return frames_; }
  // When recording, the last frame's items are kept.
  void setRecording(bool on) { recording_ = on; }
  const std::vector<DrawItem>& lastItems() const { return items_; }

 private:
  size_t lastCount_ = 0;
  size_t frames_ = 0;
  bool recording_ = false;
  std::vector<DrawItem> items_;
};

}  // namespace varnok::scene
