#pragma once
// The feed that hands a board's stones to the computer engine one at a time and measures
// each played stone from the engine's evaluation. Main thread; the engine evaluates in its
// own thread and is only polled.
//
// Every feed item carries its own sequence number and kind, and a move is measured from the
// item, never from the record's last move: a pass made while a stone is being evaluated must
// not turn that stone's measurement into a pass's.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "engine/GoMove.h"
#include "platform/gtp/AIEngineService.h"

// One stone waiting to be evaluated.
class PBDolInfo : public Poco::RefCountedObject {
 public:
  static PBDolInfo* create();
  GoMove stone;           // colour 0 black (student), 1 white (computer)
  int8_t showScore = 0;   // set for stones played during the game
  int8_t evaluate = 0;    // the stone's played flag: clear for prepared stones
  int16_t seq = 0;        // the move's sequence number in the record
  static int _count;

 protected:
  PBDolInfo() { ++_count; }
  ~PBDolInfo() override { --_count; }
};
using PBDolInfoPtr = Poco::AutoPtr<PBDolInfo>;

// One measured move.
struct MeasuredMove {
  int colour = 1;  // 1 student, 2 computer (the side, as the sums count it)
  int seq = 0;
  bool stone = true;
  int16_t score = 0;
  int32_t worth = 0;  // weighted by the stage of the game
};

// The running sums of a board.
struct ScoreBlock {
  int32_t lastStudentScore = 0, lastStudentWorth = 0, lastComputerScore = 0, lastComputerWorth = 0;
  int32_t studentMoves = 0;
  int32_t studentScoreSum = 0, computerScoreSum = 0, studentWorthSum = 0, computerWorthSum = 0;
  int32_t consecutivePasses = 0;  // student passes since the student's last measured stone
  void Reset() { *this = ScoreBlock(); }
  // Adds a measurement to the sums of its side.
  void Add(const MeasuredMove& m);
};

class TestFeed {
 public:
  // PBInitGame: a new board of that size in the engine (none: every read is 0 and the engine
  // is not ready), and every stone of the move codes (two bytes each; passes are skipped)
  // queued with evaluate = its played flag.
  void Start(std::shared_ptr<varnok::platform::AIEngineService> engine, int size,
             const std::vector<uint8_t>& moveBytes);
  // Queues a stone played during the game with its sequence number.
  void Queue(const GoMove& stone, int seq);
  // One tick (every 0.1 s): nothing while the engine is busy; else measure the current item
  // (returned when it is a played stone) and drop it; else hand the next item over; else
  // clear the busy flag.
  std::optional<MeasuredMove> Tick();
  // A pass of colour (1 or 2) as move seq, measured at once (passes never reach the engine).
  MeasuredMove MeasurePass(int colour, int seq);

  // The feed's busy flag: work queued, handed over or not yet read.
  bool Busy() const { return busy_; }
  // The computer may be asked for its move: nothing queued, nothing unread, the feed's flag
  // clear and the engine idle.
  bool ReadyForComputer();
  // The engine can answer (see AIEngineService::IsReady).
  bool EngineReady() { return engine_ && engine_->IsReady(); }
  // The engine is working (a valuation or a choice).
  bool EngineBusy() { return engine_ && engine_->Busy(); }
  // The engine of the board in play, or null.
  varnok::platform::AIEngineService* Engine() const { return engine_.get(); }
  // Items not yet measured, and items since Start (the progress mark).
  int Waiting() const { return static_cast<int>(queue_.size()) + (current_ ? 1 : 0); }
  int Started() const { return started_; }
  // True while the item with that sequence number is queued or being evaluated.
  bool Holds(int seq) const;
  // True while a played stone of that colour (0 black, 1 white) is queued or being evaluated.
  bool HoldsStone(int colour) const;
  // Stops feeding (StopAutoCheckSchedule): the queue is dropped; an item being evaluated
  // is left to finish in the engine.
  void Stop();

  ScoreBlock& Score() { return score_; }
  const ScoreBlock& Score() const { return score_; }

 private:
  std::shared_ptr<varnok::platform::AIEngineService> engine_;
  std::deque<PBDolInfoPtr> queue_;
  PBDolInfoPtr current_;
  bool busy_ = false;
  int started_ = 0;
  ScoreBlock score_;
};
