#pragma once
// The ladder's figures: boards grouped into tests, a step table fitted on the fitting tests,
// and the order, agreement and spread of the levels on the held-out tests.
#include <cstdint>
#include <string>
#include <vector>

#include "settings/PowerTables.h"

namespace ladder {

// One played board as the per-board file holds it.
struct BoardRecord {
  std::string student;
  int rank = 0;    // true order: 0 the weakest
  int board = 0;   // index within the student's boards (same index = same start)
  uint32_t seed = 0;
  bool ok = false;
  int moves = 0, studentMoves = 0, studentStones = 0, studentPasses = 0, marginHalfPoints = 0;
  double seconds = 0, evaluationSeconds = 0;
  std::vector<int32_t> studentSums, computerSums;  // per candidate
};

// Board b belongs to test b / testBoards; even tests fit the table, odd tests are held out.
inline int TestOf(int board, int testBoards) { return board / testBoards; }
inline bool Fitting(int test) { return test % 2 == 0; }

// One test: its boards' sums pooled (the whole test's strength, as the test estimate pools).
struct TestRecord {
  std::string student;
  int rank = 0;
  int test = 0;
  int32_t studentSum = 0, computerSum = 0, studentMoves = 0;
};
// The complete tests (every board played) for candidate c.
std::vector<TestRecord> GroupTests(const std::vector<BoardRecord>& boards, int testBoards, size_t c);

// Today's step table (18 kyu at AStep 25 to 7 dan at AStep 1, limits -240 .. 220 by 20).
std::vector<BPowerStepInfo2Ptr> DefaultTable();
// How the rows above the first are placed.
enum class Fit {
  // At even quantiles of the stronger students' fitting test strengths.
  kQuantile,
  // Rows as wide as the tests' own noise (1.2 x the pooled within-student deviation of the
  // fitting tests, so that a student tested twice stays within one row about 80 % of the
  // time) from the strongest student's median down past the weakest GNU Go student's; the
  // top row ("at the engine's level or above") starts half a row below the strongest
  // student's median; the rows left over spread evenly between the weakest student and them.
  kNoise,
};
// Today's AStep, BStep and StepSub with new ScoreLimits: the weakest student's (rank 0)
// fitting tests all below the first limit, the rest placed by the fit.
std::vector<BPowerStepInfo2Ptr> FitTable(const std::vector<TestRecord>& tests, Fit fit = Fit::kQuantile);
// The table in the server's settings format (codes.steps = AStep:ScoreLimit:BStep:StepSub).
std::string TableSettings(const std::vector<BPowerStepInfo2Ptr>& table);

// Spearman's rank correlation (ties ranked by their mean rank); 0 when either side is constant.
double Spearman(const std::vector<double>& x, const std::vector<double>& y);

// The held-out figures of one candidate under one table.
struct Figures {
  double rhoBoards = 0, rhoTests = 0, rhoTestsGtp = 0;
  std::vector<double> medianRow;           // per rank, test levels (AStep; smaller = stronger)
  bool medianMonotone = false;             // every student at least as strong as the one below
  std::vector<double> adjacentStronger;    // per adjacent pair (rank r+1 over r), paired tests
  std::vector<double> adjacentEqual;
  double endsTwoRows = 0;                  // weakest and strongest GNU Go student 2+ rows apart
  double weakestOnWeakestRow = 0;          // share of the weakest student's tests on the weakest row
  std::vector<int> weakestRows;
  double retestWithinOne = -1;             // same student, two tests within one row (-1: no pair)
  double fourApartWithinOne = -1;          // students 4 GNU Go levels apart within one row (-1: none)
  std::vector<std::vector<int>> testRows;  // per rank
  std::vector<std::vector<int>> boardRows;
  int heldTests = 0, heldBoards = 0;
};
// levels[rank] holds each student's GNU Go level, or -1 for a student that is not.
Figures Measure(const std::vector<BoardRecord>& boards, int testBoards, size_t c,
                const std::vector<BPowerStepInfo2Ptr>& table, const std::vector<int>& levels);
// Spearman's rho between true order and board strength on the fitting boards (the choice).
double FittingRho(const std::vector<BoardRecord>& boards, int testBoards, size_t c);

}  // namespace ladder
