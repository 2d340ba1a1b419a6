#pragma once
// The grading rule, one for the server and the client: a board's strength from its worth sums,
// its level from the step table, whether it passes, and a test's level and pass mark.
#include <cstdint>
#include <vector>

namespace grading {

// One row of the step table: AStep (the key stored and sent; greater is weaker), ScoreLimit in
// the engine's worth units per student move, BStep (the number shown), StepSub (non-zero: kyu).
struct StepRow {
  int16_t aStep = 0;
  int64_t scoreLimit = 0;
  int8_t bStep = 0;
  int8_t stepSub = 0;
};
using StepTable = std::vector<StepRow>;

// What a board contributes to its grade: the stage-weighted worth sums and the number of
// measured student moves (passes included), as the board block carries them.
struct BoardSums {
  int64_t studentWorth = 0;
  int64_t computerWorth = 0;
  int64_t studentMoves = 0;
};

// The level of a table that grades nothing: an empty table has no rows to grade by. It is 0,
// which no table uses (AStep of a graded row is 1 or more), so it can never read as a real level.
inline constexpr int16_t kNoLevel = 0;

// (student worth - computer worth) / student moves in 64 bits, rounded towards zero; 0 when no
// student move was measured.
int64_t BoardStrength(const BoardSums& board);

// Every board's sums added (boards without a measured student move add nothing) and divided
// once: the test's strength from all of its moves.
int64_t PooledStrength(const std::vector<BoardSums>& boards);

// The level below the table: the greatest AStep + 1; kNoLevel for an empty table.
int16_t WeakestLevel(const StepTable& table);

// The level (AStep) of a strength: the first row (in table order) whose ScoreLimit is above it,
// the row with the greatest ScoreLimit when it is above every limit (the strongest pass); a
// level equal to the greatest AStep becomes the weakest level (weaker than the table).
// kNoLevel for an empty table.
int16_t LevelOfStrength(const StepTable& table, int64_t strength);

// A board's level: LevelOfStrength of its strength, the weakest level when no student move
// was measured; kNoLevel for an empty table.
int16_t BoardLevel(const StepTable& table, const BoardSums& board);

// The pass rule, for a board and for a test: passed when the try level is the level or weaker
// (a greater or equal AStep).
inline bool Passed(int16_t tryLevel, int16_t level) { return tryLevel >= level; }

// A finished test's grade.
struct TestGrade {
  int16_t level = kNoLevel;  // AStep recorded for the test
  bool passed = false;       // Passed(try level, level)
};

// The test's grade from its ended boards: the level of their pooled strength (the weakest
// level when none of them measured a student move); kNoLevel and not passed without boards or
// with an empty table.
TestGrade GradeTest(const StepTable& table, const std::vector<BoardSums>& boards, int16_t tryLevel);

// The median of board levels, the weaker (greater AStep) of the two middle ones for an even
// count; kNoLevel without levels. How tests were graded before the pooled strength, kept to
// compare the two.
int16_t MedianLevel(std::vector<int16_t> levels);

}  // namespace grading
