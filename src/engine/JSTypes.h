#pragma once
// Shared vocabulary of the rules engine: colours, error codes, coordinate records, direction bits.
#include <cstdint>

namespace JSEngine {

constexpr int8_t JS_BLACK = 0;
constexpr int8_t JS_WHITE = 1;
constexpr int8_t JS_NO_COLOR = -1;
constexpr int8_t JS_MAX_SIZE = 19;
// Stones one game may hold: sequence numbers are signed 16-bit, 0 .. JS_MAX_STONES - 1.
constexpr int JS_MAX_STONES = 32767;

// Result codes of the engine (0 = no error).
constexpr int16_t JS_ERR_NONE = 0;
constexpr int16_t JS_ERR_OUT_OF_BOARD = -1000;
constexpr int16_t JS_ERR_OCCUPIED = -1001;
constexpr int16_t JS_ERR_KO = -1003;
constexpr int16_t JS_ERR_SUICIDE = -1004;
// The move counters (signed 16-bit sequence numbers) would pass their range.
constexpr int16_t JS_ERR_MOVE_LIMIT = -1005;
constexpr int16_t JS_ERR_NO_TAKEBACK = -1601;

// A plain point.
struct JSCoordStruct {
  int8_t col;
  int8_t row;
};

// A point with a small value (liberty count, distance, level).
struct JSCoordCharStruct {
  int8_t col;
  int8_t row;
  int8_t value;
};

// Two coordinates carrying a list index.
struct JSCoordIdxCharStruct {
  int8_t first;
  int8_t second;
  int8_t idx;
};

// A liberty of a string with the sides (JS_ARROW bits) from which its stones reach it.
struct JSCoordArrowStruct {
  int8_t col;
  int8_t row;
  int8_t arrow;
};

// From which side of a stone a point is reached; OR-ed when several stones reach it.
enum JS_ARROW : int8_t {
  JS_ARROW_UP = 1,     // the point is at (col, row+1) of the stone
  JS_ARROW_RIGHT = 2,  // at (col+1, row)
  JS_ARROW_LEFT = 4,   // at (col-1, row)
  JS_ARROW_DOWN = 8,   // at (col, row-1)
};

// The opposite colour: 1 for 0, otherwise 0.
inline int8_t GetReverseColor(int8_t c) { return c == 0 ? 1 : 0; }

// Neighbour offsets in the engine's usual order: (c+1,r), (c-1,r), (c,r+1), (c,r-1).
constexpr int8_t kNeighDCol[4] = {1, -1, 0, 0};
constexpr int8_t kNeighDRow[4] = {0, 0, 1, -1};
// Diagonal offsets: (c+1,r+1), (c-1,r+1), (c+1,r-1), (c-1,r-1).
constexpr int8_t kDiagDCol[4] = {1, -1, 1, -1};
constexpr int8_t kDiagDRow[4] = {1, 1, -1, -1};
// Flood order: (c,r-1), (c-1,r), (c+1,r), (c,r+1).
constexpr int8_t kFloodDCol[4] = {0, -1, 1, 0};
constexpr int8_t kFloodDRow[4] = {-1, 0, 0, 1};

}  // namespace JSEngine
