/*
 * Plays a test board on a game record alone, handing back the record's last move after each stone
 * or pass that is accepted.
 */
#include "strength/TestBoardSurface.h"

RecordSurface::RecordSurface(int size) {
  // Any other size leaves record_ null, and the methods below use it unchecked, so Valid() has to
  // be asked first.
  if (size != 9 && size != 13 && size != 19) return;
  record_ = BKPanData::create(size);
  if (record_) record_->SetExtraFlag(true);
}

std::optional<PlacedMove> RecordSurface::Last() const {
  const BKDolData* d = record_->GetLastDol();
  if (!d) return std::nullopt;
  return PlacedMove{d->seq, d->GetCodeA(), d->GetCodeB()};
}

int RecordSurface::PlacePrepared(int col, int row, int colour) { return record_->PrevDol(col, row, colour); }

void RecordSurface::ReplayPass(int colour) { record_->PassDol(colour); }

std::optional<PlacedMove> RecordSurface::Place(const GoMove& stone, bool) {
  if (!stone.IsStone() || record_->PutDolColor(stone.col, stone.row, stone.colour) < 1) return std::nullopt;
  next_ = 1 - stone.colour;
  return Last();
}

// The lock stops only the student: a pass by the program is recorded on a locked board too.
std::optional<PlacedMove> RecordSurface::Pass(int colour, bool byProgram) {
  // A locked board takes no pass of the student's, as the board view takes none.
  if (!byProgram && locked_) return std::nullopt;
  record_->PassDol(colour);
  next_ = 1 - colour;
  return Last();
}
