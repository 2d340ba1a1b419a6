/*
 * Wraps one JSBud, which it creates and owns, in a checked interface: a move must pass a legality
 * test before it reaches the bundle, and many queries test their indices and answer -1 or 0 for
 * bad ones. Init has to succeed before any stone is accepted. A move then goes through
 * EnabledPutStone and PutStoneWork into the bundle, while TakeBack runs the bundle's undo. Passes
 * are not stones; they are kept as stone counts in passes_, which decides whether the ko ban of
 * the last capture holds.
 */
#include "engine/JSMain.h"

#include "engine/JSBud.h"
#include "engine/JSLiveCount.h"

namespace JSEngine {

JSMain::JSMain() : bud_(new JSBud()) { live::mains.Up(); }

JSMain::~JSMain() {
  delete bud_;
  live::mains.Down();
}

void JSMain::Init(int size) {
  // A refused size leaves an earlier board and game as they were; before the first success,
  // placements keep being refused.
  if (size > JS_MAX_SIZE || size < 1) return;
  size_ = static_cast<int8_t>(size);
  bud_->SetSize(size);
  bud_->Init();
  bud_->SetExtraFlag(false);
  initialised_ = true;
}

void JSMain::NewGame(int16_t moveCount) {
  moveCount_ = moveCount;
  stoneCursor_ = killCursor_ = 0;
  // Passes hold stone counts of the old game and could otherwise match stones of the new one.
  passes_.clear();
  bud_->Clear();
  bud_->WorkAll();
}

void JSMain::SetExtraFlag(bool on) { bud_->SetExtraFlag(on); }

int JSMain::EnabledPutStone(int col, int row, int color) {
  if (!initialised_) {
    bud_->errorCode = JS_ERR_OUT_OF_BOARD;
    return 0;
  }
  // Sequence numbers and the move counter are 16-bit; one more stone would wrap them into
  // negative numbers that index outside every list.
  if (bud_->stone.Count() >= JS_MAX_STONES || moveCount_ >= INT16_MAX) {
    bud_->errorCode = JS_ERR_MOVE_LIMIT;
    return 0;
  }
  return bud_->EnabledPutStone(col, row, color, static_cast<int16_t>(bud_->stone.Count()));
}

int JSMain::PutStone(int col, int row) {
  if (!initialised_) return 0;
  bud_->errorCode = 0;
  return PutStoneWork(col, row);
}

int JSMain::PutStoneColor(int col, int row, int color) {
  bud_->errorCode = 0;
  // The colour is stored before the legality test, so it stays current even when the move is
  // refused.
  currentColour_ = static_cast<int8_t>(color);
  return PutStoneWork(col, row);
}

int JSMain::PutStoneWork(int col, int row) {
  const int ok = EnabledPutStone(col, row, currentColour_);
  // A refusal returns before the counter and the colour change, so the same side stays to move.
  if (ok != 1) return ok;
  // The sequence number must stay in step with the move list; a counter moved by NewGame(n)
  // with n != 0 would index past the records.
  bud_->WorkOne(static_cast<int16_t>(bud_->stone.Count()), static_cast<int8_t>(col), static_cast<int8_t>(row),
                currentColour_);
  ++moveCount_;
  currentColour_ = GetReverseColor(currentColour_);
  return ok;
}

void JSMain::TakeBack() {
  bud_->errorCode = 0;
  if (moveCount_ > takeBackFloor_ && bud_->stone.Count() > 0) {
    while (!passes_.empty() && passes_.back() >= bud_->stone.Count()) passes_.pop_back();
    bud_->Murgi();
    // A pass between the stone now last and the one taken back still lifts that stone's ban.
    if (PassesSinceLastStone() > 0) bud_->kill.koSeq = -1;
    --moveCount_;
    currentColour_ = GetReverseColor(currentColour_);
  } else {
    bud_->errorCode = JS_ERR_NO_TAKEBACK;
  }
}

void JSMain::Pass() {
  bud_->errorCode = 0;
  // Storing the stone count fixes the place of the pass in the line of play; the current colour
  // does not change here.
  passes_.push_back(bud_->stone.Count());
  bud_->kill.koSeq = -1;
}

void JSMain::TakeBackPass() {
  bud_->errorCode = 0;
  if (PassesSinceLastStone() == 0) {
    bud_->errorCode = JS_ERR_NO_TAKEBACK;
    return;
  }
  passes_.pop_back();
  // An earlier pass since the same stone still keeps the ban lifted.
  if (PassesSinceLastStone() > 0) return;
  // The ban of the last stone is back as it was when that stone was placed.
  bud_->kill.koSeq = -1;
  const int count = bud_->stone.Count();
  if (count > 0) {
    const StoneInfo& last = bud_->stone.Get(count - 1);
    // Passes change no stone, so the board is still as the last stone left it and the ko test can
    // be run again.
    bud_->kill.CheckPae(last.seq, last.color);
  }
}

int JSMain::PassesSinceLastStone() const {
  int n = 0;
  // Counts do not decrease along the list, so the scan from the back can stop at the first
  // mismatch: {3, 5, 5} with 5 stones gives 2.
  for (auto it = passes_.rbegin(); it != passes_.rend() && *it == bud_->stone.Count(); ++it) ++n;
  return n;
}

int16_t JSMain::GetErrorCode() const { return bud_->errorCode; }

int JSMain::First() {
  stoneCursor_ = 0;
  return bud_->stone.Count() > 0 ? 1 : 0;
}
int JSMain::Next() {
  // Past the last stone the cursor keeps counting, and the getters then answer -1, or 0 for
  // GetDied.
  ++stoneCursor_;
  return stoneCursor_ < bud_->stone.Count() ? 1 : 0;
}
// The int16_t cursor selects the 0-based overload; column 0 becomes 1, while -1 stays -1.
int JSMain::GetCol() const { return GetCol(stoneCursor_) < 0 ? -1 : GetCol(stoneCursor_) + 1; }
int JSMain::GetRow() const { return GetRow(stoneCursor_) < 0 ? -1 : GetRow(stoneCursor_) + 1; }
int JSMain::GetColor() const { return GetColor(stoneCursor_); }
int JSMain::GetDied() const { return GetDied(stoneCursor_); }

int JSMain::GetCol(int16_t seq) const {
  if (seq < 0 || seq >= bud_->stone.Count()) return -1;
  return bud_->stone.Get(seq).col;
}
int JSMain::GetRow(int16_t seq) const {
  if (seq < 0 || seq >= bud_->stone.Count()) return -1;
  return bud_->stone.Get(seq).row;
}
int JSMain::GetColor(int16_t seq) const {
  if (seq < 0 || seq >= bud_->stone.Count()) return -1;
  return bud_->stone.Get(seq).color;
}
int JSMain::GetDied(int16_t seq) const {
  if (seq < 0 || seq >= bud_->kill.Count()) return 0;
  return bud_->kill.Info(seq).died;
}

int16_t JSMain::GetSeq(int col, int row) const {
  if (!bud_->OnBoard(col, row)) return -1;
  return bud_->pan.array[col][row];
}
int16_t JSMain::GetStringNo(int col, int row) const {
  if (!bud_->OnBoard(col, row)) return -1;
  return bud_->StringAt(col, row);
}
int16_t JSMain::GetStringNo(int16_t seq) const {
  if (seq < 0 || seq >= bud_->string.Count()) return -1;
  return bud_->string.StringNo(seq);
}
int JSMain::GetStringStoneCount(int16_t seq) const {
  int16_t s = GetStringNo(seq);
  return s < 0 ? 0 : bud_->string.Info(s).stoneCount;
}
int16_t JSMain::GetChildSeqNo(int16_t stringNo, int i) const { return bud_->string.GetChildSeqNo(stringNo, i); }
int JSMain::GetStringSpaceCountBySeq(int16_t seq) const {
  int16_t s = GetStringNo(seq);
  return s < 0 ? 0 : bud_->string.Info(s).libertyCount;
}

int JSMain::KillFirst() {
  // The list belongs to the newest stone, so after placing or taking back a stone the iteration
  // has to start again here.
  killCursor_ = 0;
  return bud_->kill.KillCount() > 0 ? 1 : 0;
}
int JSMain::KillNext() {
  ++killCursor_;
  return killCursor_ < bud_->kill.KillCount() ? 1 : 0;
}
int16_t JSMain::KillSeq() const { return bud_->kill.KillSeq(killCursor_); }
int JSMain::KillGetCol() const {
  int c = bud_->kill.KillGetCol(killCursor_);
  return c < 0 ? -1 : c + 1;
}
int JSMain::KillGetRow() const {
  int r = bud_->kill.KillGetRow(killCursor_);
  return r < 0 ? -1 : r + 1;
}
int JSMain::TakeBackKillCount() const { return static_cast<int>(bud_->kill.TakeBackStones().size()); }
int16_t JSMain::TakeBackKillGetSeq(int i) const {
  const auto& v = bud_->kill.TakeBackStones();
  if (i < 0 || i >= static_cast<int>(v.size())) return -1;
  return v[static_cast<size_t>(i)];
}

int JSMain::SafetyCheck(int col, int row, int color) {
  // Only a bad argument sets errorCode; a valid call does not reset it here, so an earlier code
  // can remain.
  if (!bud_->OnBoard(col, row) || (color != JS_BLACK && color != JS_WHITE)) {
    bud_->errorCode = JS_ERR_OUT_OF_BOARD;
    return 0;
  }
  return bud_->safety.GetSafety(col, row, color);
}

int JSMain::GetPanSpaceChasu(int col, int row, int color) const {
  if (!bud_->OnBoard(col, row) || (color != JS_BLACK && color != JS_WHITE)) return 0;
  int v = bud_->chasu.GetLimb(color, col, row);
  // A 4 is returned as 4 but a 5 as 0, so the answer 0 stands both for a stored 0 and for a value
  // above the range.
  return v > 4 ? 0 : v;
}

int JSMain::GetBoardSpaceSub(int16_t seq, int col, int row) const {
  if (!bud_->OnBoard(col, row)) return 0;
  // Sub-area records are indexed by stone number, so a stone without a record answers 0.
  if (seq < 0 || seq >= bud_->spaceSub.Count()) return 0;
  int v = bud_->spaceSub.GetMoveDistance(seq, col, row);
  return v > 4 ? 0 : v;
}

}  // namespace JSEngine
