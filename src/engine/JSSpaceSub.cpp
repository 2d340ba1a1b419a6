/*
 * Measures the space around each string by a cost flood from its root stone and keeps the results
 * in step with play and take-back. WorkOne appends the new stone's record, fills the colour and
 * liberty grid and lists the older strings within reach; WorkAfterKill adds neighbours of captured
 * points; WorkOther re-analyses the listed strings on that same grid and keeps what it replaced in
 * the record. A take-back needs Murgi before TakeBackDeleteStruct, or the old analyses land in the
 * pool instead of with their strings. Take and Give recycle analyses through the pool and keep the
 * live counter in step.
 */
#include "engine/JSSpaceSub.h"

#include <algorithm>
#include <cstdlib>

#include "engine/JSBud.h"
#include "engine/JSLiveCount.h"

namespace JSEngine {

JSSpaceSub::JSSpaceSub() = default;

JSSpaceSub::~JSSpaceSub() { Clear(); }

void JSSpaceSub::SetSize(int size) {
  Clear();
  size_ = size;
  pool_.clear();
}

// A pooled analysis comes back with its old contents; AnalyseOnGrid overwrites every board and
// list, so nothing is cleared here.
std::unique_ptr<SpaceSubAnalysis> JSSpaceSub::Take() {
  live::spaceSubs.Up();
  if (!pool_.empty()) {
    auto a = std::move(pool_.back());
    pool_.pop_back();
    return a;
  }
  return std::make_unique<SpaceSubAnalysis>();
}

void JSSpaceSub::Give(std::unique_ptr<SpaceSubAnalysis> a) {
  if (!a) return;
  live::spaceSubs.Down();
  pool_.push_back(std::move(a));
}

void JSSpaceSub::Clear() {
  for (SpaceSubStruct& r : records_) {
    Give(std::move(r.analysis));
    for (auto& p : r.replaced) Give(std::move(p.second));
  }
  records_.clear();
  cursor_ = 0;
  // Spare analyses save allocations within a game; a long game's worth would only hold memory.
  if (pool_.size() > kPoolLimit) pool_.resize(kPoolLimit);
}

// Reads the stored analysis, not the position now. Reached points give 0 up to the limit of that
// analysis, unreached ones limit + 1: 9 after a first analysis, 5 after a later one. The point
// must be on the board.
int JSSpaceSub::GetMoveDistance(int16_t seq, int col, int row) const {
  if (seq < 0 || seq >= Count()) return -1;
  const SpaceSubAnalysis* a = records_[static_cast<size_t>(seq)].analysis.get();
  if (a == nullptr || a->moveDistance.empty()) return -1;
  return a->moveDistance[static_cast<size_t>(col * size_ + row)];
}

void JSSpaceSub::BuildGrid() {
  // One look at the position per move serves every analysis of that move.
  const size_t n = static_cast<size_t>(size_ * size_);
  gridColor_.resize(n);
  gridLibs_.resize(n);
  for (int c = 0; c < size_; ++c)
    for (int r = 0; r < size_; ++r) {
      const size_t i = static_cast<size_t>(c * size_ + r);
      gridColor_[i] = bud_->ColorAt(c, r);
      const int libs = gridColor_[i] < 0 ? 0 : bud_->string.Info(bud_->StringAt(c, r)).libertyCount;
      gridLibs_[i] = static_cast<int8_t>(libs > 100 ? 100 : libs);
    }
}

// Returns d plus the cost of one step onto a neighbour. Entering an enemy string costs its
// liberties, plus 1 when leaving an own stone: with 2 liberties it is reached at 0 + 2 + 1 = 3
// directly, and also at 1 + 2 = 3 over an empty point at 1. Moving on inside that string costs 1
// per stone.
int8_t JSSpaceSub::Step(int sCol, int sRow, int8_t d, int tCol, int tRow) const {
  const int8_t tColor = gridColor_[static_cast<size_t>(tCol * size_ + tRow)];
  const int8_t sColor = gridColor_[static_cast<size_t>(sCol * size_ + sRow)];
  if (tColor == workColor_) return d;
  if (tColor >= 0) {
    if (sColor == tColor) return static_cast<int8_t>(d + 1);
    int v = d + gridLibs_[static_cast<size_t>(tCol * size_ + tRow)] + (sColor >= 0 ? 1 : 0);
    return static_cast<int8_t>(v > 100 ? 100 : v);
  }
  // Leaving an enemy stone for an empty point is free, since entering its string has already paid
  // for the liberties.
  if (sColor >= 0 && sColor != workColor_) return d;
  return static_cast<int8_t>(d + 1);
}

void JSSpaceSub::Flood(SpaceSubAnalysis& a, int col, int row, int8_t d, int cameFrom) {
  // Every step adds a cost fixed by the two points (0 into an own stone or out of an enemy
  // stone, else 1 or an enemy string's liberties), so the relaxed values are the cheapest
  // path costs up to the limit. Buckets by value give them with each point settled once;
  // the same values a step-by-step recursive relaxation reaches.
  (void)cameFrom;
  for (auto& b : buckets_) b.clear();
  buckets_.resize(static_cast<size_t>(limit_ + 1));
  // Points are packed as col * 32 + row, which needs a board of at most 32 a side.
  buckets_[static_cast<size_t>(d)].push_back(static_cast<int16_t>(col * 32 + row));
  for (int v = d; v <= limit_; ++v) {
    auto& bucket = buckets_[static_cast<size_t>(v)];
    // Free steps append to the bucket being walked, so the loop goes by index and rereads the
    // size; iterators could dangle when the bucket grows.
    for (size_t i = 0; i < bucket.size(); ++i) {
      const int c0 = bucket[i] / 32, r0 = bucket[i] % 32;
      // A point queued at 3 and later lowered to 2 still sits in bucket 3; it was handled in
      // bucket 2, so the old entry is dropped.
      if (a.moveDistance[static_cast<size_t>(c0 * size_ + r0)] != v) continue;  // settled lower
      for (int k = 0; k < 4; ++k) {
        int c = c0 + kFloodDCol[k], r = r0 + kFloodDRow[k];
        if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
        int8_t nv = Step(c0, r0, static_cast<int8_t>(v), c, r);
        if (nv > limit_) continue;
        int8_t& cell = a.moveDistance[static_cast<size_t>(c * size_ + r)];
        if (nv < cell) {
          cell = nv;
          buckets_[static_cast<size_t>(nv)].push_back(static_cast<int16_t>(c * 32 + r));
        }
      }
    }
  }
}

// Walks empty points only; stones of either colour block it. A cell is entered just when its value
// drops and stays at most 4, which ends the recursion: a liberty at 1 reaches three further steps,
// to 2, 3 and 4.
void JSSpaceSub::FreeFlood(SpaceSubAnalysis& a, int col, int row, int8_t d) {
  for (int k = 0; k < 4; ++k) {
    int c = col + kFloodDCol[k], r = row + kFloodDRow[k];
    if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
    if (gridColor_[static_cast<size_t>(c * size_ + r)] >= 0) continue;
    int8_t& cell = a.freeSpace[static_cast<size_t>(c * size_ + r)];
    int8_t v = static_cast<int8_t>(d + 1);
    if (v <= 4 && v < cell) {
      cell = v;
      FreeFlood(a, c, r, v);
    }
  }
}

void JSSpaceSub::Analyse(int16_t stringNo, int8_t limit, SpaceSubAnalysis& a) {
  BuildGrid();
  AnalyseOnGrid(stringNo, limit, a);
}

// Works on the grid as it stands, so BuildGrid must have run for this position. stringNo is also
// the seq of the root stone, where the flood starts; free steps into own stones bring the whole
// string to level 0.
void JSSpaceSub::AnalyseOnGrid(int16_t stringNo, int8_t limit, SpaceSubAnalysis& a) {
  const size_t n = static_cast<size_t>(size_ * size_);
  const StoneInfo& root = bud_->stone.Get(stringNo);
  workString_ = stringNo;
  workColor_ = root.color;
  limit_ = limit;
  a.limit = limit;

  a.moveDistance.assign(n, static_cast<int8_t>(limit + 1));
  a.moveDistance[static_cast<size_t>(root.col * size_ + root.row)] = 0;
  Flood(a, root.col, root.row, 0, -1);

  a.levels.resize(static_cast<size_t>(limit + 1));
  for (auto& l : a.levels) l.clear();
  for (int c = 0; c < size_; ++c)
    for (int r = 0; r < size_; ++r) {
      int8_t v = a.moveDistance[static_cast<size_t>(c * size_ + r)];
      if (v <= limit) a.levels[static_cast<size_t>(v)].push_back({static_cast<int8_t>(c), static_cast<int8_t>(r)});
    }
  limit_ = kLaterLimit;

  a.freeSpace.assign(n, 5);
  const StringInfo& info = bud_->string.Info(stringNo);
  for (const JSCoordArrowStruct& lib : info.liberties) a.freeSpace[static_cast<size_t>(lib.col * size_ + lib.row)] = 1;
  for (const JSCoordArrowStruct& lib : info.liberties) FreeFlood(a, lib.col, lib.row, 1);
  for (auto& l : a.freeLists) l.clear();
  for (int c = 0; c < size_; ++c)
    for (int r = 0; r < size_; ++r) {
      int8_t v = a.freeSpace[static_cast<size_t>(c * size_ + r)];
      // Values run from 1 to 5, so the index stays within 0 to 4. Occupied points keep 5 and share
      // the last list with empty points out of reach.
      a.freeLists[v - 1].push_back({static_cast<int8_t>(c), static_cast<int8_t>(r)});
    }

  a.distance.assign(n, 0);
  a.distanceLevel.assign(n, 0);
  a.straight.assign(n, 0);
  // Nearest level-0 point: the Manhattan distance by a breadth-first pass over the open
  // grid from every level-0 point (10 where none is nearer), and the distance level by the
  // table's offsets in rising level order.
  nearest_.assign(n, 10);
  zero_.assign(n, 0);
  queue_.clear();
  for (const JSCoordStruct& z : a.levels[0]) {
    size_t i = static_cast<size_t>(z.col * size_ + z.row);
    zero_[i] = 1;
    nearest_[i] = 0;
    queue_.push_back(static_cast<int16_t>(z.col * 32 + z.row));
  }
  for (size_t q = 0; q < queue_.size(); ++q) {
    const int c0 = queue_[q] / 32, r0 = queue_[q] % 32;
    const int8_t d = nearest_[static_cast<size_t>(c0 * size_ + r0)];
    // No value past 9 is written, so 10 keeps meaning that no level-0 point lies within 9.
    if (d >= 9) continue;
    for (int k = 0; k < 4; ++k) {
      int c = c0 + kNeighDCol[k], r = r0 + kNeighDRow[k];
      if (c < 0 || r < 0 || c >= size_ || r >= size_) continue;
      int8_t& cell = nearest_[static_cast<size_t>(c * size_ + r)];
      if (cell > d + 1) {
        cell = static_cast<int8_t>(d + 1);
        queue_.push_back(static_cast<int16_t>(c * 32 + r));
      }
    }
  }
  // Offsets (|dc|, |dr|) with a distance level, by rising level.
  static constexpr int8_t kOffsets[][3] = {{1, 0, 1}, {1, 1, 2}, {2, 0, 3}, {2, 1, 4}, {3, 0, 5},
                                           {2, 2, 6}, {3, 1, 7}, {4, 0, 8}};
  // Only levels 1 to 4 get distances; points of higher levels keep the 0 assigned above, even
  // after a first analysis with limit 8.
  const int top = std::min<int>(4, limit);
  for (int lv = 1; lv <= top; ++lv)
    for (const JSCoordStruct& p : a.levels[static_cast<size_t>(lv)]) {
      const size_t i = static_cast<size_t>(p.col * size_ + p.row);
      const int best = nearest_[i];
      // Every offset of the table lies within Manhattan distance 4, and a level-0 point at
      // distance 1 gives the lowest level at once.
      int bestLevel = best > 4 ? 10 : (best == 1 ? 1 : 10);
      for (const auto& off : kOffsets) {
        if (best > 4 || best == 1) break;
        // No level-0 point lies nearer than best, so shorter offsets cannot match. With best 3,
        // the search starts at (2, 1) for level 4 and falls to (3, 0) for level 5.
        if (off[0] + off[1] < best) continue;
        const int dcs[2] = {off[0], off[1]}, drs[2] = {off[1], off[0]};
        for (int swap = 0; swap < 2 && bestLevel == 10; ++swap)
          for (int sc = -1; sc <= 1 && bestLevel == 10; sc += 2)
            for (int sr = -1; sr <= 1 && bestLevel == 10; sr += 2) {
              int c = p.col + sc * dcs[swap], r = p.row + sr * drs[swap];
              if (c >= 0 && r >= 0 && c < size_ && r < size_ && zero_[static_cast<size_t>(c * size_ + r)])
                bestLevel = off[2];
            }
        if (bestLevel != 10) break;
      }
      a.distance[i] = static_cast<int8_t>(best);
      a.distanceLevel[i] = static_cast<int8_t>(bestLevel);
      // Nonzero only where the cheapest path costs as much as the straight distance: distance 2
      // with move distance 2 stores 2, with move distance 3 it stores 0.
      a.straight[i] = best == a.moveDistance[i] ? static_cast<int8_t>(best) : static_cast<int8_t>(0);
    }
}

void JSSpaceSub::WorkOne(int16_t seq, int8_t col, int8_t row, int8_t color) {
  (void)color;
  // Records follow the engine's numbering; a record per stone keeps them in step.
  while (Count() < seq) {
    records_.emplace_back();
    records_.back().analysis = Take();
  }
  records_.emplace_back();
  SpaceSubStruct& rec = records_.back();
  rec.analysis = Take();
  BuildGrid();
  AnalyseOnGrid(seq, kFirstLimit, *rec.analysis);

  const JSKill& kill = bud_->kill;
  const std::vector<int16_t>& roots = bud_->string.Roots();
  // Strings merged into this stone are no longer roots and keep their old analysis, so a take-back
  // finds it unchanged. The distances read here date from before the move and so tell which
  // strings could reach the point.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    int16_t a = *it;
    if (a == seq || a >= Count() || kill.Info(a).died) continue;
    int v = GetMoveDistance(a, col, row);
    if (v >= 1 && v <= 4) rec.affected.push_back(a);
  }
}

