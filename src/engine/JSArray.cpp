/*
 * Builds, fills, copies and frees tables of separately allocated rows through private templates,
 * with a thin public overload per element type. Create returns null for a row count of 0 or less,
 * and the other templates return at once on null.
 */
#include "engine/JSArray.h"

#include <cstring>

namespace JSEngine {
namespace {

// Create(19, -1) gives 19 rows of 19; with cols 0 each row still gets one element.
template <typename T>
T** Create(int rows, int cols) {
  if (cols < 0) cols = rows;
  if (rows <= 0) return nullptr;
  T** a = new T*[rows];
  for (int i = 0; i < rows; ++i) a[i] = new T[cols > 0 ? cols : 1];
  return a;
}

// rows must equal the count given to Create, since the table does not store it: fewer leaks rows,
// more reads past the table.
template <typename T>
void Delete(T** a, int rows) {
  if (a == nullptr) return;
  for (int i = 0; i < rows; ++i) delete[] a[i];
  delete[] a;
}

template <typename T>
void Reset(T** a, int rows, int cols, T value) {
  if (a == nullptr) return;
  if (cols < 0) cols = rows;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) a[i][j] = value;
}

// Both tables need at least size rows and size columns; separate row allocations rule out a single
// block copy.
template <typename T>
void Copy(T** source, T** target, int size) {
  if (source == nullptr || target == nullptr) return;
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) target[i][j] = source[i][j];
}

}  // namespace

int8_t** Create2ArrayChar(int rows, int cols) { return Create<int8_t>(rows, cols); }
uint8_t** Create2ArrayUnChar(int rows, int cols) { return Create<uint8_t>(rows, cols); }
int16_t** Create2ArrayShort(int rows, int cols) { return Create<int16_t>(rows, cols); }

void Delete2Array(int8_t** array, int rows) { Delete(array, rows); }
void Delete2Array(uint8_t** array, int rows) { Delete(array, rows); }
void Delete2Array(int16_t** array, int rows) { Delete(array, rows); }

void Reset2Array(int8_t** array, int rows, int cols, int8_t value) { Reset(array, rows, cols, value); }
void Reset2Array(uint8_t** array, int rows, int cols, uint8_t value) { Reset(array, rows, cols, value); }
void Reset2Array(int16_t** array, int rows, int cols, int16_t value) { Reset(array, rows, cols, value); }

// The first index is the column here. Columns 2..4 with rows 3..3 set three elements.
void Reset2Array(int8_t** array, int firstCol, int lastCol, int firstRow, int lastRow, int8_t value) {
  if (array == nullptr) return;
  for (int c = firstCol; c <= lastCol; ++c)
    for (int r = firstRow; r <= lastRow; ++r) array[c][r] = value;
}

// The count test also keeps a negative count from becoming a huge size_t.
void ResetArray(int8_t* array, int count, int8_t value) {
  if (array != nullptr && count > 0) std::memset(array, value, static_cast<size_t>(count));
}
void ResetArray(uint8_t* array, int count, uint8_t value) {
  if (array != nullptr && count > 0) std::memset(array, value, static_cast<size_t>(count));
}
// memset writes bytes, so value 1 would store 0x0101, which is 257.
void ResetArray(int16_t* array, int count, int8_t value) {
  if (array != nullptr && count > 0)
    std::memset(array, static_cast<uint8_t>(value), static_cast<size_t>(count) * sizeof(int16_t));
}

void Copy2Array(int8_t** source, int8_t** target, int size) { Copy(source, target, size); }
void Copy2Array(uint8_t** source, uint8_t** target, int size) { Copy(source, target, size); }
void Copy2Array(int16_t** source, int16_t** target, int size) { Copy(source, target, size); }

}  // namespace JSEngine
