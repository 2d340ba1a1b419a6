#pragma once
// A plain Go board written apart from the engine, for cross-checks: flood fills, whole-board
// copies for take-back, and ko as "the result equals the position before the last stone".
#include <cstddef>
#include <cstdint>
#include <vector>

namespace enginetest {

class RefBoard {
 public:
  explicit RefBoard(int size);

  // 1 when legal, else the engine's code (-1000 off board, -1001 occupied, -1004 suicide, -1003 ko).
  int Check(int col, int row, int color) const;
  // Check, and on success place the stone with its captures. Returns the same answer.
  int Play(int col, int row, int color);
  // Takes back the last stone; false when there is none.
  bool Undo();

  // -1 empty, 0 black, 1 white.
  int Color(int col, int row) const { return cells_[Idx(col, row)]; }
  int Size() const { return size_; }
  // Stones captured so far by a colour.
  int Captured(int color) const { return captured_[color]; }
  // Stones captured by the last stone.
  int LastCaptureCount() const { return lastCaptures_; }
  // Stones placed in the current line.
  int StoneCount() const { return static_cast<int>(history_.size()); }
  // Liberties of the group standing on a point (0 for empty).
  int Liberties(int col, int row) const;
  // The point's group (col * 32 + row codes); empty for an empty point.
  std::vector<int> Group(int col, int row) const;

 private:
  struct Snapshot {
    std::vector<int8_t> cells;
    int captured[2];
    int lastCaptures;
  };
  int Idx(int col, int row) const { return col * size_ + row; }
  // Applies a stone to cells; returns captured count, or -1 for suicide (cells then undefined).
  int Apply(std::vector<int8_t>& cells, int col, int row, int color) const;
  int GroupLiberties(const std::vector<int8_t>& cells, int start, std::vector<int>* members) const;

  int size_;
  std::vector<int8_t> cells_;
  // Scratch space of the flood fills, kept to spare allocations.
  mutable std::vector<int> seen_, libSeen_, stack_;
  mutable int floodNow_ = 0;
  mutable std::vector<int8_t> next_;
  int captured_[2] = {0, 0};
  int lastCaptures_ = 0;
  std::vector<Snapshot> history_;  // the state before each stone
};

}  // namespace enginetest
