#include "grading/LevelBand.h"

#include <algorithm>
#include <cmath>

namespace grading {

StrengthEstimate EstimateFromMoves(const std::vector<std::vector<int32_t>>& worths, int64_t computerWorthSum) {
  StrengthEstimate e;
  int64_t sum = 0;
  for (const auto& list : worths) {
    for (int32_t w : list) sum += w;
    e.moves += static_cast<int64_t>(list.size());
  }
  if (e.moves == 0) return e;
  e.strength = BoardStrength({sum, computerWorthSum, e.moves});
  if (e.moves < 2) return e;
  const double mean = static_cast<double>(sum) / static_cast<double>(e.moves);
  double squares = 0;
  for (const auto& list : worths)
    for (int32_t w : list) squares += (w - mean) * (w - mean);
  e.standardError = std::sqrt(squares / static_cast<double>(e.moves - 1) / static_cast<double>(e.moves));
  e.errorKnown = true;
  return e;
}

double NormalQuantile(double confidence) {
  // Solves erf(z / sqrt 2) = confidence by bisection: exact enough and free of tables.
  const double c = std::clamp(confidence, 1e-9, 1 - 1e-9);
  double lo = 0, hi = 40;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (std::erf(mid / std::sqrt(2.0)) < c ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

double BandHalfWidth(double standardError, double confidence, double scale) {
  return NormalQuantile(confidence) * scale * standardError;
}

namespace {

LevelBand BandOfStrength(const StepTable& table, double strength, double half) {
  // A greater strength is a smaller AStep; the ends are rounded outwards so that a band never
  // looks narrower than it is.
  const auto up = static_cast<int64_t>(std::ceil(strength + half));
  const auto down = static_cast<int64_t>(std::floor(strength - half));
  return {LevelOfStrength(table, up), LevelOfStrength(table, down)};
}

}  // namespace

LevelBand BandOfEstimate(const StepTable& table, const StrengthEstimate& e, double confidence, double scale) {
  if (!e.errorKnown) {
    const int16_t level = e.moves > 0 ? LevelOfStrength(table, e.strength) : WeakestLevel(table);
    return {level, level};
  }
  return BandOfStrength(table, static_cast<double>(e.strength), BandHalfWidth(e.standardError, confidence, scale));
}

LevelBand BandOfLevel(const StepTable& table, int16_t level, int boardSize, int boards, double confidence) {
  const double error = TypicalTestError(boardSize, boards);
  if (table.size() < 2 || error <= 0) return {level, level};
  // A row i above the first holds the strengths from the limit below it up to its own; the
  // weakest level everything below the first limit; the top row everything above the one below.
  std::vector<double> limits;
  for (const auto& r : table) limits.push_back(static_cast<double>(r.scoreLimit));
  std::sort(limits.begin(), limits.end());
  const auto width = [&](size_t i) { return limits[i] - limits[i - 1]; };
  double middle = 0;
  if (level == WeakestLevel(table)) {
    middle = limits[0] - width(1) / 2;
  } else {
    const auto row = std::find_if(table.begin(), table.end(), [&](const StepRow& r) { return r.aStep == level; });
    if (row == table.end()) return {level, level};
    const size_t i = static_cast<size_t>(std::lower_bound(limits.begin(), limits.end(), static_cast<double>(row->scoreLimit)) - limits.begin());
    if (i == 0) return {level, level};  // the first row's own AStep is never given
    const bool top = i + 1 == limits.size();
    middle = top ? limits[i - 1] + (i >= 2 ? width(i - 1) : 1.0) / 2 : (limits[i - 1] + limits[i]) / 2;
  }
  return BandOfStrength(table, middle, BandHalfWidth(error, confidence));
}

double TypicalTestError(int boardSize, int boards) {
  // The median standard error of the pooled strength of held-out ladder tests (worth units per
  // move), by board count 1 to 5; sizes not measured have none.
  static constexpr double k9x9[5] = {4.2, 3.2, 2.5, 2.1, 1.9};
  static constexpr double k13x13[5] = {2.8, 2.2, 1.9, 1.7, 1.5};
  if (boards < 1 || boards > 5) return 0;
  if (boardSize == 9) return k9x9[boards - 1];
  if (boardSize == 13) return k13x13[boards - 1];
  return 0;
}

double Coverage(const std::vector<std::pair<LevelBand, int16_t>>& v) {
  if (v.empty()) return 0;
  int held = 0;
  for (const auto& [band, level] : v) held += band.Holds(level) ? 1 : 0;
  return static_cast<double>(held) / static_cast<double>(v.size());
}

}  // namespace grading
