/*
 * Recounts from the board array and stone list what the engine keeps incrementally, and returns
 * the differences as text. CheckConsistency works in stages: board, stone list and captured flags
 * must agree first, then flood-filled groups must match the string numbering, and only then are
 * string records and placement liberties compared with values counted from those groups.
 * CompareWithReplay instead plays the same stones on a fresh engine and hands both to
 * CompareAnalysis, which compares ko and analysis data field by field.
 */
#include "Consistency.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "engine/JSBud.h"

using namespace JSEngine;

namespace enginetest {
namespace {

struct Ctx {
  const JSBud& bud;
  int size;
  // Finds the colour through the stone's sequence number on the position board. There is no range
  // check, so neighbour points must pass On first.
  int Color(int c, int r) const {
    int16_t s = bud.pan.array[c][r];
    return s < 0 ? -1 : bud.stone.Get(s).color;
  }
  bool On(int c, int r) const { return c >= 0 && r >= 0 && c < size && r < size; }
};

// Groups by flood fill over the position board: group id per point (-1 empty).
std::vector<int> Groups(const Ctx& x, std::vector<std::vector<int>>& members) {
  // id doubles as the visited marker: a point that has a group id is never started from or pushed
  // again.
  std::vector<int> id(static_cast<size_t>(x.size * x.size), -1);
  for (int c = 0; c < x.size; ++c)
    for (int r = 0; r < x.size; ++r) {
      if (x.Color(c, r) < 0 || id[static_cast<size_t>(c * x.size + r)] >= 0) continue;
      int g = static_cast<int>(members.size());
      members.emplace_back();
      std::vector<int> stack{c * x.size + r};
      id[static_cast<size_t>(stack[0])] = g;
      while (!stack.empty()) {
        int p = stack.back();
        stack.pop_back();
        members[static_cast<size_t>(g)].push_back(p);
        // Points are packed as col * size + row: on size 9, (2,3) is 21, and 21 / 9 = 2 and 21 % 9
        // = 3 unpack it.
        int pc = p / x.size, pr = p % x.size;
        for (int k = 0; k < 4; ++k) {
          int nc = pc + kNeighDCol[k], nr = pr + kNeighDRow[k];
          if (!x.On(nc, nr) || x.Color(nc, nr) != x.Color(c, r)) continue;
          int q = nc * x.size + nr;
          if (id[static_cast<size_t>(q)] < 0) {
            id[static_cast<size_t>(q)] = g;
            stack.push_back(q);
          }
        }
      }
    }
  return id;
}

}  // namespace

std::string CheckConsistency(const JSMain& engine) {
  const JSBud& bud = engine.Bud();
  Ctx x{bud, bud.size};
  std::ostringstream err;
  const int n = bud.stone.Count();
  if (bud.string.Count() != n || bud.kill.Count() != n) err << "record counts differ from stones; ";
  if (engine.GetMoveCount() != n) err << "moveCount " << engine.GetMoveCount() << " != stones " << n << "; ";

  // Move list, position board and captured flags agree.
  for (int s = 0; s < n; ++s) {
    const StoneInfo& st = bud.stone.Get(s);
    if (st.seq != s) err << "stone " << s << " has seq " << st.seq << "; ";
    bool onBoard = bud.pan.array[st.col][st.row] == s;
    // A stone is either on the board or died, so equal truth values are a contradiction: on the
    // board with a died flag, or gone without one.
    if (onBoard == (bud.kill.Info(static_cast<int16_t>(s)).died != 0))
      err << "stone " << s << " died flag " << int(bud.kill.Info(static_cast<int16_t>(s)).died) << " on board "
          << onBoard << "; ";
  }
  for (int c = 0; c < x.size; ++c)
    for (int r = 0; r < x.size; ++r) {
      int16_t s = bud.pan.array[c][r];
      if (s >= n || s < -1) err << "pan holds " << s << "; ";
      else if (s >= 0 && (bud.stone.Get(s).col != c || bud.stone.Get(s).row != r))
        err << "stone " << s << " not at its point; ";
    }
  // From here on, board entries serve as indexes into the stone and string records, so a bad entry
  // must end the check.
  if (!err.str().empty()) return err.str();

  std::vector<std::vector<int>> members;
  std::vector<int> gid = Groups(x, members);
  std::vector<int16_t> rootOfGroup(members.size(), -1);
  for (size_t g = 0; g < members.size(); ++g) {
    const auto& m = members[g];
    // The first member's number is taken as the group's root and then required of the other
    // members. Two separate groups sharing one root pass here but fail the stones comparison
    // later, since one record cannot match both sets.
    int16_t root = bud.string.StringNo(bud.pan.array[m[0] / x.size][m[0] % x.size]);
    rootOfGroup[g] = root;
    for (int p : m)
      if (bud.string.StringNo(bud.pan.array[p / x.size][p % x.size]) != root) err << "group split in numbering; ";
  }
  if (!err.str().empty()) return err.str();

  for (size_t g = 0; g < members.size(); ++g) {
    const auto& m = members[g];
    const int16_t root = rootOfGroup[g];
    const StringInfo& info = bud.string.Info(root);
    const int color = x.Color(m[0] / x.size, m[0] % x.size);
    std::ostringstream where;
    where << "string " << root << ": ";
    if (bud.string.StringNo(root) != root) err << where.str() << "root is not its own string; ";
    // Sets make the comparison independent of list order; the size test below catches repeats that
    // a set would hide, such as {3, 3, 5} against {3, 5}.
    std::set<int16_t> want, have(info.stones.begin(), info.stones.end());
    for (int p : m) want.insert(bud.pan.array[p / x.size][p % x.size]);
    if (want != have || info.stones.size() != want.size()) err << where.str() << "stones differ; ";
    if (info.stoneCount != static_cast<int>(m.size())) err << where.str() << "stoneCount " << info.stoneCount << "; ";
    if (!info.stones.empty() && info.stones[0] != root) err << where.str() << "root not first; ";

    std::vector<JSCoordArrowStruct> libs;
    std::vector<JSCoordStruct> diags;
    std::set<int16_t> enemies;
    std::vector<int> arrowAt(static_cast<size_t>(x.size * x.size), 0);
    std::vector<char> adj(static_cast<size_t>(x.size * x.size), 0);
    for (int p : m) {
      int pc = p / x.size, pr = p % x.size;
      // Each liberty collects one bit per side on which the string touches it. With stones at
      // (3,4), (4,4) and (4,3), the point (3,3) gets 8 from (3,4) above it and 4 from (4,3) to its
      // right, so its arrow is 12.
      const int dc[4] = {0, -1, 1, 0}, dr[4] = {-1, 0, 0, 1}, bit[4] = {8, 4, 2, 1};
      for (int k = 0; k < 4; ++k) {
        int nc = pc + dc[k], nr = pr + dr[k];
        if (!x.On(nc, nr)) continue;
        if (x.Color(nc, nr) < 0) {
          arrowAt[static_cast<size_t>(nc * x.size + nr)] |= bit[k];
          adj[static_cast<size_t>(nc * x.size + nr)] = 1;
        } else if (x.Color(nc, nr) != color) {
          // The flood-fill id leads to the enemy group's root; the set drops repeats and sorts the
          // roots for the ordered comparison below.
          enemies.insert(rootOfGroup[static_cast<size_t>(gid[static_cast<size_t>(nc * x.size + nr)])]);
        }
      }
    }
    // Row is the outer loop because the liberty lists are compared entry by entry, so order
    // matters as well as content.
    for (int r = 0; r < x.size; ++r)
      for (int c = 0; c < x.size; ++c)
        if (arrowAt[static_cast<size_t>(c * x.size + r)])
          libs.push_back({int8_t(c), int8_t(r), int8_t(arrowAt[static_cast<size_t>(c * x.size + r)])});
    // Packing as row * 32 + col sorts the set by row, then column: (5,2) becomes 69, unpacked as
    // 69 % 32 = 5 and 69 / 32 = 2. This needs columns below 32.
    std::set<int> diagSet;
    for (int p : m) {
      int pc = p / x.size, pr = p % x.size;
      for (int k = 0; k < 4; ++k) {
        int nc = pc + kDiagDCol[k], nr = pr + kDiagDRow[k];
        if (x.On(nc, nr) && x.Color(nc, nr) < 0 && !adj[static_cast<size_t>(nc * x.size + nr)])
          diagSet.insert(nr * 32 + nc);
      }
    }
    for (int d : diagSet) diags.push_back({int8_t(d % 32), int8_t(d / 32)});
    if (info.libertyCount != static_cast<int>(libs.size()))
      err << where.str() << "libertyCount " << info.libertyCount << " want " << libs.size() << "; ";
    bool libsSame = info.liberties.size() == libs.size();
    for (size_t i = 0; libsSame && i < libs.size(); ++i)
      libsSame = info.liberties[i].col == libs[i].col && info.liberties[i].row == libs[i].row &&
                 info.liberties[i].arrow == libs[i].arrow;
    if (!libsSame) err << where.str() << "liberty list differs; ";
    // Derived lists are asked for as the analysis asks for them.
    JSString& strings = const_cast<JSString&>(bud.string);
    const std::vector<JSCoordStruct>& diagHave = strings.GetDiagonalPoints(root);
    bool diagSame = diagHave.size() == diags.size();
    for (size_t i = 0; diagSame && i < diags.size(); ++i)
      diagSame = diagHave[i].col == diags[i].col && diagHave[i].row == diags[i].row;
    if (!diagSame) err << where.str() << "diagonal points differ; ";
    std::vector<int16_t> ev(enemies.begin(), enemies.end());
    if (ev != strings.GetEnemyStrings(root)) err << where.str() << "enemy strings differ; ";
  }

  // Roots: every s numbered to itself, ascending.
  std::vector<int16_t> roots;
  for (int s = 0; s < n; ++s)
    if (bud.string.StringNo(static_cast<int16_t>(s)) == s) roots.push_back(static_cast<int16_t>(s));
  if (roots != bud.string.Roots()) err << "roots differ; ";

  // Placement-liberty values, from the groups found here: each group's liberties once.
  std::vector<std::vector<int>> groupLibs(members.size());
  {
    // seen holds the last group that counted a point, so it needs no clearing: a liberty shared by
    // two groups is stored for both, while one touched by two stones of the same group is stored
    // once.
    std::vector<int> seen(static_cast<size_t>(x.size * x.size), -1);
    for (size_t g = 0; g < members.size(); ++g)
      for (int p : members[g]) {
        int pc = p / x.size, pr = p % x.size;
        for (int j = 0; j < 4; ++j) {
          int lc = pc + kNeighDCol[j], lr = pr + kNeighDRow[j];
          if (!x.On(lc, lr) || x.Color(lc, lr) >= 0) continue;
          int q = lc * x.size + lr;
          if (seen[static_cast<size_t>(q)] != static_cast<int>(g)) {
            seen[static_cast<size_t>(q)] = static_cast<int>(g);
            groupLibs[g].push_back(q);
          }
        }
      }
  }
  // A point counts as marked only while it carries the current markNow, so raising that number
  // clears the whole board for the next point and colour.
  std::vector<int> mark(static_cast<size_t>(x.size * x.size), -1);
  int markNow = 0;
  for (int c = 0; c < x.size; ++c)
    for (int r = 0; r < x.size; ++r)
      for (int color = 0; color < 2; ++color) {
        int want = 0;
        if (x.Color(c, r) < 0) {
          ++markNow;
          // The played point is marked first because it is a liberty of any own group beside it,
          // and stops being one once the stone is there.
          mark[static_cast<size_t>(c * x.size + r)] = markNow;
          for (int k = 0; k < 4; ++k) {
            int nc = c + kNeighDCol[k], nr = r + kNeighDRow[k];
            if (!x.On(nc, nr)) continue;
            int q = nc * x.size + nr;
            int nColor = x.Color(nc, nr);
            if (nColor < 0) {
              if (mark[static_cast<size_t>(q)] != markNow) {
                mark[static_cast<size_t>(q)] = markNow;
                ++want;
              }
              continue;
            }
            const auto& libs = groupLibs[static_cast<size_t>(gid[static_cast<size_t>(q)])];
            if (nColor != color) {
              // The group touches the played point, so its single liberty must be that point: the
              // move captures it and this neighbour becomes empty. Captured points further away
              // are not counted.
              if (libs.size() == 1) ++want;
            } else {
              // Liberties of own neighbours are merged without repeats. With a lone black stone at
              // (1,0), black at (0,0) gets (0,1) from the empty side plus (2,0) and (1,1) from the
              // stone, so 3; white there gets 1.
              for (int l : libs)
                if (mark[static_cast<size_t>(l)] != markNow) {
                  mark[static_cast<size_t>(l)] = markNow;
                  ++want;
                }
            }
          }
        }
        int have = bud.spaceCount.Get(c, r, color);
        if (have != want)
          err << "placement liberties (" << c << "," << r << ") colour " << color << " = " << have << " want " << want
              << "; ";
      }
  return err.str();
}

// Both engines must have the same board size, since it is read from the first alone.
std::string CompareAnalysis(const JSMain& ma, const JSMain& mb) {
  const JSBud& a = ma.Bud();
  const JSBud& b = mb.Bud();
  std::ostringstream err;
  const int size = a.size;
  // A negative koSeq means there is no ko, so the ko point and colour are compared only when it is
  // 0 or more.
  if (a.kill.koSeq != b.kill.koSeq || (a.kill.koSeq >= 0 && (a.kill.koCol != b.kill.koCol || a.kill.koRow != b.kill.koRow ||
                                                         a.kill.koColor != b.kill.koColor)))
    err << "ko record differs; ";
  if (a.extraFlag != b.extraFlag) return err.str() + "analysis switch differs; ";
  if (!a.extraFlag) return err.str();
  for (int color = 0; color < 2; ++color)
    for (int c = 0; c < size; ++c)
      for (int r = 0; r < size; ++r) {
        if (a.chasu.GetLimb(color, c, r) != b.chasu.GetLimb(color, c, r))
          err << "progress (" << c << "," << r << ") colour " << color << "; ";
        if (a.safety.GetSafety(c, r, color) != b.safety.GetSafety(c, r, color) ||
            a.safety.GetCross(c, r, color) != b.safety.GetCross(c, r, color) ||
            a.safety.GetGrip(c, r, color) != b.safety.GetGrip(c, r, color) ||
            a.safety.GetCome(c, r, color) != b.safety.GetCome(c, r, color))
          err << "safety (" << c << "," << r << ") colour " << color << "; ";
      }
  // The loop below indexes both record lists with one count, so unequal counts end the comparison.
  if (a.spaceSub.Count() != b.spaceSub.Count()) return err.str() + "sub-area record counts differ; ";
  auto samePoints = [](const std::vector<JSCoordStruct>& x, const std::vector<JSCoordStruct>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i].col != y[i].col || x[i].row != y[i].row) return false;
    return true;
  };
  for (int s = 0; s < a.spaceSub.Count(); ++s) {
    const SpaceSubStruct& ra = a.spaceSub.Record(static_cast<int16_t>(s));
    const SpaceSubStruct& rb = b.spaceSub.Record(static_cast<int16_t>(s));
    if (ra.affected != rb.affected) err << "sub-area " << s << " affected strings; ";
    const SpaceSubAnalysis& x = *ra.analysis;
    const SpaceSubAnalysis& y = *rb.analysis;
    bool same = x.limit == y.limit && x.moveDistance == y.moveDistance && x.freeSpace == y.freeSpace &&
                x.distance == y.distance && x.distanceLevel == y.distanceLevel && x.straight == y.straight &&
                x.levels.size() == y.levels.size();
    for (size_t i = 0; same && i < x.levels.size(); ++i) same = samePoints(x.levels[i], y.levels[i]);
    for (int i = 0; same && i < 5; ++i) same = samePoints(x.freeLists[i], y.freeLists[i]);
    if (!same) err << "sub-area " << s << " analysis; ";
  }
  return err.str();
}

std::string CompareWithReplay(const JSMain& engine) {
  const JSBud& bud = engine.Bud();
  JSMain replay;
  replay.Init(bud.size);
  replay.SetExtraFlag(bud.extraFlag);
  replay.NewGame(0);
  // The stone list still holds captured stones, so replaying it in order repeats the captures and
  // ko on the way. Each colour comes from its record, not from the turn.
  for (int s = 0; s < bud.stone.Count(); ++s) {
    const StoneInfo& st = bud.stone.Get(s);
    if (replay.PutStoneColor(st.col, st.row, st.color) != 1) return "replay refused a stone";
  }
  return CompareAnalysis(engine, replay);
}

}  // namespace enginetest
