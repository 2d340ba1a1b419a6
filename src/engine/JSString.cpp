/*
 * Maintains the strings of connected stones, each named by the seq of its newest stone, with stone
 * lists and sorted liberty lists. WorkOne joins neighbouring strings under the new stone,
 * MakeSpaceCount merges their liberties and takes the point from the other colour's strings,
 * WorkAfterKill returns freed points, and WorkSpaceCount recounts whatever was queued. Absorbed
 * and captured records stay unedited, which lets Murgi split a string again by renumbering and
 * repair only its neighbours. Edits rely on the liberty lists being sorted by row, then col, and
 * on libertyCount matching the list size.
 */
#include "engine/JSString.h"

#include <algorithm>

#include "engine/JSBud.h"
#include "engine/JSLiveCount.h"
#include "engine/JSVector.h"

namespace JSEngine {

JSString::JSString() = default;

JSString::~JSString() { live::stringInfos.Add(-count_); }

void JSString::SetSize(int size) {
  size_ = size;
  stamp_.assign(static_cast<size_t>(size * size), 0);
  index_.assign(static_cast<size_t>(size * size), 0);
  stampNow_ = 0;
}

void JSString::Init() {}

void JSString::Clear() {
  // Records stay allocated as a pool so that their lists keep their capacity.
  live::stringInfos.Add(-count_);
  count_ = 0;
  stringNo_.clear();
  roots_.clear();
  workList_.clear();
  queued_.clear();
  takeBackChildren_.clear();
  currentSeq_ = -1;
}

inline int8_t JSString::ColorOf(int16_t seq) const { return bud_->stone.Get(seq).color; }

// A queued string gets a full recount later, so the single-point updates pass it over; the flag
// also keeps it from being listed twice.
void JSString::Queue(int16_t stringNo) {
  if (stringNo < 0 || stringNo >= count_) return;
  if (queued_[static_cast<size_t>(stringNo)]) return;
  queued_[static_cast<size_t>(stringNo)] = 1;
  workList_.push_back(stringNo);
}

void JSString::Renumber(int16_t tree, int16_t to) {
  for (int16_t t : Info(tree).stones) stringNo_[static_cast<size_t>(t)] = to;
}

// Raising the stamp empties the visited board without touching it. Only when the counter wraps to
// 0 is the board cleared, as old stamps could then match again.
void JSString::NextStamp() {
  if (++stampNow_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    stampNow_ = 1;
  }
}

// seq must equal count_ on entry, since stringNo_, queued_ and the records are all indexed by it.
// The liberty count stays 0 until MakeSpaceCount runs.
void JSString::WorkOne(int16_t seq, int8_t col, int8_t row, int8_t color) {
  for (int16_t s : workList_) queued_[static_cast<size_t>(s)] = 0;
  workList_.clear();
  currentSeq_ = seq;
  stringNo_.push_back(seq);
  queued_.push_back(0);
  if (static_cast<int>(records_.size()) <= count_) records_.emplace_back();
  ++count_;
  live::stringInfos.Up();

  // NewMake: the new stone becomes the root of every same-coloured neighbour string.
  StringInfo& rec = Info(seq);
  rec.children.clear();
  rec.stones.clear();
  rec.stones.push_back(seq);
  rec.stoneCount = 1;
  rec.libertyCount = 0;
  rec.enemyStrings.clear();
  rec.liberties.clear();
  rec.diagonalPoints.clear();
  rec.workMark = 0;
  int16_t** pan = bud_->pan.array;
  for (int k = 0; k < 4; ++k) {
    int c = col + kNeighDCol[k], r = row + kNeighDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
    int16_t s = pan[c][r];
    if (s < 0 || s == seq || ColorOf(s) != color) continue;
    // Neighbours still carry their old string numbers here; renumbering waits for the next loop.
    push_back_only(rec.children, StringNo(s));
  }
  for (int16_t child : rec.children) {
    StringInfo& ci = Info(child);
    rec.stoneCount = static_cast<int16_t>(rec.stoneCount + ci.stoneCount);
    // The child's own stone list is its whole merge tree in depth-first order.
    rec.stones.insert(rec.stones.end(), ci.stones.begin(), ci.stones.end());
    // Only the stones' numbers change; the child's own record stays whole for Murgi. If stone 12
    // joins string 5 with 3 stones and string 9 with 2, the stone count is 6, all six stones read
    // 12, and roots_ loses 5 and 9.
    Renumber(child, seq);
    // The roots are ascending: find the child by halving.
    auto at = std::lower_bound(roots_.begin(), roots_.end(), child);
    if (at != roots_.end() && *at == child) roots_.erase(at);
  }
  // seq is the highest number so far, so appending keeps roots_ ascending for the binary searches.
  roots_.push_back(seq);
}

// Merging is right only for the newest string, whose children still hold their lists from before
// the move; any other string is queued for a recount.
void JSString::MakeSpaceCount(int16_t stringNo, int col, int row, int color) {
  if (stringNo == currentSeq_ && stringNo == count_ - 1) MergeLiberties(stringNo, col, row);
  else Queue(stringNo);
  MakeSpaceCount1(col, row, color);
}

namespace {

// Liberty lists are ordered by row, then col: one integer key per point.
inline int LibKey(int col, int row) { return (row << 8) | (col & 0xff); }
inline int LibKey(const JSCoordArrowStruct& p) { return LibKey(p.col, p.row); }

}  // namespace

void JSString::MergeLiberties(int16_t seq, int col, int row) {
  // The merged strings' lists were exact and sorted before this stone: their sorted union
  // less the new point, plus the new stone's own empty sides. Points freed by captures come
  // in through WorkAfterKill.
  StringInfo& rec = Info(seq);
  std::vector<JSCoordArrowStruct>& out = rec.liberties;
  out.clear();
  // The own sides in this order are already sorted by row, then col.
  static constexpr int8_t kLibDCol[4] = {0, -1, 1, 0};
  static constexpr int8_t kLibDRow[4] = {-1, 0, 0, 1};
  static constexpr int8_t kLibBit[4] = {JS_ARROW_DOWN, JS_ARROW_LEFT, JS_ARROW_RIGHT, JS_ARROW_UP};
  int16_t** pan = bud_->pan.array;
  for (int k = 0; k < 4; ++k) {
    int c = col + kLibDCol[k], r = row + kLibDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_ || pan[c][r] >= 0) continue;
    out.push_back(JSCoordArrowStruct{static_cast<int8_t>(c), static_cast<int8_t>(r), kLibBit[k]});
  }
  const int skip = LibKey(col, row);
  for (int16_t child : rec.children) {
    const std::vector<JSCoordArrowStruct>& in = Info(child).liberties;
    // Sized for the worst case because the merge writes through a raw pointer; trimmed to the real
    // length afterwards.
    merge_.resize(out.size() + in.size());
    JSCoordArrowStruct* to = merge_.data();
    const JSCoordArrowStruct *a = out.data(), *aEnd = a + out.size();
    const JSCoordArrowStruct *b = in.data(), *bEnd = b + in.size();
    while (a != aEnd && b != bEnd) {
      const int ka = LibKey(*a), kb = LibKey(*b);
      // The new point was a liberty of each child and is now occupied, so it is dropped; out never
      // contains it.
      if (kb == skip) {
        ++b;
      } else if (ka < kb) {
        *to++ = *a++;
      } else if (kb < ka) {
        *to++ = *b++;
      } else {
        *to = *a++;
        to->arrow = static_cast<int8_t>(to->arrow | (b++)->arrow);
        ++to;
      }
    }
    while (a != aEnd) *to++ = *a++;
    for (; b != bEnd; ++b)
      if (LibKey(*b) != skip) *to++ = *b;
    merge_.resize(static_cast<size_t>(to - merge_.data()));
    out.swap(merge_);
  }
  // Say one child had 4 liberties and the other 3, both including the new point, with one more in
  // common, and the new stone adds 1 of its own: 3 + 2 - 1 + 1 = 5.
  rec.libertyCount = static_cast<int16_t>(out.size());
}

