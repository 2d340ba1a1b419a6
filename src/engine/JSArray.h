#pragma once
// Two-dimensional arrays (a table of row pointers, each row allocated separately) and fills.
#include <cstdint>

namespace JSEngine {

// Allocates rows x cols signed 8-bit elements, uninitialised; cols = -1 means cols = rows.
int8_t** Create2ArrayChar(int rows, int cols = -1);
// Allocates rows x cols unsigned 8-bit elements, uninitialised; cols = -1 means cols = rows.
uint8_t** Create2ArrayUnChar(int rows, int cols = -1);
// Allocates rows x cols signed 16-bit elements, uninitialised; cols = -1 means cols = rows.
int16_t** Create2ArrayShort(int rows, int cols = -1);

// Frees each row, then the row table; a null array is ignored.
void Delete2Array(int8_t** array, int rows);
void Delete2Array(uint8_t** array, int rows);
void Delete2Array(int16_t** array, int rows);

// Sets rows x cols elements to value; cols = -1 means cols = rows.
void Reset2Array(int8_t** array, int rows, int cols, int8_t value);
void Reset2Array(uint8_t** array, int rows, int cols, uint8_t value);
void Reset2Array(int16_t** array, int rows, int cols, int16_t value);
// Sets the inclusive rectangle firstCol..lastCol x firstRow..lastRow; an empty range changes nothing.
void Reset2Array(int8_t** array, int firstCol, int lastCol, int firstRow, int lastRow, int8_t value);

// Fills count elements; for 16-bit elements every byte gets value (so only 0 and -1 are meaningful).
void ResetArray(int8_t* array, int count, int8_t value);
void ResetArray(uint8_t* array, int count, uint8_t value);
void ResetArray(int16_t* array, int count, int8_t value);

// Copies a size x size array element by element.
void Copy2Array(int8_t** source, int8_t** target, int size);
void Copy2Array(uint8_t** source, uint8_t** target, int size);
void Copy2Array(int16_t** source, int16_t** target, int size);

}  // namespace JSEngine
