#pragma once
// A forbidden point of a board view: where a stone of a colour may not be put.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include <cstdint>

class BKCoord : public Poco::RefCountedObject {
 public:
  // A new entry (count 1).
  static BKCoord* create(int col, int row, int color) { return new BKCoord(col, row, color); }

  int8_t col;
  int8_t row;
  int8_t color;

 protected:
  BKCoord(int c, int r, int colour)
      : col(static_cast<int8_t>(c)), row(static_cast<int8_t>(r)), color(static_cast<int8_t>(colour)) {}
  ~BKCoord() override = default;
};
