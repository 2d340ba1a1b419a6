#pragma once
// Scenes (the roots the director runs), layers (screen-sized containers) and colour layers.
#include "platform/scene/Node.h"

namespace varnok::scene {

// A container the size of the design resolution, anchored at its lower-left corner.
class Layer : public Node {
 public:
  static Poco::AutoPtr<Layer> create();
  Layer();
  std::string describe() const override { return "Layer"; }
};

// A layer filled with one colour; its opacity is the colour's alpha.
class LayerColor : public Layer {
 public:
  // A layer of the colour, the size of the design resolution.
  static Poco::AutoPtr<LayerColor> create(const Color4B& color);
  // A layer of the colour and size.
  static Poco::AutoPtr<LayerColor> create(const Color4B& color, float width, float height);
  explicit LayerColor(const Color4B& color);
  std::string describe() const override { return "LayerColor"; }
};

// The root of a screen graph, the size of the design resolution.
class Scene : public Node {
 public:
  static Poco::AutoPtr<Scene> create();
  Scene();
  std::string describe() const override { return "Scene"; }
};

using LayerPtr = Poco::AutoPtr<Layer>;
using ScenePtr = Poco::AutoPtr<Scene>;

}  // namespace varnok::scene