void JSSpaceSub::WorkAfterKill(int16_t seq, int8_t col, int8_t row) {
  if (seq < 0 || seq >= Count()) return;
  SpaceSubStruct& rec = records_[static_cast<size_t>(seq)];
  for (int k = 0; k < 4; ++k) {
    int c = col + kNeighDCol[k], r = row + kNeighDRow[k];
    if (!bud_->OnBoard(c, r)) continue;
    int16_t s = bud_->pan.array[c][r];
    if (s < 0 || s == seq || bud_->string.StringNo(s) != s || bud_->kill.Info(s).died) continue;
    if (std::find(rec.affected.begin(), rec.affected.end(), s) == rec.affected.end()) rec.affected.push_back(s);
  }
}

void JSSpaceSub::WorkOther(int16_t seq) {
  if (seq < 0 || seq >= Count()) return;
  SpaceSubStruct& rec = records_[static_cast<size_t>(seq)];
  for (int16_t a : rec.affected) {
    if (a < 0 || a >= Count()) continue;
    auto fresh = Take();
    AnalyseOnGrid(a, kLaterLimit, *fresh);
    // After the swap fresh holds the old analysis, which goes into the record for Murgi.
    std::swap(fresh, records_[static_cast<size_t>(a)].analysis);
    rec.replaced.emplace_back(a, std::move(fresh));
  }
}