// Takes a now occupied point from the neighbouring strings not of the given colour; -1 matches no
// stone, so both colours are updated. Meeting the same string twice does no harm, as the second
// removal finds nothing.
void JSString::MakeSpaceCount1(int col, int row, int color) {
  int16_t** pan = bud_->pan.array;
  for (int k = 0; k < 4; ++k) {
    int c = col + kNeighDCol[k], r = row + kNeighDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
    int16_t s = pan[c][r];
    if (s < 0 || ColorOf(s) == color) continue;
    int16_t str = StringNo(s);
    if (!queued_[static_cast<size_t>(str)]) RemoveLiberty(Info(str), col, row);
  }
}

// Counterpart of MakeSpaceCount1 with the same meaning of color. The bit table is paired by index
// with kNeighDCol and kNeighDRow, so reordering one needs the other reordered too.
void JSString::GiveLiberty(int col, int row, int color) {
  // The side bit says where the point lies seen from the neighbour stone.
  static constexpr int8_t kBitFromNeighbour[4] = {JS_ARROW_LEFT, JS_ARROW_RIGHT, JS_ARROW_DOWN, JS_ARROW_UP};
  int16_t** pan = bud_->pan.array;
  for (int k = 0; k < 4; ++k) {
    int c = col + kNeighDCol[k], r = row + kNeighDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
    int16_t s = pan[c][r];
    if (s < 0 || ColorOf(s) == color) continue;
    int16_t str = StringNo(s);
    if (!queued_[static_cast<size_t>(str)]) AddLiberty(Info(str), col, row, kBitFromNeighbour[k]);
  }
}

