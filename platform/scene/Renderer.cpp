#include "platform/scene/Renderer.h"

#include "platform/scene/Node.h"

namespace varnok::scene {

namespace {
void Walk(const Node& node, const Affine& parent, unsigned parentOpacity, bool cascade,
          const std::function<void(const DrawItem&)>& fn) {
  if (!node.isVisible()) return;
  const Affine world = parent * node.getNodeToParentTransform();
  const unsigned opacity = cascade ? node.getOpacity() * parentOpacity / 255 : node.getOpacity();
  const unsigned passOn = node.isCascadeOpacityEnabled() ? opacity : 255;
  const auto& children = node.getChildren();
  size_t i = 0;
  for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
    Walk(*children[i], world, passOn, true, fn);
  DrawItem item;
  item.node = &node;
  item.world = world;
  item.opacity = static_cast<uint8_t>(opacity);
  item.color = node.getDisplayedColor();
  fn(item);
  for (; i < children.size(); ++i) Walk(*children[i], world, passOn, true, fn);
}
}  // namespace

void WalkDrawOrder(const Node& root, const std::function<void(const DrawItem&)>& fn) {
  Affine parent;
  unsigned opacity = 255;
  if (const Node* p = root.getParent()) {
    parent = p->getNodeToWorldTransform();
    opacity = p->getDisplayedOpacity();
  }
  Walk(root, parent, opacity, root.getParent() != nullptr, fn);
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
