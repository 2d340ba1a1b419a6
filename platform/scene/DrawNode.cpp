/*
 * Records shapes as primitives in the order of the calls and draws nothing itself. All shapes
 * share one record type, so fields a shape has no use for are left zero or empty.
 */
#include "platform/scene/DrawNode.h"

namespace varnok::scene {

Poco::AutoPtr<DrawNode> DrawNode::create() { return Adopt(new DrawNode()); }

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4B& color) {
  // A plain line has a fixed radius of 0.5, while a segment keeps the caller's.
  primitives_.push_back({Primitive::Kind::Line, from, to, 0.5f, color, {}, {}});
}
void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4B& color) {
  primitives_.push_back({Primitive::Kind::Segment, from, to, radius, color, {}, {}});
}
void DrawNode::drawRect(const Vec2& origin, const Vec2& dest, const Color4B& color) {
  primitives_.push_back({Primitive::Kind::Rect, origin, dest, 0, color, {}, {}});
}
void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& dest, const Color4B& color) {
  primitives_.push_back({Primitive::Kind::SolidRect, origin, dest, 0, color, {}, {}});
}
void DrawNode::drawDot(const Vec2& centre, float radius, const Color4B& color) {
  // A dot has one position, stored as both ends.
  primitives_.push_back({Primitive::Kind::Dot, centre, centre, radius, color, {}, {}});
}

void DrawNode::drawPolygon(const std::vector<Vec2>& points, const Color4B& fill, float borderWidth,
                           const Color4B& border) {
  // Fewer than three points enclose no area, so the call adds nothing.
  if (points.size() < 3) return;
  Primitive p;
  p.kind = Primitive::Kind::Polygon;
  p.from = points.front();
  p.to = points.back();
  // A negative border width is stored as 0.
  p.radius = borderWidth > 0 ? borderWidth : 0;
  p.color = fill;
  p.points = points;
  p.border = border;
  primitives_.push_back(std::move(p));
}

}  // namespace varnok::scene
