/*
 * Does the rectangle and affine arithmetic that the header leaves out of line.
 */
#include "platform/scene/Geometry.h"

#include <algorithm>
#include <cmath>

namespace varnok::scene {

float Vec2::length() const { return std::sqrt(x * x + y * y); }

Rect Rect::intersection(const Rect& r) const {
  const float x0 = std::max(getMinX(), r.getMinX()), y0 = std::max(getMinY(), r.getMinY());
  const float x1 = std::min(getMaxX(), r.getMaxX()), y1 = std::min(getMaxY(), r.getMaxY());
  // Rectangles that only touch pass this test and give a zero width or height at the shared edge.
  if (x1 < x0 || y1 < y0) return Rect(x0, y0, 0, 0);
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// The inner translation goes through this matrix: scale 2 times translation (3, 0) gives tx = 6.
Affine Affine::operator*(const Affine& m) const {
  Affine r;
  r.a = a * m.a + c * m.b;
  r.b = b * m.a + d * m.b;
  r.c = a * m.c + c * m.d;
  r.d = b * m.c + d * m.d;
  r.tx = a * m.tx + c * m.ty + tx;
  r.ty = b * m.tx + d * m.ty + ty;
  return r;
}

Affine Affine::inverted() const {
  const float det = a * d - b * c;
  if (det == 0.f) return Identity();
  const float inv = 1.f / det;
  Affine r;
  r.a = d * inv;
  r.b = -b * inv;
  r.c = -c * inv;
  r.d = a * inv;
  // Undoes the translation through the inverted matrix: for scale 2 and tx = 6 it is -3.
  r.tx = (c * ty - d * tx) * inv;
  r.ty = (b * tx - a * ty) * inv;
  return r;
}

// All four corners are needed, since rotation can make any of them the extreme one.
Rect Affine::apply(const Rect& r) const {
  const Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
                     apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (const Vec2& q : p) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace varnok::scene
