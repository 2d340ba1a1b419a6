#pragma once
// The move list: one entry per stone placed in the current line of play, in order.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace JSEngine {

// One placed stone; seq equals its index in the list.
struct StoneInfo {
  int16_t seq;
  int8_t col;
  int8_t row;
  int8_t color;
};

class JSStone {
 public:
  JSStone();
  ~JSStone();
  JSStone(const JSStone&) = delete;
  JSStone& operator=(const JSStone&) = delete;

  // A new, empty move list.
  static JSStone* NewInstance();
  // Destroys a list made by NewInstance; null is ignored.
  static void DeleteInstance(JSStone* p);

  // A zeroed entry.
  static StoneInfo CreateStruct();
  // Appends a new entry.
  void WorkOne(int16_t seq, int8_t col, int8_t row, int8_t color);
  // Takes back: removes the last entry; nothing when the list is empty.
  void Murgi();
  // Removes every entry.
  void Clear();

  // Number of entries.
  int Count() const { return static_cast<int>(stones_.size()); }
  // Entry i (0 <= i < Count()).
  const StoneInfo& Get(int i) const { return stones_[static_cast<size_t>(i)]; }

 private:
  std::vector<StoneInfo> stones_;
};

}  // namespace JSEngine
