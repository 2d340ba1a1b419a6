// Fuzzes the territory library's entry point with arbitrary positions: the first byte picks
// the size (sometimes out of range), the rest fills the cells (mostly legal values, now and
// then a raw byte). A refused board must stay untouched; an accepted one holds only codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Territory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int boardSize = data[0] % 22;  // 0..21: the edges of the accepted range included
  const bool raw = (data[1] & 0x80) != 0;
  unsigned char board[19 * 19] = {};
  for (size_t i = 2; i < size && i - 2 < sizeof board; ++i) {
    board[i - 2] = raw ? data[i] : static_cast<unsigned char>(data[i] % 3);
  }
  unsigned char before[sizeof board];
  std::memcpy(before, board, sizeof board);
  if (PB_GetTerritory(boardSize, 0, board) == 0) {
    if (std::memcmp(before, board, sizeof board) != 0) std::abort();
    return 0;
  }
  for (int c = 0; c < 19; ++c) {
    for (int r = 0; r < 19; ++r) {
      const unsigned char v = board[c * 19 + r];
      const bool used = c < boardSize && r < boardSize;
      if (used && (v < 1 || v > 6)) std::abort();
      if (!used && v != before[c * 19 + r]) std::abort();
    }
  }
  short black = -1, white = -1;
  PB_EnumTerritory(&black, &white);
  if (black < 0 || white < 0 || black + white > boardSize * boardSize) std::abort();
  return 0;
}
