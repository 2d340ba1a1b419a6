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
  work_.assign(static_cast<size_t>(size_ * size_), 0);
  workNow_ = 0;
  dirtyStamp_.assign(static_cast<size_t>(size_ * size_), 0);
  dirtyNow_ = 0;
  Clear();
}

void JSSpaceCount::Clear() {
  Reset2Array(board_[0], size_, -1, static_cast<uint8_t>(0));
  Reset2Array(board_[1], size_, -1, static_cast<uint8_t>(0));
}

uint8_t JSSpaceCount::SpaceCount(int col, int row, int color) {
  // A fresh stamp stands for a cleared work board.
  if (++workNow_ == 0) {
    std::fill(work_.begin(), work_.end(), 0);
    workNow_ = 1;
  }
  int16_t** pan = bud_->pan.array;
  work_[static_cast<size_t>(col * size_ + row)] = workNow_;
  int count = 0;
  for (int k = 0; k < 4; ++k) {
    int c = col + kNeighDCol[k], r = row + kNeighDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
    int16_t s = pan[c][r];
    if (s < 0) {
      uint32_t& w = work_[static_cast<size_t>(c * size_ + r)];
      if (w != workNow_) {
        w = workNow_;
        ++count;
      }
      continue;
    }
    const StringInfo& info = bud_->string.Info(bud_->string.StringNo(s));
    if (bud_->stone.Get(s).color != color) {
      // An enemy string in atari would be captured: one liberty per side it touches P from.
      if (info.libertyCount == 1) ++count;
      continue;
    }
    for (const JSCoordArrowStruct& lib : info.liberties) {
      uint32_t& w = work_[static_cast<size_t>(lib.col * size_ + lib.row)];
      if (w != workNow_) {
        w = workNow_;
        ++count;
      }
    }
  }
  return static_cast<uint8_t>(count > 255 ? 255 : count);
}

void JSSpaceCount::WorkAll() {
  int16_t** pan = bud_->pan.array;
  for (int c = 0; c < size_; ++c)
    for (int r = 0; r < size_; ++r) {
      if (pan[c][r] >= 0) {
        board_[0][c][r] = board_[1][c][r] = 0;
      } else {
        board_[0][c][r] = SpaceCount(c, r, 0);
        board_[1][c][r] = SpaceCount(c, r, 1);
      }
    }
}

void JSSpaceCount::Touch(int col, int row) {
  if (col < 0 || row < 0 || col >= size_ || row >= size_) return;
  int16_t s = bud_->pan.array[col][row];
  auto mark = [this](int c, int r) {
    uint32_t& d = dirtyStamp_[static_cast<size_t>(c * size_ + r)];
    if (d == dirtyNow_) return;
    d = dirtyNow_;
    dirty_.push_back(static_cast<int16_t>(c * 32 + r));
  };
  if (s < 0) {
    mark(col, row);
    return;
  }
  board_[0][col][row] = board_[1][col][row] = 0;
  for (const JSCoordArrowStruct& lib : bud_->string.Info(bud_->string.StringNo(s)).liberties) mark(lib.col, lib.row);
}

void JSSpaceCount::TouchWithNeighbours(int col, int row) {
  Touch(col, row);
  for (int k = 0; k < 4; ++k) Touch(col + kNeighDCol[k], row + kNeighDRow[k]);
}

void JSSpaceCount::Flush() {
  // Each value depends only on the position, so every marked point is computed once.
  for (int16_t p : dirty_) {
    int c = p / 32, r = p % 32;
    board_[0][c][r] = SpaceCount(c, r, 0);
    board_[1][c][r] = SpaceCount(c, r, 1);
  }
  dirty_.clear();
  if (++dirtyNow_ == 0) {
    std::fill(dirtyStamp_.begin(), dirtyStamp_.end(), 0);
    dirtyNow_ = 1;
  }
}

void JSSpaceCount::WorkOne(int col, int row) {
  if (dirtyNow_ == 0) dirtyNow_ = 1;
  board_[0][col][row] = board_[1][col][row] = 0;
  for (int k = 0; k < 4; ++k) Touch(col + kNeighDCol[k], row + kNeighDRow[k]);
  // Captured points are added by WorkAfterKill before the values are computed.
  for (int i = 0; i < bud_->kill.KillCount(); ++i)
    TouchWithNeighbours(bud_->kill.KillGetCol(i), bud_->kill.KillGetRow(i));
  Flush();
}

void JSSpaceCount::WorkAfterKill(int col, int row) {
  if (dirtyNow_ == 0) dirtyNow_ = 1;
  TouchWithNeighbours(col, row);
  Flush();
}

void JSSpaceCount::Murgi(int col, int row) {
  if (dirtyNow_ == 0) dirtyNow_ = 1;
  TouchWithNeighbours(col, row);
  for (int16_t t : bud_->kill.TakeBackStones()) {
    const StoneInfo& st = bud_->stone.Get(t);
    TouchWithNeighbours(st.col, st.row);
  }
  Flush();
}

}  // namespace JSEngine
