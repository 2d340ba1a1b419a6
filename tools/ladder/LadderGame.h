#pragma once
// One board of a strength test played for the ladder on the test's own session (one fresh
// session per board, no screen, no server): prepared stones drawn as the test draws them from
// the board's seed, the robot student's mover as black, the computer engine behind the bridge
// as white, and the board ending by the test's own rule. Besides the engine's own worth,
// every candidate worth is summed from what the engine measured for each stone the session
// had valued. With a separate evaluator the finished board is replayed through a second feed
// to a second engine that is not the opponent, and every stone of both sides (the computer's
// too) is measured there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LadderStudent.h"
#include "RobotStudent.h"
#include "platform/gtp/GtpEngine.h"

namespace ladder {

// A candidate definition of a stone's worth, from the engine's measures of the stone.
struct Candidate {
  std::string name;
  bool change = false;  // the estimate change; otherwise the choice worth
  int bound = 0;        // held to -bound .. bound when above 0
  bool lossOnly = false;  // never above 0
  bool separate = false;  // measured by the separate evaluator, not by the opponent
  // The engine's unweighted worth under this definition.
  int16_t Worth(const varnok::platform::GtpStoneMeasures& m) const;
};
// The candidates the ladder compares; the first is the engine's choice worth unchanged, the
// separate ones come last.
const std::vector<Candidate>& Candidates();
// The index of a candidate by name, or -1.
int CandidateIndex(const std::string& name);

struct BoardSetup {
  int size = 9;
  uint32_t seed = 1;    // prepared stones and the random mover
  int maxMoves = 250;   // moves after the prepared stones, checked at the student's turn
};

// One move of the played board after the prepared stones, as the record took it.
struct PlayedMove {
  int col = 0, row = 0;
  int colour = 0;  // 0 black (student), 1 white (computer)
  int seq = 0;
  bool pass = false;
};

struct BoardResult {
  bool ok = false;
  std::string error;
  int moves = 0;          // after the prepared stones, the pass that ended the board not counted
  int studentMoves = 0;   // measured, passes included
  int studentPasses = 0;
  int marginHalfPoints = 0;  // black (student) - white by the territory count
  bool counted = false;
  double seconds = 0;
  double evaluationSeconds = 0;  // waits for the evaluation of the student's stones
  int studentStones = 0;
  // Per candidate: the stage-weighted worth sums of both sides, as the feed would sum them.
  std::vector<int32_t> studentSums, computerSums;
  // The feed's own sums (the engine's configured worth).
  int32_t feedStudentSum = 0, feedComputerSum = 0;
  bool evaluated = false;  // the separate candidates were measured
  double separateSeconds = 0;
  std::vector<PlayedMove> played;
  // Every measured student move in order: its move number and the engine's unweighted choice
  // worth (a stone), or the stage-weighted pass worth (a pass), for estimates built per move.
  struct StudentMove {
    int seq = 0;
    bool pass = false;
    int worth = 0;
  };
  std::vector<StudentMove> studentDetail;
};

// Plays one board. The engine must be installed as the bridge's engine (InstallAIEngine) and
// measure in choice mode so that every candidate can be formed. The board ends when the
// session ends it (a pass of each side with no computer stone between them), or at the
// student's first turn after maxMoves moves. The process-wide state of a headless test (the
// app's settings, the key-value store) is set up for the board and reset after it. With an evaluator (choice
// mode, not yet installed) the board is then measured again by it for the separate candidates;
// the evaluator is installed as the bridge's engine while it measures and uninstalled after.
BoardResult PlayBoard(varnok::platform::GtpEngine& engine, robot::Mover& student, const BoardSetup& setup,
                      std::shared_ptr<varnok::platform::GtpEngine> evaluator = nullptr);

// One game between two ladder students from a test's prepared start (drawn from the seed as
// the test draws it), black moving first, two passes or maxMoves ending it, counted as the
// test counts a board (half a point for white).
struct MatchResult {
  bool ok = false;
  std::string error;
  int moves = 0;
  int marginHalfPoints = 0;  // black - white
  double seconds = 0;
};
MatchResult PlayMatch(Student& black, Student& white, const BoardSetup& setup);

}  // namespace ladder
