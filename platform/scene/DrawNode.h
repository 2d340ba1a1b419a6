#pragma once
// A node of drawn primitives (lines, segments, rectangles, dots), kept as data.
#include <vector>

#include "platform/scene/Node.h"

namespace varnok::scene {

class DrawNode : public Node {
 public:
  struct Primitive {
    enum class Kind { Line, Segment, Rect, SolidRect, Dot } kind = Kind::Line;
    Vec2 from;
    Vec2 to;
    float radius = 0;
    Color4B color;
  };
  static Poco::AutoPtr<DrawNode> create();
  void drawLine(const Vec2& from, const Vec2& to, const Color4B& color);
  void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4B& color);
  void drawRect(const Vec2& origin, const Vec2& dest, const Color4B& color);
  void drawSolidRect(const Vec2& origin, const Vec2& dest, const Color4B& color);
  void drawDot(const Vec2& centre, float radius, const Color4B& color);
  void clear() { primitives_.clear(); }
  const std::vector<Primitive>& getPrimitives() const { return primitives_; }
  std::string describe() const override { return "DrawNode"; }

 private:
  std::vector<Primitive> primitives_;
};

}  // namespace varnok::scene
