/*
 * Recomputes the sub-area analysis of each living string by plain recursion and compares it field
 * by field with what the engine's Analyse returns. Reference::Run floods move distances from the
 * string's root, sorts points into levels, floods free space from the liberties, and then measures
 * distances to the string's stones. The later stages read the earlier ones' results, so their
 * order matters. CompareSubAreaWithReference does this for two limits per string and gathers the
 * differences as text.
 */
#include "SubAreaReference.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "engine/JSBud.h"

using namespace JSEngine;

namespace enginetest {
namespace {

int8_t Level(int dc, int dr) {
  // Makes the table symmetric and keeps dr within it: (1,3) becomes (3,1) and gives 7.
  if (dc < dr) std::swap(dc, dr);
  static const int table[5][5] = {
      {10, 10, 10, 10, 10}, {1, 2, 10, 10, 10}, {3, 4, 6, 10, 10}, {5, 7, 10, 10, 10}, {8, 10, 10, 10, 10}};
  if (dc > 4) return 10;
  return static_cast<int8_t>(table[dc][dr]);
}

struct Reference {
  const JSBud& bud;
  int size;
  int8_t color;
  int8_t limit;
  SpaceSubAnalysis a;

  // Distance after moving from the source to the target point. It never falls below d, which Flood
  // relies on. Entering an enemy string costs its liberties, plus one from an own stone: at d 2
  // with three liberties, 5 from an empty point and 6 from an own stone. Leaving it for an empty
  // point is free.
  int8_t Step(int sc, int sr, int8_t d, int tc, int tr) const {
    int8_t t = bud.ColorAt(tc, tr), s = bud.ColorAt(sc, sr);
    if (t == color) return d;
    if (t >= 0) {
      if (s == t) return static_cast<int8_t>(d + 1);
      int v = d + bud.string.Info(bud.StringAt(tc, tr)).libertyCount + (s >= 0 ? 1 : 0);
      // Capped so that the sum fits int8_t.
      return static_cast<int8_t>(v > 100 ? 100 : v);
    }
    if (s >= 0 && s != color) return d;
    return static_cast<int8_t>(d + 1);
  }
  void Flood(int c0, int r0, int8_t d, int came) {
    static const int dc[4] = {0, -1, 1, 0}, dr[4] = {-1, 0, 0, 1}, back[4] = {3, 2, 1, 0};
    for (int k = 0; k < 4; ++k) {
      // Going straight back cannot improve the point just left, since steps never lower the
      // distance; -1 marks the start, where all four directions are open.
      if (came >= 0 && k == back[came]) continue;
      int c = c0 + dc[k], r = r0 + dr[k];
      if (!bud.OnBoard(c, r)) continue;
      int8_t v = Step(c0, r0, d, c, r);
      if (v > limit) continue;
      int8_t& cell = a.moveDistance[static_cast<size_t>(c * size + r)];
      // Recursing only on a strict improvement ends the flood, even across own stones that cost
      // nothing.
      if (v < cell) {
        cell = v;
        Flood(c, r, v, k);
      }
    }
  }
  void Free(int c0, int r0, int8_t d) {
    static const int dc[4] = {0, -1, 1, 0}, dr[4] = {-1, 0, 0, 1};
    for (int k = 0; k < 4; ++k) {
      int c = c0 + dc[k], r = r0 + dr[k];
      if (!bud.OnBoard(c, r) || bud.pan.array[c][r] >= 0) continue;
      int8_t& cell = a.freeSpace[static_cast<size_t>(c * size + r)];
      // Spreads over empty points only, up to 4; the initial 5 stays on all others.
      if (d + 1 <= 4 && d + 1 < cell) {
        cell = static_cast<int8_t>(d + 1);
        Free(c, r, cell);
      }
    }
  }
  void Run(int16_t s, int8_t lim) {
    const StoneInfo& root = bud.stone.Get(s);
    color = root.color;
    limit = lim;
    const size_t n = static_cast<size_t>(size * size);
    a.limit = lim;
    // One above the limit means not reached; such points enter no level below.
    a.moveDistance.assign(n, static_cast<int8_t>(lim + 1));
    a.moveDistance[static_cast<size_t>(root.col * size + root.row)] = 0;
    Flood(root.col, root.row, 0, -1);
    a.levels.assign(static_cast<size_t>(lim + 1), {});
    // Column by column, then by row; Same compares lists in order, so this order is part of the
    // expected result.
    for (int c = 0; c < size; ++c)
      for (int r = 0; r < size; ++r) {
        int8_t v = a.moveDistance[static_cast<size_t>(c * size + r)];
        if (v <= lim) a.levels[static_cast<size_t>(v)].push_back({int8_t(c), int8_t(r)});
      }
    a.freeSpace.assign(n, 5);
    const StringInfo& info = bud.string.Info(s);
    for (const auto& l : info.liberties) a.freeSpace[static_cast<size_t>(l.col * size + l.row)] = 1;
    for (const auto& l : info.liberties) Free(l.col, l.row, 1);
    for (auto& l : a.freeLists) l.clear();
    for (int c = 0; c < size; ++c)
      for (int r = 0; r < size; ++r)
        a.freeLists[a.freeSpace[static_cast<size_t>(c * size + r)] - 1].push_back({int8_t(c), int8_t(r)});
    a.distance.assign(n, 0);
    a.distanceLevel.assign(n, 0);
    a.straight.assign(n, 0);
    for (int lv = 1; lv <= std::min<int>(4, lim); ++lv)
      for (const auto& p : a.levels[static_cast<size_t>(lv)]) {
        int best = 10, bestLevel = 10;
        // Level 0 holds just the string's own stones, as entering another point costs at least 1.
        for (const auto& z : a.levels[0]) {
          int dc = std::abs(p.col - z.col), dr = std::abs(p.row - z.row);
          best = std::min(best, dc + dr);
          bestLevel = std::min<int>(bestLevel, Level(dc, dr));
        }
        size_t i = static_cast<size_t>(p.col * size + p.row);
        a.distance[i] = static_cast<int8_t>(best);
        a.distanceLevel[i] = static_cast<int8_t>(bestLevel);
        // Kept only when the move distance equals the grid distance. In a row of own stone, gap,
        // own stone, the far stone is 2 away but costs 1, so it gets 0.
        a.straight[i] = best == a.moveDistance[i] ? static_cast<int8_t>(best) : static_cast<int8_t>(0);
      }
  }
};

bool Same(const std::vector<JSCoordStruct>& x, const std::vector<JSCoordStruct>& y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i].col != y[i].col || x[i].row != y[i].row) return false;
  return true;
}

}  // namespace

