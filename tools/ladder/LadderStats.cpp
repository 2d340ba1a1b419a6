/*
 * Turns the ladder's board and match records into step tables and into figures of how well those
 * tables order the students. Boards are pooled into tests, the fitting tests place a table's score
 * limits, and the remaining held-out tests are graded against it, so a table is not judged by the
 * tests that shaped it. Ranks count up from the weakest student at 0 while levels count down as
 * strength rises, which is why levels are negated before they are correlated with ranks. A fitted
 * table should be measured with the test length, candidate index and grading it was fitted with.
 * Match records take a separate path to Elo spacings, and no state is kept between calls.
 */
#include "LadderStats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <sstream>

#include "strength/GameScoring.h"
#include "strength/TestGrading.h"

namespace ladder {
namespace {

// Ranks from 1, equal values sharing the mean of the places they fill: {5, 3, 5} gives {2.5, 1,
// 2.5}. Levels tie often, and without the sharing the order of the input would leak into rho.
std::vector<double> Ranks(const std::vector<double>& v) {
  std::vector<size_t> idx(v.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
  std::vector<double> r(v.size());
  for (size_t i = 0; i < idx.size();) {
    size_t j = i;
    while (j + 1 < idx.size() && v[idx[j + 1]] == v[idx[i]]) ++j;
    for (size_t k = i; k <= j; ++k) r[idx[k]] = (static_cast<double>(i + j) / 2.0) + 1;
    i = j + 1;
  }
  return r;
}

// Interpolates linearly between the two nearest sorted values: the 0.5 quantile of four values
// lies at position 1.5, the mean of the middle two. The vector is taken by value because it is
// sorted here; an empty one gives 0.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double pos = q * static_cast<double>(v.size() - 1);
  const size_t lo = static_cast<size_t>(pos);
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (pos - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

int Level(const std::vector<BPowerStepInfo2Ptr>& table, int32_t s, int32_t c, int32_t m) {
  return strength::BoardLevel(table, s, c, m);
}

int Greatest(const std::vector<BPowerStepInfo2Ptr>& table) {
  int g = 0;
  for (const auto& r : table) g = std::max<int>(g, r->AStep);
  return g;
}

}  // namespace

// Joins the moves as seq:worth with semicolons, a P before the worth marking a pass, for example
// 3:-5;7:P2. No moves give a dash, so the field is not blank. ParseDetail reads this form back, so
// the two must change together.
std::string DetailText(const std::vector<BoardRecord::Move>& moves) {
  std::string out;
  for (const auto& m : moves) {
    if (!out.empty()) out += ';';
    out += std::to_string(m.seq) + (m.pass ? ":P" : ":") + std::to_string(m.worth);
  }
  return out.empty() ? "-" : out;
}

// Clears moves first, and may leave the items read so far in it when it returns false, so use the
// result only on true.
bool ParseDetail(const std::string& text, std::vector<BoardRecord::Move>& moves) {
  moves.clear();
  if (text == "-" || text.empty()) return true;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ';');) {
    const auto colon = item.find(':');
    if (colon == std::string::npos || colon + 1 >= item.size()) return false;
    BoardRecord::Move m;
    m.pass = item[colon + 1] == 'P';
    try {
      size_t used = 0;
      m.seq = std::stoi(item.substr(0, colon), &used);
      // stoi stops quietly at the first character that is not a digit, so the count of characters
      // used must match the whole piece; otherwise 3x:5 would pass as move 3.
      if (used != colon) return false;
      const std::string w = item.substr(colon + (m.pass ? 2 : 1));
      m.worth = std::stoi(w, &used);
      if (used != w.size()) return false;
    } catch (const std::exception&) {
      // stoi throws on a piece without a number and on one too large for an int; both make the
      // text malformed, as in 3:P with no worth after it.
      return false;
    }
    moves.push_back(m);
  }
  return true;
}

// Moves every board number up by one test's length in a copy, leaving ranks and sums alone, so
// that the tests take new indexes for the choice between fitting and held-out.
std::vector<BoardRecord> SwapFolds(const std::vector<BoardRecord>& boards, int testBoards) {
  auto out = boards;
  for (auto& b : out) b.board += testBoards;
  return out;
}

// Sums candidate c over the boards of each (rank, test) pair and returns only complete tests,
// ordered by rank and then test. The board count kept beside each test decides whether it is
// complete.
std::vector<TestRecord> GroupTests(const std::vector<BoardRecord>& boards, int testBoards, size_t c) {
  std::map<std::pair<int, int>, std::pair<TestRecord, int>> by;
  for (const auto& b : boards) {
    auto& [t, n] = by[{b.rank, TestOf(b.board, testBoards)}];
    t.student = b.student;
    t.rank = b.rank;
    t.test = TestOf(b.board, testBoards);
    if (!b.ok) {
      // Pushes the count so far down that the good boards of the same test cannot bring it back to
      // testBoards, so one failed board drops the whole test. The failed board's sums are not
      // read.
      n = -1000000;
      continue;
    }
    t.studentSum += b.studentSums[c];
    t.computerSum += b.computerSums[c];
    t.studentMoves += b.studentMoves;
    t.boards.push_back({b.studentSums[c], b.computerSums[c], b.studentMoves});
    ++n;
  }
  std::vector<TestRecord> out;
  for (const auto& [key, v] : by) {
    if (v.second == testBoards) out.push_back(v.first);
  }
  return out;
}

int TestStrength(const TestRecord& t, Grading grading) {
  if (grading == Grading::kPooled || t.boards.empty()) return strength::BoardStrength(t.studentSum, t.computerSum, t.studentMoves);
  std::vector<int> v;
  for (const auto& b : t.boards) v.push_back(strength::BoardStrength(b.student, b.computer, b.moves));
  std::sort(v.begin(), v.end());
  // The level falls as the strength rises: the weaker middle level is the lower middle strength.
  return v[(v.size() - 1) / 2];
}

// Takes the upper middle of the sorted levels, the weaker one when the count is even: 4 boards
// give index 2, where TestStrength takes index 1 of the strengths. The two must keep matching,
// since FitTable places limits by strength and Measure grades by level.
int TestLevel(const TestRecord& t, const std::vector<BPowerStepInfo2Ptr>& table, Grading grading) {
  if (grading == Grading::kPooled || t.boards.empty()) return Level(table, t.studentSum, t.computerSum, t.studentMoves);
  std::vector<int> levels;
  for (const auto& b : t.boards) levels.push_back(Level(table, b.student, b.computer, b.moves));
  std::sort(levels.begin(), levels.end());
  return levels[levels.size() / 2];
}

std::vector<BPowerStepInfo2Ptr> DefaultTable() {
  std::vector<BPowerStepInfo2Ptr> rows;
  // Rows run from the weakest, AStep 25 with limit -240, up by 20 a row to 220 at AStep 2; the
  // last row has the greatest int as its limit. The third value counts 18 down to 1 for AStep 25
  // to 8, then 1 up to 7 for AStep 7 to 1.
  for (int a = 25; a >= 1; --a) {
    const bool kyu = a >= 8;
    rows.push_back(MakeStepRow(a, a == 1 ? std::numeric_limits<int32_t>::max() : -240 + (25 - a) * 20, kyu ? a - 7 : 8 - a, kyu ? 1 : 0));
  }
  return rows;
}

// Places the 24 finite limits in three stages: the first from the weakest student, the others by
// noise width or by quantiles, then a pass that makes them strictly increasing. Without fitting
// tests of both the weakest student and some other, the default table is returned unchanged.
std::vector<BPowerStepInfo2Ptr> FitTable(const std::vector<TestRecord>& tests, Fit fit, Grading grading) {
  std::vector<double> weakest, others;
  std::map<int, std::vector<double>> byRank;
  for (const auto& t : tests) {
    if (!Fitting(t.test)) continue;
    const double s = TestStrength(t, grading);
    (t.rank == 0 ? weakest : others).push_back(s);
    if (t.rank > 0) byRank[t.rank].push_back(s);
  }
  auto rows = DefaultTable();
  const size_t finite = rows.size() - 1;  // the strongest row catches everything
  if (weakest.empty() || others.empty()) return rows;
  // With the weakest student's best at -100 and the others' lowest at -40 the first limit is -100
  // + 30 = -70; when they overlap it is -99, one above the weakest's best.
  const double maxWeak = *std::max_element(weakest.begin(), weakest.end());
  const double minOther = *std::min_element(others.begin(), others.end());
  std::vector<int> limits(finite);
  // Just above every fitting test of the weakest student, halfway to the next one when they
  // are apart.
  limits[0] = static_cast<int>(std::floor(maxWeak)) + std::max(1, static_cast<int>((minOther - maxWeak) / 2));
  bool placed = false;
  if (fit == Fit::kNoise) {
    double var = 0, lowMedian = 1e9, highMedian = -1e9;
    int groups = 0;
    for (const auto& [rank, v] : byRank) {
      const double median = Quantile(v, 0.5);
      lowMedian = std::min(lowMedian, median);
      highMedian = std::max(highMedian, median);
      if (v.size() < 2) continue;
      const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
      double ss = 0;
      for (double x : v) ss += (x - mean) * (x - mean);
      // Each rank with at least two tests adds its sample variance, and dividing by the groups
      // below gives the mean variance within a student. Differences between students therefore do
      // not widen the rows. Ranks with one test still count for the medians.
      var += ss / static_cast<double>(v.size() - 1);
      ++groups;
    }
    // A row is 1.2 standard deviations of a test wide, at least 1. Zero means no rank had two
    // tests, and the quantile placement below takes over.
    const int width = groups ? std::max(1, static_cast<int>(std::lround(1.2 * std::sqrt(var / groups)))) : 0;
    if (width > 0) {
      const int top = static_cast<int>(std::lround(highMedian - width / 2.0));
      // With a first limit of -70, a width of 30 and a highest median of 100, top is 85 and 155 /
      // 30 gives 5 rows, each stretched to 31: limits -39, -8, 23, 54, 85. Then comes 115, and the
      // rest follow as 116, 117 and so on.
      const int fit = (top - limits[0]) / width;  // rows of the noise's width between
      if (fit >= 1 && fit < static_cast<int>(finite) - 2) {
        // Fewer rows than the table has: rows of (at least) the noise's width from the first
        // limit up to the top, one more as wide, and the rows left over one unit apart above
        // it, where only students stronger than the ladder's strongest would land. Squeezing
        // them in below would make every row narrower than the noise.
        const double w = static_cast<double>(top - limits[0]) / fit;
        for (int i = 1; i <= fit; ++i) limits[static_cast<size_t>(i)] = limits[0] + static_cast<int>(std::lround(w * i));
        limits[static_cast<size_t>(fit) + 1] = top + width;
        for (size_t i = static_cast<size_t>(fit) + 2; i < finite; ++i) limits[i] = limits[i - 1] + 1;
        placed = true;
      }
    }
    if (width > 0 && !placed) {
      // From the top down, one width a row, while above the weakest GNU Go student's median
      // less half a row and above the first limit; at least one row is left between.
      const int top = static_cast<int>(std::lround(highMedian - width / 2.0));
      // With a first limit of -300, a width of 10 and medians from 0 to 100, the limits run from
      // 95 at index 23 down to 5 at index 14; the 13 between are spread over the remaining 305
      // points.
      size_t k = finite - 1;
      limits[k] = top;
      while (k > 2 && limits[k] - width > lowMedian - width / 2.0 && limits[k] - width > limits[0] + 1) {
        limits[k - 1] = limits[k] - width;
        --k;
      }
      // The rows left over, evenly between the first limit and the players' rows.
      const double step = static_cast<double>(limits[k] - limits[0]) / static_cast<double>(k);
      for (size_t i = 1; i < k; ++i) limits[i] = limits[0] + static_cast<int>(std::lround(step * static_cast<double>(i)));
      placed = true;
    }
  }
  // Used for the other fit and when the noise could not be estimated: limit k is the k/24 quantile
  // of the other students' strengths, so their fitting tests spread about evenly over the rows.
  if (!placed) {
    for (size_t k = 1; k < finite; ++k) {
      limits[k] = static_cast<int>(std::lround(Quantile(others, static_cast<double>(k) / static_cast<double>(finite))));
    }
  }
  // Rounding, tied quantiles or a first limit above the others can leave limits equal or falling;
  // each is raised to at least one above its predecessor, so 10, 10, 9 becomes 10, 11, 12.
  for (size_t k = 1; k < finite; ++k) limits[k] = std::max(limits[k], limits[k - 1] + 1);
  for (size_t k = 0; k < finite; ++k) rows[k]->ScoreLimit = limits[k];
  return rows;
}

// Writes one AStep:ScoreLimit:BStep:StepSub entry a line, with a comma and a continuation
// backslash after each but the last. The casts make the small fields print as numbers.
std::string TableSettings(const std::vector<BPowerStepInfo2Ptr>& table) {
  std::ostringstream o;
  o << "codes.steps = \\\n";
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& r = *table[i];
    o << "  " << r.AStep << ":" << r.ScoreLimit << ":" << static_cast<int>(r.BStep) << ":" << static_cast<int>(r.StepSub)
      << (i + 1 < table.size() ? ", \\\n" : "\n");
  }
  return o.str();
}

