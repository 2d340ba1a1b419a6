#pragma once
// A node of drawn primitives (lines, segments, rectangles, dots, polygons), kept as data.
#include <vector>

#include "platform/scene/Node.h"

namespace varnok::scene {

class DrawNode : public Node {
 public:
  struct Primitive {
    enum class Kind { Line, Segment, Rect, SolidRect, Dot, Polygon } kind = Kind::Line;
    Vec2 from;
    Vec2 to;
    float radius = 0;  // a polygon's border width
    Color4B color;     // a polygon's fill
    std::vector<Vec2> points;  // a polygon's corners
    Color4B border;
  };
  static Poco::AutoPtr<DrawNode> create();
  void drawLine(const Vec2& from, const Vec2& to, const Color4B& color);
  void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4B& color);
  void drawRect(const Vec2& origin, const Vec2& dest, const Color4B& color);
  void drawSolidRect(const Vec2& origin, const Vec2& dest, const Color4B& color);
  void drawDot(const Vec2& centre, float radius, const Color4B& color);
  // A filled polygon (any winding; fewer than 3 corners draw nothing), with a border of the
  // width when it is positive.
  void drawPolygon(const std::vector<Vec2>& points, const Color4B& fill, float borderWidth,
                   const Color4B& border);
  void drawSolidPoly(const std::vector<Vec2>& points, const Color4B& fill) {
    drawPolygon(points, fill, 0, Color4B(0, 0, 0, 0));
  }
  void clear() { primitives_.clear(); }
  const std::vector<Primitive>& getPrimitives() const { return primitives_; }
  std::string describe() const override { return "DrawNode"; }

 private:
  std::vector<Primitive> primitives_;
};

}  // namespace varnok::scene
