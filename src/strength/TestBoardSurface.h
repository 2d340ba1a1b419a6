#pragma once
// The board a test session plays on: the game record of the board in play and whatever shows
// it. On the test screen it is the board view (every stone drawn as it is placed, touches
// placing the student's stones); a headless session plays on the record alone
// (RecordSurface). The session decides every move; a surface only places, draws and locks.
#include <optional>

#include "board/BKPanData.h"
#include "engine/GoMove.h"

// A stone the surface placed: the record's sequence number and two-byte code of the move.
struct PlacedMove {
  int seq = 0;
  uint8_t codeA = 0, codeB = 0;
};

class TestBoardSurface {
 public:
  virtual ~TestBoardSurface() = default;
  // The record of the board in play (never null).
  virtual BKPanData* Record() = 0;
  // A prepared (or restored) stone, placed as a preset stone; below 1 when refused.
  virtual int PlacePrepared(int col, int row, int colour) = 0;
  // A stored pass replayed as a pass (restoring a board).
  virtual void ReplayPass(int colour) = 0;
  // Places a stone (by the program or for the student); none when the rules refuse it.
  virtual std::optional<PlacedMove> Place(const GoMove& stone, bool byProgram) = 0;
  // Records a pass of that colour; none when the board refuses it (locked).
  virtual std::optional<PlacedMove> Pass(int colour, bool byProgram) = 0;
  // The colour the next stone placed by a touch takes.
  virtual void SetNextColour(int colour) = 0;
  virtual void SetLocked(bool locked) = 0;
  virtual bool Locked() const = 0;
  // Before a board is counted: clears the count and take-back marks; after it: the pass marks.
  virtual void ClearMarks() {}
  virtual void ClearPassMark() {}
};

// The record alone: what a headless session plays on.
class RecordSurface final : public TestBoardSurface {
 public:
  // A record of that size with the test board's analysis switched on; Valid() false when the
  // size cannot be played.
  explicit RecordSurface(int size);
  bool Valid() const { return record_.get() != nullptr; }
  BKPanData* Record() override { return record_.get(); }
  int PlacePrepared(int col, int row, int colour) override;
  void ReplayPass(int colour) override;
  std::optional<PlacedMove> Place(const GoMove& stone, bool byProgram) override;
  std::optional<PlacedMove> Pass(int colour, bool byProgram) override;
  void SetNextColour(int colour) override { next_ = colour; }
  void SetLocked(bool locked) override { locked_ = locked; }
  bool Locked() const override { return locked_; }

 private:
  std::optional<PlacedMove> Last() const;
  Poco::AutoPtr<BKPanData> record_;
  int next_ = 0;
  bool locked_ = true;
};
