/*
 * Keeps short vectors of numbers and board points free of duplicates, in order where asked, and
 * supplies the comparisons for sorting them. Many of the exported overloads only forward to a few
 * private templates, so a change in one template reaches several of them at once. Searches walk
 * from the front, so their cost grows with the list length. The ordered inserts trust the list to
 * be in their own order already, so plain appends or another sort order must not be mixed with
 * them. Nothing here keeps state between calls.
 */
#include "engine/JSVector.h"

#include <algorithm>

namespace JSEngine {
namespace {

template <typename T>
int NotExistValue(const std::vector<T>& list, T value) {
  return std::find(list.begin(), list.end(), value) == list.end() ? 1 : 0;
}

template <typename P>
int NotExistPoint(const std::vector<P>& list, int col, int row) {
  for (const P& p : list)
    if (p.col == col && p.row == row) return 0;
  return 1;
}

// Walks from the front; equal value -> no insert; the first entry that should come after
// the new value gets it in front of it.
template <typename T, typename After>
void InsertOrdered(std::vector<T>& list, T value, After comesAfter) {
  // The duplicate test holds only on a list already in order, because the walk stops at the first
  // later entry. Ascending {3, 7} with 5 passes 3, stops at 7 and becomes {3, 5, 7}; in an
  // unsorted {9, 5} the same 5 would land before 9 and stand twice.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == value) return;
    if (comesAfter(*it, value)) {
      list.insert(it, value);
      // The insert invalidates the iterator, so the walk has to end here.
      return;
    }
  }
  list.push_back(value);
}

template <typename T>
void RemoveFirst(std::vector<T>& list, T value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) list.erase(it);
}

template <typename V>
void SortEmpty(V** values, int16_t** pan, int size, std::vector<JSCoordCharStruct>& out) {
  // Emptied before the null check, so a null board gives an empty list instead of leftover
  // entries.
  out.clear();
  if (values == nullptr || pan == nullptr) return;
  // Both boards are indexed [col][row]; a negative position entry means the point is empty.
  for (int c = 0; c < size; ++c)
    for (int r = 0; r < size; ++r)
      if (pan[c][r] < 0)
        out.push_back({static_cast<int8_t>(c), static_cast<int8_t>(r), static_cast<int8_t>(values[c][r])});
  std::sort(out.begin(), out.end(), CompareCoordCharVectorDsc);
}

}  // namespace

int isNotExist(const std::vector<int16_t>& list, int16_t value) { return NotExistValue(list, value); }
int isNotExist(const std::vector<int8_t>& list, int8_t value) { return NotExistValue(list, value); }
int isNotExist(const std::vector<JSCoordStruct>& list, int col, int row) { return NotExistPoint(list, col, row); }
int isNotExist(const std::vector<JSCoordCharStruct>& list, int col, int row) { return NotExistPoint(list, col, row); }
int isNotExist(const std::vector<JSCoordArrowStruct>& list, int col, int row) { return NotExistPoint(list, col, row); }
int isNotExist(const std::vector<JSCoordIdxCharStruct>& list, int first, int second) {
  for (const auto& p : list)
    if (p.first == first && p.second == second) return 0;
  return 1;
}
// Null entries are skipped and match no point.
int isNotExist(const std::vector<JSCoordStruct*>& list, int col, int row) {
  for (const JSCoordStruct* p : list)
    if (p != nullptr && p->col == col && p->row == row) return 0;
  return 1;
}

void push_back_only(std::vector<int16_t>& list, int16_t value) {
  if (NotExistValue(list, value)) list.push_back(value);
}
void push_back_only(std::vector<int8_t>& list, int8_t value) {
  if (NotExistValue(list, value)) list.push_back(value);
}
void push_back_only(std::vector<JSCoordStruct>& list, int col, int row) {
  if (NotExistPoint(list, col, row)) list.push_back({static_cast<int8_t>(col), static_cast<int8_t>(row)});
}
// A point already listed keeps its old value: with (3, 4, 2) present, pushing (3, 4, 9) changes
// nothing.
void push_back_only(std::vector<JSCoordCharStruct>& list, int col, int row, int value) {
  if (NotExistPoint(list, col, row))
    list.push_back({static_cast<int8_t>(col), static_cast<int8_t>(row), static_cast<int8_t>(value)});
}
// Side bits are not combined here: a point stored with arrow 1 and pushed again with 2 stays at 1,
// not 3.
void push_back_only(std::vector<JSCoordArrowStruct>& list, int col, int row, int value) {
  if (NotExistPoint(list, col, row))
    list.push_back({static_cast<int8_t>(col), static_cast<int8_t>(row), static_cast<int8_t>(value)});
}

