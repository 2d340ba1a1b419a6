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
  double separateSeconds = 0;  // measuring the board again with the separate evaluator
  std::vector<int32_t> studentSums, computerSums;  // per candidate (0 for one not measured)
  // Every measured student move (empty in files of earlier versions): its move number and the
  // engine's unweighted choice worth, or for a pass its stage-weighted pass worth.
  struct Move {
    int seq = 0;
    bool pass = false;
    int worth = 0;
  };
  std::vector<Move> detail;
};
// The moves as one CSV field ("seq:worth" or "seq:Pworth" joined by ';', "-" for none) and back.
std::string DetailText(const std::vector<BoardRecord::Move>& moves);
bool ParseDetail(const std::string& text, std::vector<BoardRecord::Move>& moves);

// Board b belongs to test b / testBoards; even tests fit the table, odd tests are held out.
inline int TestOf(int board, int testBoards) { return board / testBoards; }
inline bool Fitting(int test) { return test % 2 == 0; }

// How a test is graded from its boards.
enum class Grading {
  // As the server decides a test: the median of the board levels (for an even count the
  // weaker of the two middle levels).
  kMedianBoard,
  // The boards' sums pooled into one strength (the test estimate's own way).
  kPooled,
};

// The boards with the fitting and held-out tests swapped (every board one test later), for the
// second fold of a two-fold check: the figures on the other half with a table fitted on this one.
std::vector<BoardRecord> SwapFolds(const std::vector<BoardRecord>& boards, int testBoards);

// One test: its boards' sums pooled, and each board's.
struct TestRecord {
  std::string student;
  int rank = 0;
  int test = 0;
  int32_t studentSum = 0, computerSum = 0, studentMoves = 0;
  struct Sums {
    int32_t student = 0, computer = 0, moves = 0;
  };
  std::vector<Sums> boards;
};
// The test's strength under a grading: the pooled strength, or the strength of the board whose
// level is the median board level.
int TestStrength(const TestRecord& t, Grading grading);
// The test's level (AStep) under a grading and table.
int TestLevel(const TestRecord& t, const std::vector<BPowerStepInfo2Ptr>& table, Grading grading);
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
// The tests' strengths are taken under the grading.
std::vector<BPowerStepInfo2Ptr> FitTable(const std::vector<TestRecord>& tests, Fit fit = Fit::kQuantile,
                                         Grading grading = Grading::kMedianBoard);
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
// Test levels are taken under the grading.
Figures Measure(const std::vector<BoardRecord>& boards, int testBoards, size_t c,
                const std::vector<BPowerStepInfo2Ptr>& table, const std::vector<int>& levels,
                Grading grading = Grading::kMedianBoard);
// Spearman's rho between true order and board strength on the fitting boards (the choice).
double FittingRho(const std::vector<BoardRecord>& boards, int testBoards, size_t c);

// One spacing game between two students of the ladder.
struct MatchRecord {
  std::string weak, strong;
  int weakRank = 0, strongRank = 0;
  bool ok = false, weakWon = false;
  int moves = 0;
  double seconds = 0;
};
// The students on one Elo scale from their games (Bradley-Terry, fitted by minorise-maximise
// with half a win given to each side of every pair that played, so that a pair one side always
// won keeps a finite gap); the weakest student at 0.
struct Spacing {
  std::vector<double> elo;  // per rank
  struct Pair {
    int weak = 0, strong = 0, games = 0, strongWins = 0;
    double elo = 0;  // the pair's own gap from its win share (same half-win prior)
    double se = 0;   // its standard error (binomial, by the delta method)
  };
  std::vector<Pair> pairs;  // every pair that played, by gap then rank
};
Spacing FitElo(const std::vector<MatchRecord>& games, int ranks);

}  // namespace ladder
