#pragma once
// One intersection of a board view: its point, its centre in board-image coordinates and the
// square of one spacing around it that a touch must fall in.
#include <cstdint>

#include "platform/scene/Geometry.h"

class BKPoint {
 public:
  // The point (col, row) centred at `centre`, its hit square of side `spacing` around it.
  BKPoint(int col, int row, const varnok::scene::Vec2& centre, float spacing)
      : col(static_cast<int8_t>(col)),
        row(static_cast<int8_t>(row)),
        centre(centre),
        hit(centre.x - spacing / 2, centre.y - spacing / 2, spacing, spacing) {}

  int8_t col;
  int8_t row;
  varnok::scene::Vec2 centre;
  varnok::scene::Rect hit;
};