// Pearson's correlation taken over the tie-averaged ranks, which stays right with ties, unlike the
// short formula from rank differences. Unequal lengths, fewer than two points or a constant side
// give 0.
double Spearman(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() != y.size() || x.size() < 2) return 0;
  const auto rx = Ranks(x), ry = Ranks(y);
  const double n = static_cast<double>(x.size());
  const double mx = std::accumulate(rx.begin(), rx.end(), 0.0) / n;
  const double my = std::accumulate(ry.begin(), ry.end(), 0.0) / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < rx.size(); ++i) {
    sxy += (rx[i] - mx) * (ry[i] - my);
    sxx += (rx[i] - mx) * (rx[i] - mx);
    syy += (ry[i] - my) * (ry[i] - my);
  }
  return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

// Works on single boards and raw strengths, so it needs no table and leaves the held-out tests
// untouched. Good boards of an incomplete test count here, though GroupTests would drop that test.
double FittingRho(const std::vector<BoardRecord>& boards, int testBoards, size_t c) {
  std::vector<double> x, y;
  for (const auto& b : boards) {
    if (!b.ok || !Fitting(TestOf(b.board, testBoards))) continue;
    x.push_back(b.rank);
    y.push_back(strength::BoardStrength(b.studentSums[c], b.computerSums[c], b.studentMoves));
  }
  return Spearman(x, y);
}

