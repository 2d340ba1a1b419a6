#pragma once
// Placement-liberty boards: for an empty point and a colour, the liberties a stone of that
// colour would have right after being placed there (captures counted); 0 on occupied points.
// A change of the position marks the values it can affect as stale; a stale value is
// recomputed when it is read, so a placement costs only the marking.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace JSEngine {

class JSBud;

class JSSpaceCount {
 public:
  JSSpaceCount() = default;
  ~JSSpaceCount();
  JSSpaceCount(const JSSpaceCount&) = delete;
  JSSpaceCount& operator=(const JSSpaceCount&) = delete;

  // Sets the owning bundle (once, after construction).
  void SetBud(JSBud* bud) { bud_ = bud; }
  // Allocates both boards and the work board for size x size.
  void SetSize(int size);
  // Sets both boards to 0.
  void Clear();
  // Makes every point of both boards due for computation from the position on its next read.
  void WorkAll();

  // The value of an empty point for colour, computed from the position now.
  uint8_t SpaceCount(int col, int row, int color) const;
  // Updates after a stone was placed at (col, row).
  void WorkOne(int col, int row);
  // Updates after a capture freed (col, row).
  void WorkAfterKill(int col, int row);
  // Updates after a take-back freed (col, row) and put back the stones of the kill component.
  void Murgi(int col, int row);

  // Value of a point for a colour.
  uint8_t Get(int col, int row, int color) const {
    if (stale_[static_cast<size_t>(col * size_ + row)] & (1 << color)) Refresh(col, row, color);
    return board_[color][col][row];
  }
  // The board of a colour ([col][row]), every value brought up to date.
  uint8_t** Board(int color);

 private:
  // Marks a point for recomputation: empty -> itself; stone -> 0 there and its string's liberties.
  void Touch(int col, int row);
  void TouchWithNeighbours(int col, int row);
  // Marks one point stale for the given colours (bit 0 black, bit 1 white).
  void Mark(int col, int row, int colors) {
    stale_[static_cast<size_t>(col * size_ + row)] |= static_cast<uint8_t>(colors);
  }
  // Marks every liberty of a string stale for the given colours.
  void MarkLiberties(int16_t stringNo, int colors);
  // Sets an occupied point to 0 for both colours.
  void Occupied(int col, int row);
  void Refresh(int col, int row, int color) const;

  JSBud* bud_ = nullptr;
  int size_ = 0;
  uint8_t** board_[2] = {nullptr, nullptr};
  std::vector<int16_t> marked_;  // strings whose liberties a capture already marked
  mutable std::vector<uint8_t> stale_;  // per point (col * size + row): bit 0 black, bit 1 white
};

}  // namespace JSEngine
