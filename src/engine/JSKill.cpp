/*
 * Takes captured enemy strings off the position board and records per stone what it captured, so
 * that a take-back can restore it. WorkOne appends one record per placed stone, so a record's
 * index is that stone's sequence number. CheckPae then derives the ko ban from the newest record,
 * and Murgi undoes that record. Board, stones and strings are reached through the shared JSBud,
 * which must be set first.
 */
#include "engine/JSKill.h"

#include "engine/JSBud.h"
#include "engine/JSLiveCount.h"

namespace JSEngine {

JSKill::JSKill() = default;

JSKill::~JSKill() { live::diedInfos.Add(-count_); }

void JSKill::Clear() {
  live::diedInfos.Add(-count_);
  count_ = 0;
  takeBackStones_.clear();
  takeBackStrings_.clear();
  koColor = koCol = koRow = -1;
  koSeq = -1;
}

void JSKill::WorkOne(int16_t seq, int8_t col, int8_t row, int8_t color) {
  (void)seq;
  // Records beyond count_ are left over from earlier stones and are reused, which is why the
  // fields are reset below.
  if (static_cast<int>(records_.size()) <= count_) records_.emplace_back();
  DiedInfoStruct& rec = records_[static_cast<size_t>(count_)];
  ++count_;
  live::diedInfos.Up();
  rec.died = 0;
  rec.killedStrings.clear();
  rec.killedStones.clear();
  koSeq = -1;

  int16_t** pan = bud_->pan.array;
  for (int k = 0; k < 4; ++k) {
    int c = col + kNeighDCol[k], r = row + kNeighDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
    int16_t s = pan[c][r];
    if (s < 0 || bud_->stone.Get(s).color == color) continue;
    int16_t str = bud_->string.StringNo(s);
    const StringInfo& info = bud_->string.Info(str);
    // One liberty means that the point now being filled was the string's last, so the count must
    // still be the one from before this stone.
    if (info.libertyCount != 1) continue;
    rec.killedStrings.push_back(str);
    for (int16_t t : info.stones) {
      rec.killedStones.push_back(t);
      records_[static_cast<size_t>(t)].died = 1;
      const StoneInfo& st = bud_->stone.Get(t);
      // Emptying the points at once also prevents a double capture: if the same string touches the
      // new stone on a second side, that side now reads as empty.
      pan[st.col][st.row] = -1;
    }
  }
}

void JSKill::Murgi() {
  if (count_ <= 0) return;
  DiedInfoStruct& rec = records_[static_cast<size_t>(count_ - 1)];
  takeBackStrings_ = rec.killedStrings;
  takeBackStones_.clear();
  int16_t** pan = bud_->pan.array;
  // Only the captured stones return to the board; the stone that captured them is not lifted here.
  for (int16_t t : rec.killedStones) {
    records_[static_cast<size_t>(t)].died = 0;
    const StoneInfo& st = bud_->stone.Get(t);
    pan[st.col][st.row] = t;
    takeBackStones_.push_back(t);
  }
  --count_;
  live::diedInfos.Down();
}

void JSKill::CheckPae(int16_t seq, int8_t color) {
  koSeq = -1;
  if (count_ <= 0) return;
  const DiedInfoStruct& rec = records_[static_cast<size_t>(count_ - 1)];
  if (rec.killedStones.size() != 1) return;
  const StoneInfo& dead = bud_->stone.Get(rec.killedStones[0]);
  int16_t** pan = bud_->pan.array;
  int sum = 0;
  for (int k = 0; k < 4; ++k) {
    int c = dead.col + kNeighDCol[k], r = dead.row + kNeighDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
    int16_t s = pan[c][r];
    if (s < 0 || bud_->stone.Get(s).color != color) continue;
    const StringInfo& info = bud_->string.Info(bud_->string.StringNo(s));
    if (info.libertyCount == 1) sum += info.stoneCount;
  }
  // The sum is 1 only when a lone stone with a single liberty could be retaken. A two-stone string
  // in that state gives 2, and so do two such lone stones, so neither sets a ban.
  if (sum != 1) return;
  koSeq = seq;
  koColor = dead.color;
  koCol = dead.col;
  koRow = dead.row;
}

int8_t JSKill::KillGetCol(int i) const {
  int16_t s = KillSeq(i);
  return s < 0 ? static_cast<int8_t>(-1) : bud_->stone.Get(s).col;
}
int8_t JSKill::KillGetRow(int i) const {
  int16_t s = KillSeq(i);
  return s < 0 ? static_cast<int8_t>(-1) : bud_->stone.Get(s).row;
}
int JSKill::KillStringCount() const {
  return count_ > 0 ? static_cast<int>(records_[static_cast<size_t>(count_ - 1)].killedStrings.size()) : 0;
}
int16_t JSKill::KillStringNo(int i) const {
  if (i < 0 || i >= KillStringCount()) return -1;
  return records_[static_cast<size_t>(count_ - 1)].killedStrings[static_cast<size_t>(i)];
}

}  // namespace JSEngine