void JSString::AddLiberty(StringInfo& rec, int col, int row, int8_t bit) {
  auto& libs = rec.liberties;
  const int key = LibKey(col, row);
  auto it = std::lower_bound(libs.begin(), libs.end(), key,
                             [](const JSCoordArrowStruct& p, int k) { return LibKey(p) < k; });
  // Another stone of the string already sees this point: only the side is added, and the count
  // stays.
  if (it != libs.end() && LibKey(*it) == key) {
    it->arrow = static_cast<int8_t>(it->arrow | bit);
    return;
  }
  libs.insert(it, JSCoordArrowStruct{static_cast<int8_t>(col), static_cast<int8_t>(row), bit});
  rec.libertyCount = static_cast<int16_t>(libs.size());
}

void JSString::RemoveLiberty(StringInfo& rec, int col, int row) {
  auto& libs = rec.liberties;
  const int key = LibKey(col, row);
  auto it = std::lower_bound(libs.begin(), libs.end(), key,
                             [](const JSCoordArrowStruct& p, int k) { return LibKey(p) < k; });
  if (it != libs.end() && LibKey(*it) == key) libs.erase(it);
  rec.libertyCount = static_cast<int16_t>(libs.size());
}

// All stones captured by the move must be off the board first; otherwise their strings would gain
// liberties and no longer be exact for a take-back.
void JSString::WorkAfterKill(int col, int row) { GiveLiberty(col, row, -1); }

// The list and its flags stay set until the next WorkOne, Murgi or Clear, so single-point updates
// after this pass leave these strings alone.
void JSString::WorkSpaceCount() {
  for (int16_t s : workList_) CalcSpaceCount(s);
}

void JSString::CalcSpaceCount(int16_t stringNo) {
  StringInfo& rec = Info(stringNo);
  int16_t** pan = bud_->pan.array;
  rec.liberties.clear();
  // A point met again only gets the new side's bit.
  NextStamp();
  static constexpr int8_t kLibDCol[4] = {0, -1, 1, 0};
  static constexpr int8_t kLibDRow[4] = {-1, 0, 0, 1};
  static constexpr int8_t kLibBit[4] = {JS_ARROW_DOWN, JS_ARROW_LEFT, JS_ARROW_RIGHT, JS_ARROW_UP};
  for (int16_t t : rec.stones) {
    const StoneInfo& st = bud_->stone.Get(t);
    for (int k = 0; k < 4; ++k) {
      int c = st.col + kLibDCol[k], r = st.row + kLibDRow[k];
      if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
      if (pan[c][r] >= 0) continue;
      size_t p = static_cast<size_t>(c * size_ + r);
      if (stamp_[p] == stampNow_) {
        rec.liberties[static_cast<size_t>(index_[p])].arrow |= kLibBit[k];
      } else {
        stamp_[p] = stampNow_;
        // index_ remembers the place in the unsorted list, so sorting has to wait until all stones
        // are done.
        index_[p] = static_cast<int16_t>(rec.liberties.size());
        rec.liberties.push_back({static_cast<int8_t>(c), static_cast<int8_t>(r), kLibBit[k]});
      }
    }
  }
  rec.libertyCount = static_cast<int16_t>(rec.liberties.size());
  std::sort(rec.liberties.begin(), rec.liberties.end(),
            [](const JSCoordArrowStruct& a, const JSCoordArrowStruct& b) {
              return a.row != b.row ? a.row < b.row : a.col < b.col;
            });
}

// stringNo must be a root, else the stones' own root would be listed as an enemy. No colour test
// is needed, because touching stones of one colour share a string. The returned list is the
// record's own and is rebuilt by the next call for that string.
const std::vector<int16_t>& JSString::GetEnemyStrings(int16_t stringNo) {
  StringInfo& rec = Info(stringNo);
  rec.enemyStrings.clear();
  int16_t** pan = bud_->pan.array;
  for (int16_t t : rec.stones) {
    const StoneInfo& st = bud_->stone.Get(t);
    for (int k = 0; k < 4; ++k) {
      int c = st.col + kNeighDCol[k], r = st.row + kNeighDRow[k];
      if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
      int16_t s = pan[c][r];
      if (s < 0) continue;
      int16_t other = StringNo(s);
      if (other != stringNo) rec.enemyStrings.push_back(other);
    }
  }
  std::sort(rec.enemyStrings.begin(), rec.enemyStrings.end());
  rec.enemyStrings.erase(std::unique(rec.enemyStrings.begin(), rec.enemyStrings.end()), rec.enemyStrings.end());
  return rec.enemyStrings;
}

