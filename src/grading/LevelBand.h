#pragma once
// How sure a strength is: its standard error from the test's own moves, and the band of levels
// that holds the student's long-run level with a stated confidence. For the end screen, the
// history and the printed results alike.
#include <cstdint>
#include <vector>

#include "grading/Grading.h"

namespace grading {

struct StrengthEstimate {
  int64_t strength = 0;      // as graded: (student worth - computer worth) / student moves
  double standardError = 0;  // of the mean student worth (sample deviation / sqrt(moves))
  bool errorKnown = false;   // false with fewer than two student moves
  int64_t moves = 0;
};

// The estimate of one board or of a whole test from each board's stage-weighted student worths
// (passes included) and the computer's worth sum over the same boards.
StrengthEstimate EstimateFromMoves(const std::vector<std::vector<int32_t>>& studentWorthsByBoard,
                                   int64_t computerWorthSum);

// The confidence the band claims: the student's long-run level lies inside it in 80 % of tests.
inline constexpr double kBandConfidence = 0.80;

// The factor on the error from the moves alone that makes the band of levels hold the long-run
// level as often as it claims: the smallest that covers 80 % of the ladder's fitting 3-board
// 9 x 9 tests under the server's table (varnok-ladder, "Against the grading rule"; 0.10 is the
// least it tries). It is far below 1 because the table's rows are as wide as a test's noise:
// the level's own row, widened to the next row when the strength is near its edge, already
// holds the long-run level that often (82 % of the held-out tests).
inline constexpr double kErrorScale = 0.10;

// The two-sided normal quantile for a confidence (1.2816 for 0.80); confidence in (0, 1).
double NormalQuantile(double confidence);

// Half the band's width in strength units: NormalQuantile(confidence) x scale x error.
double BandHalfWidth(double standardError, double confidence = kBandConfidence, double scale = kErrorScale);

// The levels at both ends of a band (AStep: strongest <= weakest).
struct LevelBand {
  int16_t strongest = kNoLevel;
  int16_t weakest = kNoLevel;
  // Rows the band spans (weakest - strongest + 1).
  int Rows() const { return weakest - strongest + 1; }
  bool Holds(int16_t level) const { return strongest <= level && level <= weakest; }
};

// The band of an estimate: the levels of strength +- BandHalfWidth, ends rounded outwards; one
// level (the estimate's) when the error is unknown.
LevelBand BandOfEstimate(const StepTable& table, const StrengthEstimate& estimate,
                         double confidence = kBandConfidence, double scale = kErrorScale);

// A band for a recorded level alone (the history knows no moves): the band of a strength in the
// middle of the level's row with the typical error of a test of that many boards of that size.
// The weakest level's row is taken as wide as the row above it.
LevelBand BandOfLevel(const StepTable& table, int16_t level, int boardSize, int boards,
                      double confidence = kBandConfidence);

// The typical standard error of a test's pooled strength, measured on the ladder per board
// size and board count (worth units per move); 0 when not measured.
double TypicalTestError(int boardSize, int boards);

// The share of bands that hold their level (pairs of band and long-run level); 0 when empty.
double Coverage(const std::vector<std::pair<LevelBand, int16_t>>& bandsAndLevels);

}  // namespace grading
