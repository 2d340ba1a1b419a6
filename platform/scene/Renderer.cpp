/*
 * Flattens a node tree into draw items in drawing order, each with its world transform, opacity
 * and clip resolved. Walk recurses with the inherited values as arguments, so siblings cannot
 * affect each other, and hands each drawable node to the callback. HeadlessRenderer counts these
 * items and, when recording, keeps them.
 */
#include "platform/scene/Renderer.h"

#include "platform/scene/Node.h"

namespace varnok::scene {

namespace {
struct Clip {
  bool on = false;
  Rect rect;
};

void Walk(const Node& node, const Affine& parent, unsigned parentOpacity, bool cascade,
          Clip clip, const std::function<void(const DrawItem&)>& fn) {
  if (!node.isVisible()) return;
  const Affine world = parent * node.getNodeToParentTransform();
  const bool needBox = clip.on || node.clipsChildren();
  const Size cs = node.getContentSize();
  const Rect box = needBox ? world.apply(Rect(0, 0, cs.width, cs.height)) : Rect();
  // Only a real overlap draws: a row whose edge touches the view's edge stays hidden.
  const Rect overlap = clip.on ? box.intersection(clip.rect) : box;
  const bool culled = clip.on && (overlap.size.width <= 0 || overlap.size.height <= 0);
  // The node itself is limited by its ancestors' clip only; its own box applies to its children.
  const Clip own = clip;
  if (node.clipsChildren()) {
    clip.rect = clip.on ? clip.rect.intersection(box) : box;
    clip.on = true;
  }
  // Halves multiply: 128 under 128 gives 64. A node that does not cascade passes on 255.
  const unsigned opacity = cascade ? node.getOpacity() * parentOpacity / 255 : node.getOpacity();
  const unsigned passOn = node.isCascadeOpacityEnabled() ? opacity : 255;
  const auto& children = node.getChildren();
  size_t i = 0;
  // Stops at the first non-negative order, so children must already be sorted.
  for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
    Walk(*children[i], world, passOn, true, clip, fn);
  if (!culled) {
    DrawItem item;
    item.node = &node;
    item.world = world;
    item.opacity = static_cast<uint8_t>(opacity);
    item.color = node.getDisplayedColor();
    item.clipped = own.on;
    item.clip = own.rect;
    fn(item);
  }
  for (; i < children.size(); ++i) Walk(*children[i], world, passOn, true, clip, fn);
}
}  // namespace

void WalkDrawOrder(const Node& root, const std::function<void(const DrawItem&)>& fn) {
  Affine parent;
  unsigned opacity = 255;
  // A subtree starts from its parent's state, but without any clip from above.
  if (const Node* p = root.getParent()) {
    parent = p->getNodeToWorldTransform();
    opacity = p->getDisplayedOpacity();
  }
  Walk(root, parent, opacity, root.getParent() != nullptr, Clip(), fn);
}

void HeadlessRenderer::render(const Node& scene) {
  size_t count = 0;
  if (recording_) items_.clear();
  WalkDrawOrder(scene, [&](const DrawItem& item) {
    ++count;
    if (recording_) items_.push_back(item);
  });
  lastCount_ = count;
  ++frames_;
}

}  // namespace varnok::scene
