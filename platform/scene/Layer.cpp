/*
 * Builds screen-sized containers anchored at their lower-left corner. The constructors read the
 * director's window size once, and the sized LayerColor::create then replaces it.
 */
#include "platform/scene/Layer.h"

#include "platform/scene/Director.h"

namespace varnok::scene {

Poco::AutoPtr<Layer> Layer::create() { return Adopt(new Layer()); }

Layer::Layer() {
  setAnchorPoint(Vec2(0, 0));
  setContentSize(Director::getInstance()->getWinSize());
}

Poco::AutoPtr<LayerColor> LayerColor::create(const Color4B& color) {
  return Adopt(new LayerColor(color));
}

Poco::AutoPtr<LayerColor> LayerColor::create(const Color4B& color, float width, float height) {
  auto layer = Adopt(new LayerColor(color));
  layer->setContentSize(Size(width, height));
  return layer;
}

LayerColor::LayerColor(const Color4B& color) {
  // The colour is split: RGB becomes the node's own colour and alpha its opacity, so later
  // setColor calls leave the alpha alone.
  setColor(Color3B(color.r, color.g, color.b));
  setOpacity(color.a);
}

Poco::AutoPtr<Scene> Scene::create() { return Adopt(new Scene()); }

Scene::Scene() {
  setAnchorPoint(Vec2(0, 0));
  setContentSize(Director::getInstance()->getWinSize());
}

}  // namespace varnok::scene
