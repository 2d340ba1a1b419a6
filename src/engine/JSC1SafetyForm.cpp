/*
 * Scores board points for each colour as possible eyes and keeps one undo record per placed stone.
 * Evaluate derives the four values from the bundle's board, string and placement-liberty data,
 * which must already reflect the move; MakeSafetyForm logs the old values and stores the new ones.
 * A move runs WorkOne, WorkAfterKill and WorkOther in that order, the first opening the record and
 * the last closing it. A take-back runs Murgi, then TakeBackDeleteStruct.
 */
#include "engine/JSC1SafetyForm.h"

#include <algorithm>

#include "engine/JSBud.h"
#include "engine/JSLiveCount.h"

namespace JSEngine {

// Level 3 gives 8. Negative levels give 0, so callers can pass a poor shape's sum without clamping
// it.
int8_t GetShiftValue(int level) {
  return (level >= 0 && level < 8) ? static_cast<int8_t>(1 << level) : static_cast<int8_t>(0);
}

namespace {

// Zero good diagonals must give 0, not bit 0, so counts 1 to 4 become 2, 4, 8 and 16.
int8_t CrossOf(int g) { return g > 0 ? GetShiftValue(g) : static_cast<int8_t>(0); }

// The counters of one evaluation.
struct Counts {
  // N counts own or opponent-proof neighbours, F opponent neighbours, D diagonals on the board, G
  // good diagonals and L those credited through the string on the point. A and B split opponent
  // diagonals by whether their string touches the point; E counts those of another string with two
  // or more liberties.
  int N = 0, F = 0, D = 0, G = 0, L = 0, A = 0, B = 0, E = 0;
};

// With G 2, F 1 and the rest 0, the level is 2 - 1 + 4 = 5, giving 32. Two strong opponent
// diagonals void the grip.
int GripOf(const Counts& k, bool corner) {
  int b = k.G + k.L - k.E;
  if (corner && k.G > 0) b += 1;
  if (k.E > 1) return 0;
  return GetShiftValue(std::min(b, 2) - k.F + 4);
}

}  // namespace

JSC1SafetyForm::~JSC1SafetyForm() { Clear(); }

void JSC1SafetyForm::SetSize(int size) {
  Clear();
  size_ = size;
  SetLimbSize(size);
  const size_t n = static_cast<size_t>(size * size);
  for (int c = 0; c < 2; ++c) {
    cross_[c].assign(n, 0);
    grip_[c].assign(n, 0);
    come_[c].assign(n, 0);
    logged_[c].assign(n, 0);
  }
  loggedNow_ = 0;
  inWork_.assign(n, 0);
  inWorkNow_ = 0;
}

void JSC1SafetyForm::Clear() {
  ResetLimb(0);
  for (int c = 0; c < 2; ++c) {
    std::fill(cross_[c].begin(), cross_[c].end(), 0);
    std::fill(grip_[c].begin(), grip_[c].end(), 0);
    std::fill(come_[c].begin(), come_[c].end(), 0);
  }
  // Each pair of lists counts once, so only the black side is subtracted, and this must happen
  // before the lists are cleared.
  live::safetyLists.Add(-static_cast<int>(changes_[0].size()));
  changes_[0].clear();
  changes_[1].clear();
  tracking_ = false;
}

void JSC1SafetyForm::Evaluate(int col, int row, int color, int8_t& safety, int8_t& cross, int8_t& grip,
                              int8_t& come) const {
  const JSBud& bud = *bud_;
  const int opp = GetReverseColor(static_cast<int8_t>(color));
  const int16_t pSeq = bud.pan.array[col][row];
  const int8_t pColor = pSeq < 0 ? JS_NO_COLOR : bud.stone.Get(pSeq).color;
  const int16_t pString = pSeq < 0 ? static_cast<int16_t>(-1) : bud.string.StringNo(pSeq);
  const StringInfo* pInfo = pSeq < 0 ? nullptr : &bud.string.Info(pString);
  const bool pStone = pSeq >= 0;

  Counts k;
  for (int i = 0; i < 4; ++i) {
    int c = col + kNeighDCol[i], r = row + kNeighDRow[i];
    if (!bud.OnBoard(c, r)) continue;
    int8_t nc = bud.ColorAt(c, r);
    // An empty neighbour counts as held when the opponent has 0 placement liberties there.
    if (nc == color || (nc < 0 && bud.spaceCount.Get(c, r, opp) == 0)) ++k.N;
    if (nc == opp) ++k.F;
  }
  for (int i = 0; i < 4; ++i) {
    int c = col + kDiagDCol[i], r = row + kDiagDRow[i];
    if (!bud.OnBoard(c, r)) continue;
    ++k.D;
    int16_t xSeq = bud.pan.array[c][r];
    if (xSeq < 0) {
      // The two points looked at lie between the centre and this diagonal. The more of them the
      // colour holds, the stricter the limit: with both held, an opponent liberty count of 1 still
      // makes the diagonal good, but 2 does not.
      int own = (bud.ColorAt(col, r) == color ? 1 : 0) + (bud.ColorAt(c, row) == color ? 1 : 0);
      int limit = own == 2 ? 1 : (own == 1 ? 2 : 3);
      if (bud.spaceCount.Get(c, r, opp) <= limit) {
        ++k.G;
      } else if (pStone && bud.string.GetStringSpaceIndex(pString, c, r) >= 0) {
        ++k.L;
      }
      continue;
    }
    const int16_t xString = bud.string.StringNo(xSeq);
    const StringInfo& xInfo = bud.string.Info(xString);
    if (bud.stone.Get(xSeq).color == color) {
      if (!pStone) {
        // An own diagonal string in atari is no support for an empty point. On an occupied point
        // it still counts if the string sitting there is in atari too.
        if (xInfo.libertyCount > 1) ++k.G;
      } else if (!(xInfo.libertyCount <= 1 && pInfo->libertyCount > 1)) {
        ++k.G;
      }
      continue;
    }
    bool touches = pStone ? xString == pString : bud.string.GetStringSpaceIndex(xString, col, row) >= 0;
    if (touches) ++k.A;
    else ++k.B;
    if (xInfo.libertyCount >= 2) {
      if (!pStone || xString != pString) ++k.E;
      else ++k.L;
    }
  }
  const bool corner = k.D == 1;
  const bool edge = k.D == 2;

  // A point under an own stone, or under four or more opponent stones, keeps only its cross value.
  if (pStone && (pColor == color || pInfo->stoneCount >= 4)) {
    safety = grip = come = 0;
    cross = CrossOf(k.G);
    return;
  }

  if (pStone && pInfo->stoneCount >= 2) {
    // Other-stone rule: a small opponent string sitting on the point.
    const int F = k.F;
    bool valid = k.E <= 1;
    int level = 0;
    if (valid) {
      int g = pInfo->libertyCount + F;
      // In the middle, a string with 2 liberties and F 1 gives g 3, level 3 and safety 8; on the
      // edge the level drops to 2 and safety to 4.
      level = edge ? (F < 2 ? 5 - g : 6 - g) : 6 - g;
    }
    cross = CrossOf(k.G);
    // Taken before the corner credit below, because GripOf adds its own corner bonus and would
    // count the corner twice.
    grip = static_cast<int8_t>(GripOf(k, corner));
    if (corner) {
      k.N += 2;
      k.G += 1;
    } else if (edge) {
      k.N += 1;
    }
    if (k.G > 2 && k.E == 0) k.G = 2;
    come = GetShiftValue(k.N - k.B + std::min(k.G + k.A, 2));
    safety = valid ? GetShiftValue(level) : static_cast<int8_t>(0);
    return;
  }

  // Space rule: an empty point or a single opponent stone.
  k.F = 0;
  cross = CrossOf(k.G);
  grip = 0;
  if (pStone) grip = static_cast<int8_t>(GripOf(k, corner));
  // Corners have two neighbours and edges three, so the credit lifts a full N to 4 everywhere and
  // one scale serves the whole board.
  if (corner) {
    k.N += 2;
    k.G += 1;
  } else if (edge) {
    k.N += 1;
  }
  // The cap is skipped when E is set, so in the middle three good diagonals offset one bad one: 4
  // + 3 - 1 = 6, the same 64 as a perfect shape.
  if (k.G > 2 && k.E == 0) k.G = 2;
  int level = k.N + k.G - k.E;
  // One strong opponent diagonal is tolerated in the middle, none on an edge or in a corner.
  bool valid = !((k.D == 4 && k.E > 1) || (k.D < 4 && k.E > 0));
  safety = valid ? GetShiftValue(level) : static_cast<int8_t>(0);
  if (!pStone) grip = safety;
  come = GetShiftValue(k.N - k.B + std::min(k.G + k.A, 2));
}

void JSC1SafetyForm::MakeSafetyForm(int col, int row, int color) {
  int8_t s, cr, g, co;
  Evaluate(col, row, color, s, cr, g, co);
  const size_t i = static_cast<size_t>(Idx(col, row));
  if (tracking_ && !changes_[color].empty()) {
    const int8_t old[4] = {limb_[color][col][row], cross_[color][i], grip_[color][i], come_[color][i]};
    // A point can be evaluated several times for one stone. Only its first change is logged, so
    // the record holds the values from before the move.
    if ((old[0] != s || old[1] != cr || old[2] != g || old[3] != co) && logged_[color][i] != loggedNow_) {
      logged_[color][i] = loggedNow_;
      changes_[color].back().points.push_back(
          {static_cast<int8_t>(col), static_cast<int8_t>(row), old[0], old[1], old[2], old[3]});
    }
  }
  limb_[color][col][row] = s;
  cross_[color][i] = cr;
  grip_[color][i] = g;
  come_[color][i] = co;
}

void JSC1SafetyForm::WorkAll() {
  for (int color = 0; color < 2; ++color)
    for (int c = 0; c < size_; ++c)
      for (int r = 0; r < size_; ++r) MakeSafetyForm(c, r, color);
}

void JSC1SafetyForm::WorkOne(int16_t seq, int col, int row) {
  // A pair of change lists per placed stone keeps them in step with the stones.
  while (static_cast<int>(changes_[0].size()) <= seq) {
    changes_[0].emplace_back();
    changes_[1].emplace_back();
    live::safetyLists.Up();
  }
  tracking_ = true;
  // Raising the stamp unmarks all points without a fill. On wrap to 0 old stamps could match
  // again, so they are cleared and 0 stays reserved for unmarked.
  if (++loggedNow_ == 0) {
    std::fill(logged_[0].begin(), logged_[0].end(), 0);
    std::fill(logged_[1].begin(), logged_[1].end(), 0);
    loggedNow_ = 1;
  }
  MakeSafetyForm(col, row, JS_BLACK);
  MakeSafetyForm(col, row, JS_WHITE);
}

void JSC1SafetyForm::WorkAfterKill() {
  const JSKill& kill = bud_->kill;
  for (int color = 0; color < 2; ++color)
    for (int i = 0; i < kill.KillCount(); ++i) MakeSafetyForm(kill.KillGetCol(i), kill.KillGetRow(i), color);
}

// Skips points off the board and points already stamped for this work set, so overlapping strings
// add a point once.
void JSC1SafetyForm::AddWork(int col, int row) {
  if (!bud_->OnBoard(col, row)) return;
  uint32_t& m = inWork_[static_cast<size_t>(Idx(col, row))];
  if (m == inWorkNow_) return;
  m = inWorkNow_;
  work_.push_back({static_cast<int8_t>(col), static_cast<int8_t>(row)});
}

// Collects the knight's-move points, the empty points around the stone, and the stones, liberties
// and diagonal points of each adjacent or spaceSub-listed string.
void JSC1SafetyForm::WorkOther(int16_t seq, int col, int row) {
  static constexpr int8_t kKnightDCol[8] = {2, -2, 2, -2, 1, -1, 1, -1};
  static constexpr int8_t kKnightDRow[8] = {1, 1, -1, -1, 2, 2, -2, -2};
  static constexpr int8_t kRingDCol[8] = {1, -1, 0, 0, 1, -1, 1, -1};
  static constexpr int8_t kRingDRow[8] = {0, 0, 1, -1, 1, 1, -1, -1};
  work_.clear();
  if (++inWorkNow_ == 0) {
    std::fill(inWork_.begin(), inWork_.end(), 0);
    inWorkNow_ = 1;
  }
  for (int i = 0; i < 8; ++i) AddWork(col + kKnightDCol[i], row + kKnightDRow[i]);
  std::vector<int16_t> strings;
  for (int i = 0; i < 8; ++i) {
    int c = col + kRingDCol[i], r = row + kRingDRow[i];
    if (bud_->OnBoard(c, r) && bud_->pan.array[c][r] < 0) AddWork(c, r);
  }
  for (int i = 0; i < 8; ++i) {
    int c = col + kRingDCol[i], r = row + kRingDRow[i];
    if (!bud_->OnBoard(c, r) || bud_->pan.array[c][r] < 0) continue;
    int16_t s = bud_->StringAt(c, r);
    if (std::find(strings.begin(), strings.end(), s) == strings.end()) strings.push_back(s);
  }
  if (bud_->spaceSub.MoveLastWorkStringNo(seq)) {
    // A negative string number ends the walk.
    for (int16_t s = bud_->spaceSub.MoveNextWorkStringNo(seq); s >= 0; s = bud_->spaceSub.MoveNextWorkStringNo(seq))
      if (std::find(strings.begin(), strings.end(), s) == strings.end()) strings.push_back(s);
  }
  for (int16_t s : strings) {
    const std::vector<JSCoordStruct>& diagonals = bud_->string.GetDiagonalPoints(s);
    const StringInfo& info = bud_->string.Info(s);
    for (int16_t t : info.stones) {
      const StoneInfo& st = bud_->stone.Get(t);
      AddWork(st.col, st.row);
    }
    for (const JSCoordArrowStruct& p : info.liberties) AddWork(p.col, p.row);
    for (const JSCoordStruct& p : diagonals) AddWork(p.col, p.row);
  }
  // Evaluate reads none of the four boards, so the order of the points does not affect the
  // results.
  for (int color = 0; color < 2; ++color)
    for (const JSCoordStruct& p : work_) MakeSafetyForm(p.col, p.row, color);
  tracking_ = false;
}

// Writes the logged values back without evaluating anything. The record stays in place, so
// TakeBackDeleteStruct must follow or the next take-back would replay it.
void JSC1SafetyForm::Murgi() {
  if (changes_[0].empty()) return;
  for (int color = 0; color < 2; ++color) {
    auto& pts = changes_[color].back().points;
    for (auto it = pts.rbegin(); it != pts.rend(); ++it) {
      const size_t i = static_cast<size_t>(Idx(it->col, it->row));
      limb_[color][it->col][it->row] = it->safety;
      cross_[color][i] = it->cross;
      grip_[color][i] = it->grip;
      come_[color][i] = it->come;
    }
  }
}

void JSC1SafetyForm::TakeBackDeleteStruct() {
  // Both colours' lists grow and shrink together, so testing one covers the other.
  if (changes_[0].empty()) return;
  changes_[0].pop_back();
  changes_[1].pop_back();
  live::safetyLists.Down();
}

}  // namespace JSEngine
