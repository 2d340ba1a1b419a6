/*
 * Keeps, per colour, how cheaply each point is reached from that colour's stones, and can undo
 * this stone by stone. WorkOne opens an undo list, sets the new stone's point to 0 and spreads
 * outwards through Relax, which asks Step for the value of each move. After a capture,
 * WorkAfterKill spreads again from the emptied points into the same list, so it must follow
 * WorkOne for that stone. Murgi then restores both in one go.
 */
#include "engine/JSSCPanSpaceChasu.h"

#include <algorithm>

#include "engine/JSBud.h"
#include "engine/JSLiveCount.h"

namespace JSEngine {

JSSCPanSpaceChasu::~JSSCPanSpaceChasu() { Clear(); }

void JSSCPanSpaceChasu::SetSize(int size) {
  Clear();
  size_ = size;
  SetLimbSize(size);
  ResetLimb(kLimit);
  captured_.assign(static_cast<size_t>(size * size), 0);
  capturedNow_ = 0;
  seen_.assign(static_cast<size_t>(size * size * 2), 0);
  seenNow_ = 0;
}

void JSSCPanSpaceChasu::Clear() {
  live::chasuUndo.Add(-static_cast<int>(undo_.size()));
  for (auto& u : undo_) {
    u.clear();
    // Emptied lists are kept for reuse by WorkOne, and the cap of 64 bounds how many are held.
    if (spare_.size() < 64) spare_.push_back(std::move(u));
  }
  undo_.clear();
}

void JSSCPanSpaceChasu::WorkAll() { ResetLimb(kLimit); }

void JSSCPanSpaceChasu::Store(int col, int row, int8_t value) {
  int8_t& cell = limb_[workColor_][col][row];
  size_t key = static_cast<size_t>((workColor_ * size_ + col) * size_ + row);
  // Only the first change of a cell per stone is logged, since that holds the value to restore.
  // Each colour and point has its own key: with size 9, colour 1, col 2 and row 3 it is (1 * 9 +
  // 2) * 9 + 3 = 102.
  if (seen_[key] != seenNow_) {
    seen_[key] = seenNow_;
    undo_.back().push_back({workColor_, static_cast<int8_t>(col), static_cast<int8_t>(row), cell});
  }
  cell = value;
}

// Entering an enemy string costs its liberties, plus 1 when coming from an own stone. From an
// empty point at 2, a string with 3 liberties gives 5, its next stone gives 6, and stepping out to
// an empty point stays at 6. The cap of 100 keeps the result within int8_t.
int8_t JSSCPanSpaceChasu::Step(int sCol, int sRow, int8_t d, int tCol, int tRow) const {
  const int8_t tColor = bud_->ColorAt(tCol, tRow);
  const int8_t sColor = bud_->ColorAt(sCol, sRow);
  if (tColor == workColor_) return 0;
  if (tColor >= 0) {
    if (sColor == tColor) return static_cast<int8_t>(d + 1);
    int libs = bud_->string.Info(bud_->StringAt(tCol, tRow)).libertyCount;
    int v = d + libs + (sColor >= 0 ? 1 : 0);
    return static_cast<int8_t>(v > 100 ? 100 : v);
  }
  if (sColor == otherColor_) return d;
  return static_cast<int8_t>(d + 1);
}

void JSSCPanSpaceChasu::Relax(int col, int row, int8_t d) {
  for (int k = 0; k < 4; ++k) {
    int c = col + kFloodDCol[k], r = row + kFloodDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
    int8_t v = Step(col, row, d, c, r);
    if (v > kLimit) continue;
    // Only a strict improvement is stored and followed, so each recursion lowers a cell and the
    // flood must end.
    if (v < limb_[workColor_][c][r] && v < kLimit) {
      Store(c, r, v);
      Relax(c, r, v);
    }
  }
}

void JSSCPanSpaceChasu::WorkOne(int col, int row, int color) {
  // Every placed stone opens an undo list, so records and stones stay in step.
  if (!spare_.empty()) {
    undo_.push_back(std::move(spare_.back()));
    spare_.pop_back();
  } else {
    undo_.emplace_back();
  }
  live::chasuUndo.Up();
  // Raising the stamp invalidates all old marks at once. When it wraps to 0, marks from long ago
  // could match again, so they are wiped.
  if (++seenNow_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    seenNow_ = 1;
  }
  workColor_ = static_cast<int8_t>(color);
  otherColor_ = GetReverseColor(workColor_);
  Store(col, row, 0);
  Relax(col, row, 0);
}

void JSSCPanSpaceChasu::WorkAfterKill() {
  if (undo_.empty()) return;
  const JSKill& kill = bud_->kill;
  if (kill.KillCount() == 0) return;
  if (++capturedNow_ == 0) {
    std::fill(captured_.begin(), captured_.end(), 0);
    capturedNow_ = 1;
  }
  for (int i = 0; i < kill.KillCount(); ++i)
    captured_[static_cast<size_t>(kill.KillGetCol(i) * size_ + kill.KillGetRow(i))] = capturedNow_;
  const int16_t mover = static_cast<int16_t>(bud_->stone.Count() - 1);
  workColor_ = bud_->stone.Get(mover).color;
  otherColor_ = GetReverseColor(workColor_);
  // The strings that touched a captured string, as they stand now (the capturing string
  // included: this move may have merged some of them into it).
  std::vector<int16_t> touching;
  for (int i = 0; i < kill.KillStringCount(); ++i)
    for (int16_t e : bud_->string.GetEnemyStrings(kill.KillStringNo(i)))
      if (std::find(touching.begin(), touching.end(), e) == touching.end()) touching.push_back(e);
  for (int16_t s : touching) {
    const StringInfo& info = bud_->string.Info(s);
    for (const JSCoordArrowStruct& lib : info.liberties) {
      // Only points emptied by this capture start a new spread; each touches an own string, hence
      // the value 1.
      if (captured_[static_cast<size_t>(lib.col * size_ + lib.row)] != capturedNow_) continue;
      if (1 < limb_[workColor_][lib.col][lib.row]) {
        Store(lib.col, lib.row, 1);
        Relax(lib.col, lib.row, 1);
      }
    }
  }
}

void JSSCPanSpaceChasu::Murgi() {
  if (undo_.empty()) return;
  std::vector<Change>& u = undo_.back();
  for (auto it = u.rbegin(); it != u.rend(); ++it) limb_[it->color][it->col][it->row] = it->old;
  u.clear();
  if (spare_.size() < 64) spare_.push_back(std::move(u));
  undo_.pop_back();
  live::chasuUndo.Down();
}

}  // namespace JSEngine
