/*
 * Checks a position, has it analysed in place and keeps the two point totals for a separate query.
 * The totals are process-wide, so with several callers the query returns those of whichever stored
 * last.
 */
#include "Territory.h"

#include <mutex>

#include "TerritoryAnalysis.h"

namespace {

std::mutex g_mutex;
short g_black = 0;
short g_white = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) int PB_GetTerritory(int size, int handicap,
                                                                      unsigned char* board) {
  (void)handicap;  // handicap stones are ordinary stones of the position
  if (board == nullptr || size < 2 || size > ubterritory::kStride) return 0;
  // All used cells are checked before the analysis writes anything, so a rejected board stays
  // untouched.
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      if (board[col * ubterritory::kStride + row] > 2) return 0;
    }
  }
  ubterritory::Analyse(size, board, board);
  short black = 0;
  short white = 0;
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      const unsigned char c = board[col * ubterritory::kStride + row];
      if (c == UB_BLACK_POINT) ++black;
      if (c == UB_WHITE_POINT) ++white;
    }
  }
  // Both totals are stored under one lock, so a reader cannot get a mixed pair. The lock does not
  // cover the caller's board.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_black = black;
  g_white = white;
  return 1;
}

extern "C" __attribute__((visibility("default"))) void PB_EnumTerritory(short* black, short* white) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (black) *black = g_black;
  if (white) *white = g_white;
}
