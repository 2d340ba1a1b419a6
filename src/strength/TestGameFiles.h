#pragma once
// The game file of a finished test board: the board's stored moves and the worths measured
// while it was played, as an SGF game in the client's writable directory, one folder per
// group and student, for the review on the end screen and for trainers' Go editors.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/GameSgf.h"
#include "strength/TestFeed.h"
#include "strength/TestPanInfo2.h"

namespace strength {

// The engine the student plays, as the file names white.
inline constexpr const char* kTestEngineName = "GNU Go";

// The result of a count in half points ("B+3.5", "W+0.5", "0" for a tie); "" when both are
// 0 (no count).
std::string ResultFromHalfPoints(int blackHalfPoints, int whiteHalfPoints);

// The board's game: its prepared stones (played flag 0) as setup, every played move and pass
// in order, black the student and white the engine. Each move with a measurement of the same
// sequence number (its index among the board's move codes) carries the raw worth (the
// measured, stage-weighted worth / StageWeight(seq)) and the stage weight. Moves measured
// before an interruption (a resumed board) have no measurement left and carry no worth: the
// game holds the worths that are known. Codes the rules refuse are left out with a log line.
SgfGame GameFromTestBoard(const TestPanInfo2& board, const std::vector<MeasuredMove>& measured,
                          const std::string& studentName, double komi, const std::string& date,
                          const std::string& result);

// The folder of a student's game files, relative to the writable directory:
// "games/<group key>/<student number>/".
std::string TestGameFolder(int64_t groupKey, uint32_t studentNo);
// The file of board boardNo (0-based) in that folder: "board<boardNo + 1>.sgf".
std::string TestGameFile(int64_t groupKey, uint32_t studentNo, int boardNo);

// Writes the game as SGF to the writable directory + relative path, atomically; false with a
// log line naming the path when it cannot be written (the test goes on without the file).
bool SaveTestGame(const SgfGame& game, const std::string& relativePath);

// Reads a game file back (writable directory + relative path); none with a log line when the
// file is missing or not a readable game.
std::optional<SgfGame> LoadTestGame(const std::string& relativePath);

// The student's stage-weighted worths among the measurements (for the standard error).
std::vector<int> StudentWorths(const std::vector<MeasuredMove>& measured);

}  // namespace strength
