#pragma once
// A pair of signed 8-bit boards, one per colour (black's first), indexed [colour][col][row].
#include <cstdint>

namespace JSEngine {

class JSLimb {
 public:
  JSLimb() = default;
  virtual ~JSLimb();
  JSLimb(const JSLimb&) = delete;
  JSLimb& operator=(const JSLimb&) = delete;

  // Frees any old boards and allocates two size x size boards (uninitialised).
  void SetLimbSize(int size);
  // Sets every point of both boards to value.
  void ResetLimb(int8_t value);
  // Value of a point on the board of a colour.
  int8_t GetLimb(int color, int col, int row) const { return limb_[color][col][row]; }
  // The board of a colour ([col][row]).
  int8_t** LimbBoard(int color) const { return limb_[color]; }
  // Board size.
  int LimbSize() const { return limbSize_; }

 protected:
  int8_t** limb_[2] = {nullptr, nullptr};
  int limbSize_ = 0;
};

}  // namespace JSEngine
