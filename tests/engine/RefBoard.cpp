/*
 * Keeps a Go position as a flat array and answers legality by trying the stone on a copy. Check
 * runs Apply on next_, Play repeats it on cells_ after saving a snapshot, and Undo restores that
 * snapshot. Both rest on GroupLiberties, whose scratch vectors are shared by the const methods, so
 * one board must not be used from two threads at once.
 */
#include "RefBoard.h"

namespace enginetest {

RefBoard::RefBoard(int size) : size_(size), cells_(static_cast<size_t>(size * size), -1) {}

int RefBoard::GroupLiberties(const std::vector<int8_t>& cells, int start, std::vector<int>* members) const {
  const int color = cells[static_cast<size_t>(start)];
  if (seen_.size() != cells.size()) {
    seen_.assign(cells.size(), 0);
    libSeen_.assign(cells.size(), 0);
  }
  // A fresh stamp per flood makes older marks stale without clearing the vectors; it starts at 1,
  // so the initial zeros never match.
  const int now = ++floodNow_;
  std::vector<int>& seen = seen_;
  std::vector<int>& libSeen = libSeen_;
  std::vector<int>& stack = stack_;
  stack.clear();
  stack.push_back(start);
  seen[static_cast<size_t>(start)] = now;
  int libs = 0;
  while (!stack.empty()) {
    int p = stack.back();
    stack.pop_back();
    if (members) members->push_back(p);
    int c = p / size_, r = p % size_;
    const int nc[4] = {c + 1, c - 1, c, c};
    const int nr[4] = {r, r, r + 1, r - 1};
    for (int k = 0; k < 4; ++k) {
      if (nc[k] < 0 || nr[k] < 0 || nc[k] >= size_ || nr[k] >= size_) continue;
      int q = Idx(nc[k], nr[k]);
      if (cells[static_cast<size_t>(q)] == -1) {
        if (libSeen[static_cast<size_t>(q)] != now) {
          libSeen[static_cast<size_t>(q)] = now;
          ++libs;
        }
      } else if (cells[static_cast<size_t>(q)] == color && seen[static_cast<size_t>(q)] != now) {
        // Marked when pushed, not when popped, so a stone with two neighbours in the group enters
        // the stack once.
        seen[static_cast<size_t>(q)] = now;
        stack.push_back(q);
      }
    }
  }
  return libs;
}

int RefBoard::Apply(std::vector<int8_t>& cells, int col, int row, int color) const {
  const int p = Idx(col, row);
  cells[static_cast<size_t>(p)] = static_cast<int8_t>(color);
  int captured = 0;
  const int nc[4] = {col + 1, col - 1, col, col};
  const int nr[4] = {row, row, row + 1, row - 1};
  for (int k = 0; k < 4; ++k) {
    if (nc[k] < 0 || nr[k] < 0 || nc[k] >= size_ || nr[k] >= size_) continue;
    int q = Idx(nc[k], nr[k]);
    // A group touching the new stone twice is already empty at the second contact, so it is
    // counted once.
    if (cells[static_cast<size_t>(q)] != 1 - color) continue;
    std::vector<int> members;
    if (GroupLiberties(cells, q, &members) == 0) {
      for (int m : members) cells[static_cast<size_t>(m)] = -1;
      captured += static_cast<int>(members.size());
    }
  }
  // Tested after the captures, because a stone without liberties is legal when it takes something.
  if (GroupLiberties(cells, p, nullptr) == 0) return -1;
  return captured;
}

int RefBoard::Check(int col, int row, int color) const {
  // Must come before Idx, which would wrap: on size 9, (0,9) gives 9, the index of (1,0).
  if (col < 0 || row < 0 || col >= size_ || row >= size_) return -1000;
  if (cells_[static_cast<size_t>(Idx(col, row))] != -1) return -1001;
  next_ = cells_;
  if (Apply(next_, col, row, color) < 0) return -1004;
  if (!history_.empty() && next_ == history_.back().cells) return -1003;
  return 1;
}

int RefBoard::Play(int col, int row, int color) {
  int ok = Check(col, row, color);
  if (ok != 1) return ok;
  // Saved before Apply changes cells_; Check also uses this snapshot for ko.
  history_.push_back({cells_, {captured_[0], captured_[1]}, lastCaptures_});
  lastCaptures_ = Apply(cells_, col, row, color);
  captured_[color] += lastCaptures_;
  return 1;
}

bool RefBoard::Undo() {
  if (history_.empty()) return false;
  cells_ = history_.back().cells;
  captured_[0] = history_.back().captured[0];
  captured_[1] = history_.back().captured[1];
  lastCaptures_ = history_.back().lastCaptures;
  history_.pop_back();
  return true;
}

int RefBoard::Liberties(int col, int row) const {
  int p = Idx(col, row);
  if (cells_[static_cast<size_t>(p)] == -1) return 0;
  return GroupLiberties(cells_, p, nullptr);
}

std::vector<int> RefBoard::Group(int col, int row) const {
  std::vector<int> members;
  int p = Idx(col, row);
  if (cells_[static_cast<size_t>(p)] == -1) return members;
  GroupLiberties(cells_, p, &members);
  // Recodes from the board's width to 32: on size 9, index 13 is (1,4) and becomes 36.
  for (int& m : members) m = (m / size_) * 32 + m % size_;
  return members;
}

}  // namespace enginetest
