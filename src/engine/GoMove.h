#pragma once
// One move of a game as every floor passes it on, from the board view's touch to the computer
// engine's adapter: a stone of a colour on a board point, or a pass of a colour. Points are
// (col, row), 0-based, col 0 the left line and row 0 the bottom line; colours 0 black, 1 white.
// Another program's notation (an engine's vertices and colour numbers) exists only inside the
// adapter that talks to it.
#include <cstdint>

struct GoMove {
  enum class Kind : uint8_t { kStone, kPass };
  Kind kind = Kind::kPass;
  int col = 0;
  int row = 0;
  int colour = 0;

  static GoMove Stone(int col, int row, int colour) { return GoMove{Kind::kStone, col, row, colour}; }
  static GoMove Pass(int colour) { return GoMove{Kind::kPass, 0, 0, colour}; }
  bool IsStone() const { return kind == Kind::kStone; }
  bool IsPass() const { return kind == Kind::kPass; }
  bool operator==(const GoMove&) const = default;
};
