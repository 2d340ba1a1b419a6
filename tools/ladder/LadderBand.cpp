/*
 * Measures how well a graded test places a student, by comparing short tests with the level from
 * all the student's boards pooled. Board records are grouped into complete tests, each test is
 * graded into a level, an estimate and a band, and the graded tests are reduced to summary
 * figures. Tests marked as fitting tune the band scale and the Elo line, while the held-out ones
 * supply the main figures. The scale must therefore be settled before the final grading.
 */
#include "LadderBand.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "strength/GameScoring.h"

namespace ladder {
namespace {

// Takes its own copy because it sorts. An even count averages the two middle values, so {4, 1, 3,
// 2} gives 2.5; an empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One test as the grading sees it.
struct Graded {
  int rank = 0, test = 0, boards = 0;
  // Fitting tests choose the scale and the Elo line; the others are held out to judge them.
  bool fitting = false;
  int16_t level = 0;
  grading::LevelBand band;
  grading::StrengthEstimate estimate;
};

struct TestBoards {
  int rank = 0, test = 0;
  // Points into the caller's board vector, which must outlive this and stay unresized.
  std::vector<const BoardRecord*> boards;
};

// Every complete test of k boards (consecutive board numbers), ordered.
std::vector<TestBoards> Tests(const std::vector<BoardRecord>& boards, int k) {
  std::map<std::pair<int, int>, TestBoards> by;
  std::map<std::pair<int, int>, bool> broken;
  for (const auto& b : boards) {
    const std::pair<int, int> key{b.rank, TestOf(b.board, k)};
    auto& t = by[key];
    t.rank = b.rank;
    t.test = key.second;
    if (!b.ok) broken[key] = true;
    t.boards.push_back(&b);
  }
  std::vector<TestBoards> out;
  for (auto& [key, t] : by) {
    // One failed board discards the whole test, as does a count other than k, such as a run that
    // stopped early.
    if (broken[key] || static_cast<int>(t.boards.size()) != k) continue;
    // Board order matters because adaptive grading uses only the first few boards.
    std::sort(t.boards.begin(), t.boards.end(), [](auto* a, auto* b) { return a->board < b->board; });
    out.push_back(t);
  }
  return out;
}

grading::BoardSums Sums(const BoardRecord& b, size_t c) { return {b.studentSums[c], b.computerSums[c], b.studentMoves}; }

// Grades the first `use` boards, so `use` must not exceed the list size. The scale affects only
// the band, not the level.
Graded Grade(const std::vector<const BoardRecord*>& boards, int use, const grading::StepTable& table, const BandOptions& o,
             double scale) {
  Graded g;
  std::vector<grading::BoardSums> sums;
  std::vector<int16_t> levels;
  std::vector<std::vector<int32_t>> worths;
  int64_t computer = 0;
  for (int i = 0; i < use; ++i) {
    const BoardRecord& b = *boards[static_cast<size_t>(i)];
    sums.push_back(Sums(b, o.candidate));
    levels.push_back(grading::BoardLevel(table, sums.back()));
    worths.push_back(MoveWorths(b, o.bound));
    computer += b.computerSums[o.candidate];
  }
  g.boards = use;
  g.level = o.median ? grading::MedianLevel(levels) : grading::GradeTest(table, sums, 0).level;
  g.estimate = grading::EstimateFromMoves(worths, computer);
  // The band is centred on the graded strength (the stored sums), as on the end screen.
  g.estimate.strength = grading::PooledStrength(sums);
  // Has to follow the strength replacement above, since the band is built from the whole estimate.
  g.band = grading::BandOfEstimate(table, g.estimate, o.confidence, scale);
  return g;
}

std::vector<Graded> GradeAll(const std::vector<TestBoards>& tests, const grading::StepTable& table, const BandOptions& o,
                             double scale) {
  std::vector<Graded> out;
  for (const auto& t : tests) {
    int use = o.testBoards;
    // With adaptive testing, a short first stage is graded and its result kept if narrow enough;
    // otherwise the test is graded again on all its boards.
    if (o.adaptiveFirst > 0 && o.adaptiveFirst < o.testBoards) {
      const Graded first = Grade(t.boards, o.adaptiveFirst, table, o, scale);
      int rows = first.band.Rows();
      if (o.bySpread) {
        int16_t lo = INT16_MAX, hi = INT16_MIN;
        for (int i = 0; i < o.adaptiveFirst; ++i) {
          const int16_t l = grading::BoardLevel(table, Sums(*t.boards[static_cast<size_t>(i)], o.candidate));
          lo = std::min(lo, l), hi = std::max(hi, l);
        }
        // Counts levels inclusively: board levels from 3 to 5 make 3 rows, and equal levels make
        // 1.
        rows = hi - lo + 1;
      }
      if (rows <= o.adaptiveRows) use = o.adaptiveFirst;
    }
    Graded g = Grade(t.boards, use, table, o, scale);
    g.rank = t.rank;
    g.test = t.test;
    g.fitting = Fitting(t.test);
    out.push_back(g);
  }
  return out;
}

}  // namespace

std::vector<int32_t> MoveWorths(const BoardRecord& board, int bound) {
  std::vector<int32_t> out;
  for (const auto& m : board.detail) {
    if (m.pass) {
      out.push_back(m.worth);
      continue;
    }
    // The clip comes before the stage weight, so the bound applies to the raw worth. A bound of 0
    // or less turns it off, and passes above skip both clip and weight.
    const int w = bound > 0 ? std::clamp(m.worth, -bound, bound) : m.worth;
    out.push_back(w * strength::StageWeight(m.seq));
  }
  return out;
}

BandFigures MeasureBand(const std::vector<BoardRecord>& boards, const grading::StepTable& table,
                        const std::vector<double>& elo, const BandOptions& o) {
  BandFigures f;
  const auto tests = Tests(boards, o.testBoards);
  // Each student's long-run level: all of its boards pooled.
  std::map<int, std::vector<grading::BoardSums>> all;
  std::map<int, std::string> names;
  for (const auto& b : boards) {
    if (!b.ok) continue;
    // Pools every ok board, including those whose test was dropped as incomplete.
    all[b.rank].push_back(Sums(b, o.candidate));
    names[b.rank] = b.student;
  }
  std::map<int, int16_t> longRun;
  for (const auto& [rank, sums] : all) longRun[rank] = grading::GradeTest(table, sums, 0).level;
  const auto coverage = [&](const std::vector<Graded>& graded, bool fitting) {
    std::vector<std::pair<grading::LevelBand, int16_t>> v;
    for (const auto& g : graded) {
      if (g.fitting == fitting) v.push_back({g.band, longRun[g.rank]});
    }
    return grading::Coverage(v);
  };
  double scale = o.scale;
  // Without a given scale, take the smallest step whose bands cover the long-run level often
  // enough on the fitting tests. If none does, 5 stays. The slack in the loop limit absorbs
  // rounding from repeated adding.
  if (scale <= 0) {
    scale = 5;
    for (double s = 0.1; s <= 5.0001; s += 0.05) {
      if (coverage(GradeAll(tests, table, o, s), true) >= o.confidence) {
        scale = s;
        break;
      }
    }
  }
  f.scale = scale;
  const auto graded = GradeAll(tests, table, o, scale);
  f.coverage = coverage(graded, false);
  f.fittingCoverage = coverage(graded, true);
  std::vector<double> x, y, xr, yr, rows, errors;
  std::map<int, std::vector<int16_t>> byRank;
  int boardsUsed = 0, weakest = 0, weakestOn = 0;
  const int16_t weakestLevel = grading::WeakestLevel(table);
  // Elo of a level: a line through the fitting tests' (level, student Elo).
  double a = 0, b = 0;
  const bool withElo = !elo.empty();
  if (withElo) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& g : graded) {
      if (!g.fitting || static_cast<size_t>(g.rank) >= elo.size()) continue;
      const double e = elo[static_cast<size_t>(g.rank)];
      n += 1, sx += g.level, sy += e, sxx += g.level * g.level, sxy += g.level * e;
    }
    // Least squares. Points (1, 100) and (3, 200) give d = 2*10 - 4*4 = 4, b = (2*700 - 4*300)/4 =
    // 50 and a = (300 - 50*4)/2 = 50. When d is 0, as with a single level, the line is flat at the
    // mean Elo.
    const double d = n * sxx - sx * sx;
    b = d != 0 ? (n * sxy - sx * sy) / d : 0;
    a = n > 0 ? (sy - b * sx) / n : 0;
  }
  double absError = 0;
  for (const auto& g : graded) {
    if (g.fitting) continue;
    ++f.heldTests;
    boardsUsed += g.boards;
    x.push_back(g.rank);
    // Negated so that rho is positive when the level number falls as rank rises.
    y.push_back(-g.level);
    if (names[g.rank] != "random") xr.push_back(g.rank), yr.push_back(-g.level);
    rows.push_back(g.band.Rows());
    if (g.estimate.errorKnown) errors.push_back(g.estimate.standardError);
    byRank[g.rank].push_back(g.level);
    if (g.rank == 0) {
      ++weakest;
      weakestOn += g.level == weakestLevel ? 1 : 0;
    }
    if (withElo && static_cast<size_t>(g.rank) < elo.size()) absError += std::abs(a + b * g.level - elo[static_cast<size_t>(g.rank)]);
  }
  // Avoids dividing by zero; the scale and coverage figures are already filled in.
  if (f.heldTests == 0) return f;
  f.meanBoards = static_cast<double>(boardsUsed) / f.heldTests;
  f.rho = Spearman(x, y);
  f.rhoWithoutRandom = Spearman(xr, yr);
  f.medianRows = Median(rows);
  f.medianError = Median(errors);
  f.weakestOnWeakest = weakest ? static_cast<double>(weakestOn) / weakest : 0;
  int pairs = 0, within = 0;
  for (const auto& [rank, levels] : byRank) {
    for (size_t i = 0; i < levels.size(); ++i) {
      for (size_t j = i + 1; j < levels.size(); ++j) {
        ++pairs;
        // Compares each pair of one student's held-out tests once. Levels 4, 5 and 7 make three
        // pairs, of which only 4 and 5 are within one.
        within += std::abs(levels[i] - levels[j]) <= 1 ? 1 : 0;
      }
    }
  }
  f.retestWithinOne = pairs ? static_cast<double>(within) / pairs : 0;
  if (withElo) f.maeElo = absError / f.heldTests;
  return f;
}

// Ranks held-out tests by any strength function, which receives exactly k boards in board order.
double HeldOutStrengthRho(const std::vector<BoardRecord>& boards, int k, double (*fn)(const std::vector<const BoardRecord*>&)) {
  std::vector<double> x, y;
  for (const auto& t : Tests(boards, k)) {
    if (Fitting(t.test)) continue;
    x.push_back(t.rank);
    y.push_back(fn(t.boards));
  }
  return Spearman(x, y);
}

}  // namespace ladder
