#pragma once
// Placement-liberty boards: for an empty point and a colour, the liberties a stone of that
// colour would have right after being placed there (captures counted); 0 on occupied points.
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
  // Computes every point of both boards.
  void WorkAll();

  // The value of an empty point for colour, computed from the position now.
  uint8_t SpaceCount(int col, int row, int color);
  // Updates after a stone was placed at (col, row).
  void WorkOne(int col, int row);
  // Updates after a capture freed (col, row).
  void WorkAfterKill(int col, int row);
  // Updates after a take-back freed (col, row) and put back the stones of the kill component.
  void Murgi(int col, int row);

  // Stored value of a point for a colour.
  uint8_t Get(int col, int row, int color) const { return board_[color][col][row]; }
  // The stored board of a colour ([col][row]).
  uint8_t** Board(int color) const { return board_[color]; }

 private:
  // Marks a point for recomputation: empty -> itself; stone -> 0 there and its string's liberties.
  void Touch(int col, int row);
  void TouchWithNeighbours(int col, int row);
  void Flush();

  JSBud* bud_ = nullptr;
  int size_ = 0;
  uint8_t** board_[2] = {nullptr, nullptr};
  std::vector<uint32_t> work_;  // stamp per point: a stamp equal to workNow_ means marked
  uint32_t workNow_ = 0;
  std::vector<uint32_t> dirtyStamp_;
  uint32_t dirtyNow_ = 0;
  std::vector<int16_t> dirty_;  // col * 32 + row of points to recompute
};

}  // namespace JSEngine
