#pragma once
// Neighbour, diagonal, distance and edge tests on board points.
#include <vector>

#include "engine/JSTypes.h"

namespace JSEngine {

// True when the points are orthogonal neighbours.
bool NeighCoord(int c1, int r1, int c2, int r2);
// True when the points are diagonal neighbours (both coordinates differ by exactly 1).
bool CheckCrossCoord(int c1, int r1, int c2, int r2);
bool CheckCrossCoord(const JSCoordStruct& a, const JSCoordStruct& b);
bool CheckCrossCoord(const JSCoordCharStruct& a, const JSCoordCharStruct& b);
// Manhattan distance of two points.
int MinusCoord(const JSCoordStruct& a, const JSCoordStruct& b);
int CoordIdxMinus(int c1, int r1, int c2, int r2);
// abs difference of the first, resp. second, fields.
int CoordIdxMinusRow(const JSCoordIdxCharStruct& a, const JSCoordIdxCharStruct& b);
int CoordIdxMinusCol(const JSCoordIdxCharStruct& a, const JSCoordIdxCharStruct& b);
// a + b truncated to signed 8-bit.
int8_t GetAbsCoord(int a, int b);
// True when the point lies on the first line.
bool Check1Line(int col, int row, int size);
// True when pos is 0 or size-1.
bool Check1Line(int pos, int size);
// True when the point lies on the second line (col or row equal to 1 or size-2).
bool Check2Line(int col, int row, int size);
// 0 when col is on the edge, else 1 when row is on the edge, else -1.
int Check1LineColRow(int col, int row, int size);
// Appends the first-line diagonal points of a second-line point (row case, then col case).
void CrossCoordFrom2Line(int size, int col, int row, std::vector<JSCoordStruct>& out);
// Exchanges two values.
void SwapValue(int16_t& a, int16_t& b);

}  // namespace JSEngine
