#pragma once
// The ladder's figures against the grading rule as both ends apply it: tests of a given length
// (or an adaptive one) graded by their pooled sums or their median board, the 80 % band of each
// held-out test checked against the student's long-run level, and the error in Elo.
#include <string>
#include <vector>

#include "LadderStats.h"
#include "grading/LevelBand.h"

namespace ladder {

// A board's stage-weighted student worths under a candidate's bound (0: unbounded), from its
// per-move detail, as the feed sums them.
std::vector<int32_t> MoveWorths(const BoardRecord& board, int bound);

struct BandOptions {
  int testBoards = 3;        // boards per test; with adaptive, the most
  int adaptiveFirst = 0;     // above 0: stop after this many boards when the band spans at most
  int adaptiveRows = 0;      // this many rows, else play testBoards
  bool bySpread = false;     // adaptive by the first boards' levels (rows from the weakest to the
                             // strongest board) instead of their band: what a server can judge
  bool median = false;       // grade by the median board level instead of the pooled sums
  double confidence = grading::kBandConfidence;  // what the band claims
  double scale = 0;          // the band's error scale; 0: the smallest covering the fitting tests as claimed
  size_t candidate = 0;      // whose sums grade the test
  int bound = 20;            // the same candidate's bound, for the per-move worths
};

struct BandFigures {
  int heldTests = 0;
  double meanBoards = 0;
  double rho = 0, rhoWithoutRandom = 0;
  double retestWithinOne = 0;   // pairs of one student's held-out tests within one row
  double weakestOnWeakest = 0;  // the weakest student's held-out tests on the weakest level
  double coverage = 0;          // held-out bands holding the student's long-run level
  double fittingCoverage = 0;
  double medianRows = 0;        // median rows a held-out band spans
  double scale = 0;             // the error scale used
  double medianError = 0;       // median standard error of the held-out tests' pooled strength
  double maeElo = -1;           // |Elo of the test's level - the student's Elo|, -1 without Elo
};

// The figures of one way of testing, the table given (fitted on the fitting tests); elo per
// rank may be empty.
BandFigures MeasureBand(const std::vector<BoardRecord>& boards, const grading::StepTable& table,
                        const std::vector<double>& elo, const BandOptions& options);

// Spearman's rho between true order and held-out test strength of k-board tests, for the
// strength given per test by fn over its boards (no table involved): how much order a measure
// holds before any grading.
double HeldOutStrengthRho(const std::vector<BoardRecord>& boards, int k,
                          double (*fn)(const std::vector<const BoardRecord*>&));

}  // namespace ladder
