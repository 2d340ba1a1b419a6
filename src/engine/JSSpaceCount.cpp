#include "engine/JSSpaceCount.h"

#include <algorithm>

#include "engine/JSArray.h"
#include "engine/JSBud.h"

namespace JSEngine {

JSSpaceCount::~JSSpaceCount() {
  Delete2Array(board_[0], size_);
  Delete2Array(board_[1], size_);
}

void JSSpaceCount::SetSize(int size) {
  Delete2Array(board_[0], size_);
  Delete2Array(board_[1], size_);
  board_[0] = board_[1] = nullptr;
  size_ = size;
  if (size_ > 0) {
    board_[0] = Create2ArrayUnChar(size_, -1);
    board_[1] = Create2ArrayUnChar(size_, -1);
  }
  stale_.assign(static_cast<size_t>(size_ * size_), 0);
  Clear();
}

void JSSpaceCount::Clear() {
  Reset2Array(board_[0], size_, -1, static_cast<uint8_t>(0));
  Reset2Array(board_[1], size_, -1, static_cast<uint8_t>(0));
  std::fill(stale_.begin(), stale_.end(), 0);
}

void JSSpaceCount::Refresh(int col, int row, int color) const {
  stale_[static_cast<size_t>(col * size_ + row)] &= static_cast<uint8_t>(~(1 << color));
  board_[color][col][row] = bud_->pan.array[col][row] >= 0 ? 0 : SpaceCount(col, row, color);
}

uint8_t** JSSpaceCount::Board(int color) {
  for (int c = 0; c < size_; ++c)
    for (int r = 0; r < size_; ++r) Get(c, r, color);
  return board_[color];
}

uint8_t JSSpaceCount::SpaceCount(int col, int row, int color) const {
  // The count is the number of distinct points among the empty neighbours and the liberties
  // of the own neighbour strings (the point itself left out), plus one per side on which an
  // enemy string in atari would be captured. The first own string contributes its liberty
  // count directly; later ones and the empty neighbours only with the points not yet met.
  int16_t** pan = bud_->pan.array;
  const JSString& strings = bud_->string;
  int16_t same[4];
  int nSame = 0;
  int emptyCol[4], emptyRow[4];
  int nEmpty = 0;
  int count = 0;
  for (int k = 0; k < 4; ++k) {
    int c = col + kNeighDCol[k], r = row + kNeighDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
    int16_t s = pan[c][r];
    if (s < 0) {
      emptyCol[nEmpty] = c;
      emptyRow[nEmpty++] = r;
      continue;
    }
    const int16_t str = strings.StringNo(s);
    if (bud_->stone.Get(s).color != color) {
      if (strings.Info(str).libertyCount == 1) ++count;
      continue;
    }
    bool known = false;
    for (int i = 0; i < nSame; ++i) known = known || same[i] == str;
    if (!known) same[nSame++] = str;
  }
  // Whether (c, r) touches a stone of one of the first n own strings.
  auto touches = [&](int c, int r, int n) {
    for (int k = 0; k < 4; ++k) {
      int nc = c + kNeighDCol[k], nr = r + kNeighDRow[k];
      if (nc < 0 || nr < 0 || nc >= size_ || nr >= size_) continue;
      int16_t s = pan[nc][nr];
      if (s < 0) continue;
      const int16_t str = strings.StringNo(s);
      for (int i = 0; i < n; ++i)
        if (same[i] == str) return true;
    }
    return false;
  };
  if (nSame > 0) count += strings.Info(same[0]).libertyCount - 1;  // the point is one of them
  for (int i = 1; i < nSame; ++i)
    for (const JSCoordArrowStruct& lib : strings.Info(same[i]).liberties)
      if (!(lib.col == col && lib.row == row) && !touches(lib.col, lib.row, i)) ++count;
  for (int i = 0; i < nEmpty; ++i)
    if (!touches(emptyCol[i], emptyRow[i], nSame)) ++count;
  return static_cast<uint8_t>(count > 255 ? 255 : count);
}

void JSSpaceCount::WorkAll() {
  // Deferred like every other change: most values are never read before a stone changes them.
  std::fill(stale_.begin(), stale_.end(), static_cast<uint8_t>(3));
}

void JSSpaceCount::MarkLiberties(int16_t stringNo, int colors) {
  uint8_t* stale = stale_.data();
  const uint8_t bits = static_cast<uint8_t>(colors);
  for (const JSCoordArrowStruct& lib : bud_->string.Info(stringNo).liberties) stale[lib.col * size_ + lib.row] |= bits;
}

void JSSpaceCount::Occupied(int col, int row) {
  const size_t i = static_cast<size_t>(col * size_ + row);
  board_[0][col][row] = board_[1][col][row] = 0;
  stale_[i] = 0;
}

void JSSpaceCount::Touch(int col, int row) {
  if (col < 0 || row < 0 || col >= size_ || row >= size_) return;
  int16_t s = bud_->pan.array[col][row];
  if (s < 0) {
    Mark(col, row, 3);
    return;
  }
  Occupied(col, row);
  MarkLiberties(bud_->string.StringNo(s), 3);
}

void JSSpaceCount::TouchWithNeighbours(int col, int row) {
  Touch(col, row);
  for (int k = 0; k < 4; ++k) Touch(col + kNeighDCol[k], row + kNeighDRow[k]);
}

void JSSpaceCount::WorkOne(int col, int row) {
  // Only values that can have changed are recomputed: a value for a colour depends on the
  // empty neighbours, on the liberties of that colour's neighbour strings and, for enemy
  // strings, only on whether they are in atari.
  const JSBud& bud = *bud_;
  int16_t** pan = bud.pan.array;
  const int16_t seq = pan[col][row];
  const int own = bud.stone.Get(seq).color;
  const int ownBit = 1 << own, otherBit = 1 << GetReverseColor(static_cast<int8_t>(own));
  const int16_t str = bud.string.StringNo(seq);
  Occupied(col, row);
  for (int k = 0; k < 4; ++k) {
    int c = col + kNeighDCol[k], r = row + kNeighDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
    int16_t s = pan[c][r];
    if (s < 0) {
      Mark(c, r, 3);
    } else if (bud.stone.Get(s).color != own) {
      const int16_t enemy = bud.string.StringNo(s);
      MarkLiberties(enemy, bud.string.Info(enemy).libertyCount == 1 ? 3 : otherBit);
    }
  }
  // The merged strings kept their counts from before this stone.
  bool atariChanged = bud.string.Info(str).libertyCount == 1;
  for (int16_t child : bud.string.Info(str).children) atariChanged = atariChanged || bud.string.Info(child).libertyCount == 1;
  MarkLiberties(str, atariChanged ? 3 : ownBit);
  // Each string next to the freed points has its liberties marked once, however many of
  // the captured stones it touches.
  const std::vector<int16_t>& killed = bud.kill.LastKilledStones();
  if (killed.empty()) return;
  marked_.clear();
  if (atariChanged) marked_.push_back(str);
  for (int16_t t : killed) {
    const int fc = bud.stone.Get(t).col, fr = bud.stone.Get(t).row;
    Mark(fc, fr, 3);
    for (int k = 0; k < 4; ++k) {
      int c = fc + kNeighDCol[k], r = fr + kNeighDRow[k];
      if (c < 0 || r < 0 || c >= size_ || r >= size_ || pan[c][r] < 0) continue;
      const int16_t next = bud.string.StringNo(pan[c][r]);
      if (std::find(marked_.begin(), marked_.end(), next) != marked_.end()) continue;
      marked_.push_back(next);
      MarkLiberties(next, 3);
    }
  }
}

void JSSpaceCount::WorkAfterKill(int col, int row) {
  TouchWithNeighbours(col, row);
}

void JSSpaceCount::Murgi(int col, int row) {
  TouchWithNeighbours(col, row);
  for (int16_t t : bud_->kill.TakeBackStones()) {
    const StoneInfo& st = bud_->stone.Get(t);
    TouchWithNeighbours(st.col, st.row);
  }
}

}  // namespace JSEngine