std::string CompareSubAreaWithReference(JSMain& engine) {
  JSBud& bud = engine.Bud();
  std::ostringstream err;
  for (int16_t s : bud.string.Roots()) {
    if (bud.kill.Info(s).died) continue;
    for (int8_t lim : {int8_t(8), int8_t(4)}) {
      Reference ref{bud, bud.size, 0, 0, {}};
      ref.Run(s, lim);
      SpaceSubAnalysis got;
      bud.spaceSub.Analyse(s, lim, got);
      const SpaceSubAnalysis& w = ref.a;
      bool same = got.limit == w.limit && got.moveDistance == w.moveDistance && got.freeSpace == w.freeSpace &&
                  got.distance == w.distance && got.distanceLevel == w.distanceLevel && got.straight == w.straight &&
                  got.levels.size() == w.levels.size();
      // same already covers equal level counts, so indexing got.levels stays in range.
      for (size_t i = 0; same && i < w.levels.size(); ++i) same = Same(got.levels[i], w.levels[i]);
      for (int i = 0; same && i < 5; ++i) same = Same(got.freeLists[i], w.freeLists[i]);
      if (!same) err << "sub-area analysis of string " << s << " limit " << int(lim) << " differs; ";
    }
  }
  return err.str();
}

}  // namespace enginetest
