#pragma once
// The rules engine of one board: legality (bounds, occupied, suicide, ko), placement with
// captures, take-back, and the questions about stones, strings, captures and analysis boards.
// Nothing here throws; failures are the negative codes of JSTypes.h, kept by GetErrorCode().
#include <cstdint>
#include <vector>

#include "engine/JSTypes.h"

namespace JSEngine {

class JSBud;

class JSMain {
 public:
  JSMain();
  ~JSMain();
  JSMain(const JSMain&) = delete;
  JSMain& operator=(const JSMain&) = delete;

  // Sizes every component for size (at most 19; larger sizes change nothing) and switches the analysis off.
  void Init(int size);
  // Same as Init.
  void InitGame(int size) { Init(size); }
  // Sets the move counter, clears every component and computes the full boards of the empty board.
  void NewGame(int16_t moveCount);
  // Switches the analysis (territory progress, sub-areas, safety) on or off; follow with NewGame.
  void SetExtraFlag(bool on);

  // 1 when a stone of colour may be placed at (col, row); else 0 with the error code set
  // (-1005 once the game holds JS_MAX_STONES stones).
  int EnabledPutStone(int col, int row, int color);
  // Places a stone of the current colour; 0 while not initialised. Returns the legality answer.
  int PutStone(int col, int row);
  // Sets the current colour, then places. Returns the legality answer.
  int PutStoneColor(int col, int row, int color);
  // Same as PutStoneColor.
  int PutStoneColorIn(int col, int row, int color) { return PutStoneColor(col, row, color); }
  // Takes back the last stone (passes made after it are forgotten); -1601 (and no change)
  // when there is none.
  void TakeBack();
  // A pass: lifts the ko ban of the last capture. Changes no stone and no counter.
  void Pass();
  // Takes back a pass made after the last stone, restoring the ban it lifted; -1601 (and no
  // change) when no pass follows the last stone.
  void TakeBackPass();
  // Passes made since the last stone.
  int PassesSinceLastStone() const;
  // The last error code (0 = none).
  int16_t GetErrorCode() const;

  // Stone iteration (cursor); -1 (0 where noted) before the first stone. Coordinates 1-based.
  int First();
  int Next();
  int GetCol() const;
  int GetRow() const;
  int GetColor() const;
  int GetDied() const;
  // The same for stone seq, coordinates 0-based.
  int GetCol(int16_t seq) const;
  int GetRow(int16_t seq) const;
  int GetColor(int16_t seq) const;
  int GetDied(int16_t seq) const;
  // Sequence number of the stone on the point, -1 for empty.
  int16_t GetSeq(int col, int row) const;
  // String number of the stone on the point, -1 for empty.
  int16_t GetStringNo(int col, int row) const;
  // String number of stone seq.
  int16_t GetStringNo(int16_t seq) const;
  // Stones of the string containing stone seq.
  int GetStringStoneCount(int16_t seq) const;
  // Sequence number of the i-th stone of a string.
  int16_t GetChildSeqNo(int16_t stringNo, int i) const;
  // Liberties of the string containing stone seq.
  int GetStringSpaceCountBySeq(int16_t seq) const;

  // Iteration over the stones the last placed stone captured; coordinates 1-based.
  int KillFirst();
  int KillNext();
  int16_t KillSeq() const;
  int KillGetCol() const;
  int KillGetRow() const;
  // Stones put back on the board by the last take-back.
  int TakeBackKillCount() const;
  int16_t TakeBackKillGetSeq(int i) const;

  // Safety value of a point for a colour; off the board: error -1000 and 0.
  int SafetyCheck(int col, int row, int color);
  // Territory progress value of a colour at a point; values above 4 read as 0.
  int GetPanSpaceChasu(int col, int row, int color) const;
  // Move distance of the sub-area record of stone seq at a point; values above 4 read as 0.
  int GetBoardSpaceSub(int16_t seq, int col, int row) const;

  // Board size (0 before Init).
  int GetSize() const { return size_; }
  // Stones placed so far (the next stone's sequence number).
  int16_t GetMoveCount() const { return moveCount_; }
  // The colour PutStone uses.
  int8_t GetCurrentColor() const { return currentColour_; }
  // Whether a successful Init happened.
  bool IsInitialised() const { return initialised_; }
  // The bundle, for the analysis readers and consistency checks.
  const JSBud& Bud() const { return *bud_; }
  JSBud& Bud() { return *bud_; }

 private:
  int PutStoneWork(int col, int row);

  int8_t size_ = 0;
  bool initialised_ = false;
  JSBud* bud_ = nullptr;
  int16_t moveCount_ = 0;
  int16_t takeBackFloor_ = 0;
  int8_t currentColour_ = JS_BLACK;  // black moves first unless told otherwise
  int16_t stoneCursor_ = 0;
  int16_t killCursor_ = 0;
  // The stone count at each pass of the current line of play, oldest first.
  std::vector<int> passes_;
};

}  // namespace JSEngine
