#pragma once
// The robot student: plays black in a strength test only when the board is open to it, on
// the test screen as a person would (tapping the board view's intersections and the pass
// button) or on a headless test session (its moves handed to the session). Its moves come
// from a mover: a GTP engine (GNU Go at a given level) shown the board's moves so
// far, or a random legal mover.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BKPanData.h"

class RivovAdureFieldLayer;
class TestSession;

namespace robot {

// A student's move in board coordinates (row 0 = the bottom line); none = a pass.
struct Point {
  int col = 0;
  int row = 0;
};

class Mover {
 public:
  virtual ~Mover() = default;
  // Black's next move on the record's position; none for a pass.
  virtual std::optional<Point> Choose(const BKPanData& record) = 0;
  // Why the last Choose failed (an engine that did not answer), empty when it did not.
  virtual std::string Error() const { return {}; }
};

// A GTP engine as the mover: every turn it is given the board size and the record's moves
// (prepared stones, stones and passes in order) and asked for black's move; with a seed above
// 0 its random generator is set to it first, so the move depends on the position alone.
std::unique_ptr<Mover> MakeGtpMover(std::vector<std::string> command, int seed = 0, int64_t timeoutMicros = 20000000);
// GNU Go at that level (seeded as above).
std::unique_ptr<Mover> MakeGnuGoMover(int level, int seed = 0);
// Any legal point that does not fill one of black's own single-point eyes; a pass when none.
std::unique_ptr<Mover> MakeRandomMover(uint32_t seed);

class RobotStudent {
 public:
  // Plays on the screen, by taps.
  RobotStudent(RivovAdureFieldLayer* screen, std::unique_ptr<Mover> mover);
  // Plays the session itself, with no screen.
  RobotStudent(TestSession* session, std::unique_ptr<Mover> mover);

  // After this many stones on a board the robot only passes (keeps games short); 0: no limit.
  // The stones are counted on the board itself: black stones after the first `prepared` moves
  // of its record (by default the moves it held when the robot first saw it), so a board
  // resumed with a known start goes on exactly as it would have.
  void SetStoneLimit(int stones, int prepared = -1) {
    stoneLimit_ = stones;
    prepared_ = prepared;
  }
  // Looks at the test once: when a board is open to the student it plays one move (a stone,
  // or a pass) and returns true.
  bool Step();

  int Stones() const { return stones_; }
  int Passes() const { return passes_; }
  const std::string& Error() const { return error_; }

 private:
  bool TapPass();
  bool PlaceStone(int col, int row);

  RivovAdureFieldLayer* screen_ = nullptr;
  TestSession* session_;
  std::unique_ptr<Mover> mover_;
  int stoneLimit_ = 0;
  int prepared_ = -1;
  int start_ = 0;        // where the current board's own moves begin
  int stones_ = 0;       // on the current board
  int passes_ = 0;
  int64_t boardKey_ = 0;  // the record's game key: a new board resets the stone count
  std::string error_;
};

}  // namespace robot