// The size of levels sets how many ranks are measured, and a negative entry keeps a rank out of
// the figures that depend on levels. Board figures use every good held-out board; test figures use
// only complete tests.
Figures Measure(const std::vector<BoardRecord>& boards, int testBoards, size_t c,
                const std::vector<BPowerStepInfo2Ptr>& table, const std::vector<int>& levels, Grading grading) {
  Figures f;
  const int ranks = static_cast<int>(levels.size());
  f.testRows.assign(ranks, {});
  f.boardRows.assign(ranks, {});
  std::vector<double> bx, by;
  for (const auto& b : boards) {
    if (!b.ok || Fitting(TestOf(b.board, testBoards)) || b.rank >= ranks) continue;
    const int level = Level(table, b.studentSums[c], b.computerSums[c], b.studentMoves);
    f.boardRows[b.rank].push_back(level);
    bx.push_back(b.rank);
    by.push_back(-level);
    ++f.heldBoards;
  }
  f.rhoBoards = Spearman(bx, by);
  // Tests by rank and index, for pairing.
  std::map<int, std::map<int, int>> rows;
  std::vector<double> tx, ty, gx, gy;
  for (const auto& t : GroupTests(boards, testBoards, c)) {
    if (Fitting(t.test) || t.rank >= ranks) continue;
    const int level = TestLevel(t, table, grading);
    rows[t.rank][t.test] = level;
    f.testRows[t.rank].push_back(level);
    tx.push_back(t.rank);
    ty.push_back(-level);
    if (levels[t.rank] >= 0) {
      gx.push_back(t.rank);
      gy.push_back(-level);
    }
    ++f.heldTests;
  }
  f.rhoTests = Spearman(tx, ty);
  f.rhoTestsGtp = Spearman(gx, gy);
  // Medians may stay equal from one rank to the next but not rise, since a stronger student
  // belongs on a lower level. A rank without held-out tests enters as 0.
  f.medianMonotone = true;
  for (int r = 0; r < ranks; ++r) {
    std::vector<double> v(f.testRows[r].begin(), f.testRows[r].end());
    f.medianRow.push_back(v.empty() ? 0 : Quantile(v, 0.5));
    if (r > 0 && f.medianRow[r] > f.medianRow[r - 1]) f.medianMonotone = false;
  }
  for (int r = 0; r + 1 < ranks; ++r) {
    int n = 0, stronger = 0, equal = 0;
    // Neighbouring students are compared only on tests of the same index; a test that either of
    // them lacks is left out of the share.
    for (const auto& [test, lo] : rows[r]) {
      const auto it = rows[r + 1].find(test);
      if (it == rows[r + 1].end()) continue;
      ++n;
      stronger += it->second < lo;
      equal += it->second == lo;
    }
    f.adjacentStronger.push_back(n ? static_cast<double>(stronger) / n : 0);
    f.adjacentEqual.push_back(n ? static_cast<double>(equal) / n : 0);
  }
  // Every test of one against every test of the other.
  const auto share = [&](int a, int b, auto&& pred) {
    int n = 0, yes = 0;
    for (const auto& [ta, la] : rows[a]) {
      for (const auto& [tb, lb] : rows[b]) {
        // Within one student each pair counts once and no test meets itself: 4 tests give 6 pairs.
        if (a == b && ta >= tb) continue;
        ++n;
        yes += pred(la, lb) ? 1 : 0;
      }
    }
    return std::pair<int, int>{n, yes};
  };
  int lowest = -1, highest = -1;
  for (int r = 0; r < ranks; ++r) {
    if (levels[r] < 0) continue;
    if (lowest < 0) lowest = r;
    highest = r;
  }
  if (lowest >= 0 && highest > lowest) {
    const auto [n, yes] = share(lowest, highest, [](int lo, int hi) { return lo - hi >= 2; });
    f.endsTwoRows = n ? static_cast<double>(yes) / n : 0;
  }
  // A strength below the whole table is graded one past its greatest AStep, 26 for the default
  // table; only that level counts as the weakest row.
  const int weakestRow = Greatest(table) + 1;
  for (int l : f.testRows.empty() ? std::vector<int>{} : f.testRows[0]) {
    f.weakestRows.push_back(l);
    f.weakestOnWeakestRow += l == weakestRow ? 1 : 0;
  }
  if (!f.weakestRows.empty()) f.weakestOnWeakestRow /= static_cast<double>(f.weakestRows.size());
  // Pairs are pooled over all ranks before dividing, so a student with more tests weighs more.
  // Without any pair the figure is -1, apart from a true share of 0.
  int rn = 0, ryes = 0;
  for (int r = 0; r < ranks; ++r) {
    const auto [n, yes] = share(r, r, [](int a, int b) { return std::abs(a - b) <= 1; });
    rn += n;
    ryes += yes;
  }
  f.retestWithinOne = rn ? static_cast<double>(ryes) / rn : -1;
  int fn = 0, fyes = 0;
  for (int a = 0; a < ranks; ++a) {
    for (int b = a + 1; b < ranks; ++b) {
      if (levels[a] < 0 || levels[b] - levels[a] != 4) continue;
      const auto [n, yes] = share(a, b, [](int x, int y) { return std::abs(x - y) <= 1; });
      fn += n;
      fyes += yes;
    }
  }
  if (fn) f.fourApartWithinOne = static_cast<double>(fyes) / fn;
  return f;
}

