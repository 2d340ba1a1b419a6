#pragma once
// Points, sizes, rectangles, 2D affine transforms and colours of the scene graph.
#include <cstdint>

namespace varnok::scene {

struct Vec2 {
  float x = 0.f;
  float y = 0.f;
  constexpr Vec2() = default;
  constexpr Vec2(float px, float py) : x(px), y(py) {}
  constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
  // Euclidean length.
  float length() const;
  // Distance to another point.
  float distance(const Vec2& o) const { return (*this - o).length(); }
};

struct Size {
  float width = 0.f;
  float height = 0.f;
  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}
  constexpr Size operator*(float s) const { return {width * s, height * s}; }
  constexpr Size operator/(float s) const { return {width / s, height / s}; }
  constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
};

struct Rect {
  Vec2 origin;
  Size size;
  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}
  float getMinX() const { return origin.x; }
  float getMaxX() const { return origin.x + size.width; }
  float getMinY() const { return origin.y; }
  float getMaxY() const { return origin.y + size.height; }
  float getMidX() const { return origin.x + size.width / 2; }
  float getMidY() const { return origin.y + size.height / 2; }
  // True when the point lies inside or on the border.
  bool containsPoint(const Vec2& p) const {
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
  }
  // True when the two rectangles overlap (touching borders count).
  bool intersectsRect(const Rect& r) const {
    return !(r.getMinX() > getMaxX() || r.getMaxX() < getMinX() || r.getMinY() > getMaxY() ||
             r.getMaxY() < getMinY());
  }
  // The overlap of two rectangles (an empty rectangle when they do not overlap).
  Rect intersection(const Rect& r) const;
  constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  static Affine Identity() { return {}; }
  static Affine Translation(float x, float y) { Affine t; t.tx = x; t.ty = y; return t; }
  // The transform that applies `inner` first, then *this.
  Affine operator*(const Affine& inner) const;
  // The inverse; the identity for a singular transform.
  Affine inverted() const;
  Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The axis-aligned box around the transformed rectangle.
  Rect apply(const Rect& r) const;
};

struct Color3B {
  uint8_t r = 255, g = 255, b = 255;
  constexpr Color3B() = default;
  constexpr Color3B(uint8_t pr, uint8_t pg, uint8_t pb) : r(pr), g(pg), b(pb) {}
  constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
  static constexpr Color3B White() { return {255, 255, 255}; }
  static constexpr Color3B Black() { return {0, 0, 0}; }
};

struct Color4B {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr Color4B() = default;
  constexpr Color4B(uint8_t pr, uint8_t pg, uint8_t pb, uint8_t pa) : r(pr), g(pg), b(pb), a(pa) {}
  constexpr Color4B(const Color3B& c, uint8_t pa = 255) : r(c.r), g(c.g), b(c.b), a(pa) {}
  constexpr bool operator==(const Color4B& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
};

}  // namespace varnok::scene
