/*
 * Answers small questions about board points given as 0-based column and row: adjacency, distance
 * and nearness to the edge. The functions keep no state, and the struct overloads of the diagonal
 * test forward to the integer one. Only the edge functions take the board size, so the others do
 * not notice a point that lies off the board.
 */
#include "engine/JSGeometry.h"

#include <cstdlib>

namespace JSEngine {

bool NeighCoord(int c1, int r1, int c2, int r2) {
  return (c1 == c2 && std::abs(r1 - r2) == 1) || (r1 == r2 && std::abs(c1 - c2) == 1);
}

bool CheckCrossCoord(int c1, int r1, int c2, int r2) {
  return std::abs(c1 - c2) == 1 && std::abs(r1 - r2) == 1;
}
bool CheckCrossCoord(const JSCoordStruct& a, const JSCoordStruct& b) {
  return CheckCrossCoord(a.col, a.row, b.col, b.row);
}
bool CheckCrossCoord(const JSCoordCharStruct& a, const JSCoordCharStruct& b) {
  return CheckCrossCoord(a.col, a.row, b.col, b.row);
}

int MinusCoord(const JSCoordStruct& a, const JSCoordStruct& b) {
  return std::abs(a.col - b.col) + std::abs(a.row - b.row);
}
int CoordIdxMinus(int c1, int r1, int c2, int r2) { return std::abs(c1 - c2) + std::abs(r1 - r2); }
int CoordIdxMinusRow(const JSCoordIdxCharStruct& a, const JSCoordIdxCharStruct& b) {
  return std::abs(a.first - b.first);
}
int CoordIdxMinusCol(const JSCoordIdxCharStruct& a, const JSCoordIdxCharStruct& b) {
  return std::abs(a.second - b.second);
}

// Sums keep their value only from -128 to 127.
int8_t GetAbsCoord(int a, int b) { return static_cast<int8_t>(a + b); }

bool Check1Line(int col, int row, int size) {
  return col == 0 || row == 0 || col == size - 1 || row == size - 1;
}
bool Check1Line(int pos, int size) { return pos == 0 || pos == size - 1; }
// One matching coordinate is enough, so a first-line point such as (0, 1) also answers true.
bool Check2Line(int col, int row, int size) {
  return col == 1 || row == 1 || col == size - 2 || row == size - 2;
}

// The column is tested first, so a corner such as (0, 0) answers 0, not 1.
int Check1LineColRow(int col, int row, int size) {
  if (col == 0 || col == size - 1) return 0;
  if (row == 0 || row == size - 1) return 1;
  return -1;
}

// Only the first matching case runs: with size 9, point (1, 1) takes the row case and yields (2,
// 0) and (0, 0), not (0, 2). Entries already in out are kept.
void CrossCoordFrom2Line(int size, int col, int row, std::vector<JSCoordStruct>& out) {
  auto add = [&](int c, int r) { out.push_back({static_cast<int8_t>(c), static_cast<int8_t>(r)}); };
  if (row == 1) {
    if (col + 1 < size) add(col + 1, 0);
    if (col > 0) add(col - 1, 0);
  } else if (row == size - 2) {
    if (col + 1 < size) add(col + 1, size - 1);
    if (col > 0) add(col - 1, size - 1);
  } else if (col == 1) {
    if (row + 1 < size) add(0, row + 1);
    if (row > 0) add(0, row - 1);
  } else if (col == size - 2) {
    if (row + 1 < size) add(size - 1, row + 1);
    if (row > 0) add(size - 1, row - 1);
  }
}

void SwapValue(int16_t& a, int16_t& b) {
  int16_t t = a;
  a = b;
  b = t;
}

}  // namespace JSEngine
