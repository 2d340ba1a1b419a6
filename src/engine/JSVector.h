#pragma once
// Small ordered lists of values and points, and the comparators used to sort them.
#include <cstdint>
#include <vector>

#include "engine/JSTypes.h"

namespace JSEngine {

// 1 when value is absent from the list, 0 when present.
int isNotExist(const std::vector<int16_t>& list, int16_t value);
int isNotExist(const std::vector<int8_t>& list, int8_t value);
// 1 when (col, row) is absent from the list, 0 when present.
int isNotExist(const std::vector<JSCoordStruct>& list, int col, int row);
int isNotExist(const std::vector<JSCoordCharStruct>& list, int col, int row);
int isNotExist(const std::vector<JSCoordArrowStruct>& list, int col, int row);
int isNotExist(const std::vector<JSCoordIdxCharStruct>& list, int first, int second);
int isNotExist(const std::vector<JSCoordStruct*>& list, int col, int row);

// Appends only when not yet present (point lists compare col and row only).
void push_back_only(std::vector<int16_t>& list, int16_t value);
void push_back_only(std::vector<int8_t>& list, int8_t value);
void push_back_only(std::vector<JSCoordStruct>& list, int col, int row);
void push_back_only(std::vector<JSCoordCharStruct>& list, int col, int row, int value);
void push_back_only(std::vector<JSCoordArrowStruct>& list, int col, int row, int value);

// Inserts keeping ascending (resp. descending) order without duplicates; points order by col, then row.
void push_back_asc(std::vector<int16_t>& list, int16_t value);
void push_back_dsc(std::vector<int16_t>& list, int16_t value);
void push_back_asc(std::vector<int8_t>& list, int8_t value);
void push_back_dsc(std::vector<int8_t>& list, int8_t value);
void push_back_asc(std::vector<JSCoordStruct>& list, const JSCoordStruct& point);
void push_back_dsc(std::vector<JSCoordStruct>& list, const JSCoordStruct& point);

// Removes the first occurrence of value, if any.
void RemoveVector(std::vector<int16_t>& list, int16_t value);
void RemoveVector(std::vector<int8_t>& list, int8_t value);

// Index of (col, row) in a liberty list, or -1.
int GetIndex(const std::vector<JSCoordArrowStruct>& list, int col, int row);

// Clears target, then appends all of source.
template <typename T>
void CopyVector(std::vector<T>& target, const std::vector<T>& source) {
  target.assign(source.begin(), source.end());
}
// Appends all of source to target without clearing.
template <typename T>
void CopyCoordVec(std::vector<T>& target, const std::vector<T>& source) {
  target.insert(target.end(), source.begin(), source.end());
}

// Frees every pointed-to point and empties the list.
void ClearCoordVector(std::vector<JSCoordStruct*>& list);
void RemoveCoordVector(std::vector<JSCoordStruct*>& list);

// Lists the empty points of positionBoard with their values, largest value first (not stable).
void SortArray2VectorDsc(int8_t** values, int16_t** positionBoard, int size, std::vector<JSCoordCharStruct>& out);
void SortArray2VectorDsc(uint8_t** values, int16_t** positionBoard, int size, std::vector<JSCoordCharStruct>& out);

// Diagnostic hook; prints nothing.
template <typename T>
void vector_print(const std::vector<T>&) {}

// Comes-before tests for sorting.
bool ShortSortAscent(int16_t a, int16_t b);
bool ShortSortDescent(int16_t a, int16_t b);
bool CharSortAscent(int8_t a, int8_t b);
bool CharSortDescent(int8_t a, int8_t b);
// Ascending row, then ascending col.
bool CompareCoordVector(const JSCoordStruct& a, const JSCoordStruct& b);
bool CompareCoordArrowVector(const JSCoordArrowStruct& a, const JSCoordArrowStruct& b);
// Ascending value, then col, then row.
bool CompareCoordCharVector(const JSCoordCharStruct& a, const JSCoordCharStruct& b);
// Descending value only.
bool CompareCoordCharVectorDsc(const JSCoordCharStruct& a, const JSCoordCharStruct& b);
// Ascending first field, second field, index.
bool CoordIdxSortRow(const JSCoordIdxCharStruct& a, const JSCoordIdxCharStruct& b);
bool CoordIdxSortCol(const JSCoordIdxCharStruct& a, const JSCoordIdxCharStruct& b);
bool CoordIdxSortIdx(const JSCoordIdxCharStruct& a, const JSCoordIdxCharStruct& b);

}  // namespace JSEngine
