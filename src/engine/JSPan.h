#pragma once
// The position board: per point -1 (empty) or the sequence number of the stone standing there.
#include <cstdint>

namespace JSEngine {

class JSPan {
 public:
  JSPan();
  ~JSPan();
  JSPan(const JSPan&) = delete;
  JSPan& operator=(const JSPan&) = delete;

  // A new board with no array and size 0.
  static JSPan* NewInstance();
  // Destroys a board made by NewInstance (frees the array); null is ignored.
  static void DeleteInstance(JSPan* p);

  // Frees any old array, allocates size x size and fills it with -1.
  void SetSize(int size);
  // Fills the board with -1.
  void Clear();

  // Sequence number at (col, row) or -1; the point must lie on the board.
  int16_t At(int col, int row) const { return array[col][row]; }

  int16_t** array = nullptr;  // [col][row]
  int8_t size = 0;
};

}  // namespace JSEngine