// Fits one strength per rank to all games by the Bradley-Terry model, where i beats j with chance
// gamma i / (gamma i + gamma j), and also gives each pair's direct estimate. Needs ranks of at
// least 1, as rank 0 is the anchor at Elo 0. Failed games and those without a weaker and a
// stronger rank in range are skipped.
Spacing FitElo(const std::vector<MatchRecord>& games, int ranks) {
  Spacing out;
  std::map<std::pair<int, int>, std::pair<int, int>> pair;  // (weak, strong) -> games, strong wins
  for (const auto& g : games) {
    if (!g.ok || g.weakRank < 0 || g.strongRank >= ranks || g.weakRank >= g.strongRank) continue;
    auto& p = pair[{g.weakRank, g.strongRank}];
    ++p.first;
    p.second += g.weakWon ? 0 : 1;
  }
  std::vector<double> gamma(static_cast<size_t>(ranks), 1.0);
  for (int it = 0; it < 5000; ++it) {
    std::vector<double> next(gamma.size(), 0);
    double change = 0;
    for (int i = 0; i < ranks; ++i) {
      double wins = 0, denom = 0;
      for (const auto& [k, v] : pair) {
        const auto [a, b] = k;
        if (a != i && b != i) continue;
        const int j = a == i ? b : a;
        // The added half wins keep a student who won or lost every game at a finite, positive
        // strength; without them the logarithms would run off to infinity.
        const double n = v.first + 1.0;  // half a win to each side
        wins += (b == i ? v.second : v.first - v.second) + 0.5;
        denom += n / (gamma[static_cast<size_t>(i)] + gamma[static_cast<size_t>(j)]);
      }
      // Each round works from the previous gamma alone, so the order of the ranks does not matter.
      // A rank without games has no denominator and keeps its value.
      next[static_cast<size_t>(i)] = denom > 0 ? wins / denom : gamma[static_cast<size_t>(i)];
    }
    // Only ratios of strengths are determined by the games, so each round is rescaled to hold rank
    // 0 at 1; otherwise the change measured below could include a mere shift in scale.
    const double anchor = next[0];
    for (size_t i = 0; i < next.size(); ++i) {
      next[i] /= anchor;
      change = std::max(change, std::abs(std::log(next[i] / gamma[i])));
    }
    gamma = next;
    if (change < 1e-10) break;
  }
  for (double g : gamma) out.elo.push_back(400.0 * std::log10(g));
  // Lists neighbouring ranks first, then ever wider gaps, and within a gap by the weaker rank, the
  // map's order.
  for (int gap = 1; gap < ranks; ++gap) {
    for (const auto& [k, v] : pair) {
      if (k.second - k.first != gap) continue;
      Spacing::Pair p;
      p.weak = k.first;
      p.strong = k.second;
      p.games = v.first;
      p.strongWins = v.second;
      // Ten wins in ten games give a share of 10.5 / 11, about 0.955, hence about 529 Elo with a
      // standard error near 251. The error is the binomial one carried through the slope of the
      // Elo curve, so it grows as the result gets more lopsided.
      const double share = (v.second + 0.5) / (v.first + 1.0);
      p.elo = 400.0 * std::log10(share / (1 - share));
      p.se = 400.0 / std::log(10.0) / std::sqrt((v.first + 1.0) * share * (1 - share));
      out.pairs.push_back(p);
    }
  }
  return out;
}

}  // namespace ladder
