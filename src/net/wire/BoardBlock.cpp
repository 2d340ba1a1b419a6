/*
 * Turns a board and the student it belongs to into message fields and back. Each Read takes the
 * fields in the order and widths its Write pushed them, because the body carries no field names to
 * go by. BoardBlock sends the owner first and the record second, and either part can also be used
 * alone.
 */
#include "net/wire/BoardBlock.h"

namespace varnok::wire {

void BoardOwner::Write(JDMsgClass& msg) const {
  msg.push(owner);
  msg.push(groupKey);
  msg.push(studentNo);
}

BoardOwner BoardOwner::Read(WireReader& in) {
  BoardOwner o;
  o.owner = in.U32();
  o.groupKey = in.I64();
  o.studentNo = in.U32();
  return o;
}

void BoardRecord::Write(JDMsgClass& msg) const {
  msg.push(boardNo);
  msg.push(studentWorthSum);
  msg.push(computerWorthSum);
  msg.push(studentMoves);
  msg.push(status);
  msg.push(level);
  msg.push(boardSize);
  // The cast gives the two-byte count that Count16 expects. Write does not check the size, so a
  // caller must keep moves within kMaxMoveBytes or the reader refuses the record.
  msg.push(static_cast<int16_t>(moves.size()));
  for (uint8_t v : moves) msg.push(v);
}

BoardRecord BoardRecord::Read(WireReader& in) {
  BoardRecord r;
  r.boardNo = in.U8();
  r.studentWorthSum = in.I32();
  r.computerWorthSum = in.I32();
  r.studentMoves = in.I32();
  r.status = in.I8();
  r.level = in.I16();
  r.boardSize = in.U8();
  // The count is bounded before anything is reserved; each byte is checked against the end.
  const int n = in.Count16(TestLimits::kMaxMoveBytes);
  r.moves.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) r.moves.push_back(in.U8());
  return r;
}

void BoardBlock::Write(JDMsgClass& msg) const {
  who.Write(msg);
  board.Write(msg);
}

BoardBlock BoardBlock::Read(WireReader& in) {
  BoardBlock b;
  b.who = BoardOwner::Read(in);
  b.board = BoardRecord::Read(in);
  return b;
}

}  // namespace varnok::wire