// Rewinds to the first entry. One cursor serves every record, so two iterations cannot be
// interleaved.
bool JSSpaceSub::MoveLastWorkStringNo(int16_t seq) {
  cursor_ = 0;
  if (seq < 0 || seq >= Count()) return false;
  return !records_[static_cast<size_t>(seq)].affected.empty();
}

int16_t JSSpaceSub::MoveNextWorkStringNo(int16_t seq) {
  if (seq < 0 || seq >= Count()) return -1;
  const auto& list = records_[static_cast<size_t>(seq)].affected;
  if (cursor_ >= list.size()) return -1;
  return list[cursor_++];
}

void JSSpaceSub::Murgi() {
  if (records_.empty()) return;
  SpaceSubStruct& rec = records_.back();
  // Put the replaced analyses back, newest first, so each string gets exactly its old one.
  for (auto it = rec.replaced.rbegin(); it != rec.replaced.rend(); ++it) {
    std::swap(it->second, records_[static_cast<size_t>(it->first)].analysis);
    Give(std::move(it->second));
  }
  rec.replaced.clear();
}

void JSSpaceSub::TakeBackDeleteStruct() {
  if (records_.empty()) return;
  SpaceSubStruct& rec = records_.back();
  Give(std::move(rec.analysis));
  for (auto& p : rec.replaced) Give(std::move(p.second));
  records_.pop_back();
}

}  // namespace JSEngine