void push_back_asc(std::vector<int16_t>& list, int16_t value) {
  InsertOrdered(list, value, [](int16_t have, int16_t v) { return have > v; });
}
void push_back_dsc(std::vector<int16_t>& list, int16_t value) {
  InsertOrdered(list, value, [](int16_t have, int16_t v) { return have < v; });
}
void push_back_asc(std::vector<int8_t>& list, int8_t value) {
  InsertOrdered(list, value, [](int8_t have, int8_t v) { return have > v; });
}
void push_back_dsc(std::vector<int8_t>& list, int8_t value) {
  InsertOrdered(list, value, [](int8_t have, int8_t v) { return have < v; });
}

// Larger col first, then larger row. Inserting (3, 4) into {(5, 2), (3, 8), (3, 1)} passes the
// first two and lands before (3, 1).
void push_back_dsc(std::vector<JSCoordStruct>& list, const JSCoordStruct& p) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->col == p.col) {
      if (it->row == p.row) return;
      if (it->row < p.row) {
        list.insert(it, p);
        return;
      }
    } else if (it->col < p.col) {
      list.insert(it, p);
      return;
    }
  }
  list.push_back(p);
}

void push_back_asc(std::vector<JSCoordStruct>& list, const JSCoordStruct& p) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->col == p.col) {
      if (it->row == p.row) return;
      if (it->row > p.row) {
        list.insert(it, p);
        return;
      }
    } else if (it->col > p.col) {
      // A larger col means no entry with the point's own col can follow, so it is neither a
      // duplicate nor due any later.
      list.insert(it, p);
      return;
    }
  }
  list.push_back(p);
}

// Erasing closes the gap without reordering, so a sorted list stays sorted.
void RemoveVector(std::vector<int16_t>& list, int16_t value) { RemoveFirst(list, value); }
void RemoveVector(std::vector<int8_t>& list, int8_t value) { RemoveFirst(list, value); }

int GetIndex(const std::vector<JSCoordArrowStruct>& list, int col, int row) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].col == col && list[i].row == row) return static_cast<int>(i);
  return -1;
}

// The list must own its points: each non-null pointer comes from new and appears once, and
// pointers copied elsewhere dangle afterwards.
void ClearCoordVector(std::vector<JSCoordStruct*>& list) {
  for (JSCoordStruct* p : list) delete p;
  list.clear();
}
void RemoveCoordVector(std::vector<JSCoordStruct*>& list) { ClearCoordVector(list); }

void SortArray2VectorDsc(int8_t** values, int16_t** pan, int size, std::vector<JSCoordCharStruct>& out) {
  SortEmpty(values, pan, size, out);
}
void SortArray2VectorDsc(uint8_t** values, int16_t** pan, int size, std::vector<JSCoordCharStruct>& out) {
  SortEmpty(values, pan, size, out);
}

// The comparisons are strict because std::sort needs equal elements to compare false both ways.
bool ShortSortAscent(int16_t a, int16_t b) { return a < b; }
bool ShortSortDescent(int16_t a, int16_t b) { return a > b; }
bool CharSortAscent(int8_t a, int8_t b) { return a < b; }
bool CharSortDescent(int8_t a, int8_t b) { return a > b; }

// Row decides first, unlike push_back_asc on points: (5, 1) comes before (2, 3) here but after it
// there.
bool CompareCoordVector(const JSCoordStruct& a, const JSCoordStruct& b) {
  return a.row != b.row ? a.row < b.row : a.col < b.col;
}
bool CompareCoordArrowVector(const JSCoordArrowStruct& a, const JSCoordArrowStruct& b) {
  return a.row != b.row ? a.row < b.row : a.col < b.col;
}
bool CompareCoordCharVector(const JSCoordCharStruct& a, const JSCoordCharStruct& b) {
  if (a.value != b.value) return a.value < b.value;
  if (a.col != b.col) return a.col < b.col;
  return a.row < b.row;
}
// Points with equal values count as equivalent, so their order after std::sort is unspecified.
bool CompareCoordCharVectorDsc(const JSCoordCharStruct& a, const JSCoordCharStruct& b) {
  return a.value > b.value;
}
bool CoordIdxSortRow(const JSCoordIdxCharStruct& a, const JSCoordIdxCharStruct& b) { return a.first < b.first; }
bool CoordIdxSortCol(const JSCoordIdxCharStruct& a, const JSCoordIdxCharStruct& b) { return a.second < b.second; }
bool CoordIdxSortIdx(const JSCoordIdxCharStruct& a, const JSCoordIdxCharStruct& b) { return a.idx < b.idx; }

}  // namespace JSEngine