// Collects empty points diagonal to a stone of the string that are not its liberties. For two
// stones at (3, 3) and (4, 3) in the open, (4, 4) touches the second stone and drops out, leaving
// (2, 2), (2, 4), (5, 2) and (5, 4). stringNo has to be a root for the touch test to hold.
const std::vector<JSCoordStruct>& JSString::GetDiagonalPoints(int16_t stringNo) {
  StringInfo& rec = Info(stringNo);
  rec.diagonalPoints.clear();
  int16_t** pan = bud_->pan.array;
  auto touches = [&](int c, int r) {
    for (int k = 0; k < 4; ++k) {
      int nc = c + kNeighDCol[k], nr = r + kNeighDRow[k];
      if (nc < 0 || nr < 0 || nc >= size_ || nr >= size_) continue;
      int16_t s = pan[nc][nr];
      if (s >= 0 && StringNo(s) == stringNo) return true;
    }
    return false;
  };
  NextStamp();
  for (int16_t t : rec.stones) {
    const StoneInfo& st = bud_->stone.Get(t);
    for (int k = 0; k < 4; ++k) {
      int c = st.col + kDiagDCol[k], r = st.row + kDiagDRow[k];
      if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
      if (pan[c][r] >= 0) continue;
      size_t p = static_cast<size_t>(c * size_ + r);
      if (stamp_[p] == stampNow_) continue;
      stamp_[p] = stampNow_;
      if (!touches(c, r)) rec.diagonalPoints.push_back({static_cast<int8_t>(c), static_cast<int8_t>(r)});
    }
  }
  std::sort(rec.diagonalPoints.begin(), rec.diagonalPoints.end(), CompareCoordVector);
  return rec.diagonalPoints;
}

void JSString::MakeOnlyStringVector() {
  roots_.clear();
  for (int s = 0; s < count_; ++s)
    if (stringNo_[static_cast<size_t>(s)] == s) roots_.push_back(static_cast<int16_t>(s));
}

void JSString::Murgi() {
  if (count_ <= 0) return;
  int16_t s = static_cast<int16_t>(count_ - 1);
  for (int16_t q : workList_) queued_[static_cast<size_t>(q)] = 0;
  workList_.clear();
  StringInfo& rec = Info(s);
  takeBackChildren_.clear();
  if (!roots_.empty() && roots_.back() == s) roots_.pop_back();
  for (int16_t child : rec.children) {
    // Has to come before the liberty updates below, which find the split strings through StringNo.
    Renumber(child, child);
    takeBackChildren_.push_back(child);
    auto at = std::lower_bound(roots_.begin(), roots_.end(), child);
    if (at == roots_.end() || *at != child) roots_.insert(at, child);
  }
  // The record stays in the pool; only the count and the numbering shrink.
  --count_;
  live::stringInfos.Down();
  stringNo_.pop_back();
  queued_.pop_back();

  // Take-backs come last-in first-out, so the position is again the one the split strings
  // were merged in and the put-back strings were captured in. Nothing edits the lists of a
  // merged or captured string (updates reach strings through the stones on the board), so
  // theirs are exact as they stand: no full recount. The updates below only touch points
  // they already hold (no change) or give the neighbours back what this move took.
  for (int16_t t : bud_->kill.TakeBackStones()) {
    const StoneInfo& st = bud_->stone.Get(t);
    // The put-back stone takes its point from the neighbours that gained it by the capture; its
    // own string does not hold it.
    MakeSpaceCount1(st.col, st.row, -1);
  }
  GiveLiberty(bud_->lastCol, bud_->lastRow, -1);
}

int16_t JSString::GetChildSeqNo(int16_t stringNo, int i) const {
  if (stringNo < 0 || stringNo >= count_) return -1;
  const StringInfo& rec = Info(stringNo);
  if (i < 0 || i >= static_cast<int>(rec.stones.size())) return -1;
  // Index 0 is the root stone, as WorkOne lists it first, followed by each child's stones.
  return rec.stones[static_cast<size_t>(i)];
}

int JSString::GetStringSpaceIndex(int16_t stringNo, int col, int row) const {
  if (stringNo < 0 || stringNo >= count_) return -1;
  return GetIndex(Info(stringNo).liberties, col, row);
}

void JSString::ResetWorkCheck() {
  for (int16_t r : roots_) Info(r).workMark = 0;
}

}  // namespace JSEngine
