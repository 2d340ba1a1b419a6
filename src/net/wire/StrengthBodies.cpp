/*
 * Converts the group-test bodies between their structs and the wire. Composite bodies call the
 * Write and Read of their parts in turn on the same message, so a part that took too few or too
 * many bytes would shift everything after it. List counts are checked against fixed limits in
 * TestLimits, not against the bytes left; a list shorter than its count is refused when a field
 * read runs past the end.
 */
#include "net/wire/StrengthBodies.h"

namespace varnok::wire {

namespace {

// Two numbers take 2 + 2 * 4 = 10 bytes. The int16 count must match the Count16 in ReadNumbers16.
void WriteNumbers16(JDMsgClass& msg, const std::vector<int32_t>& numbers) {
  msg.push(static_cast<int16_t>(numbers.size()));
  for (int32_t n : numbers) msg.push(n);
}

// Count16 refuses a negative count or one above kMaxRecords before the reserve, so a bad count
// never sizes the vector.
std::vector<int32_t> ReadNumbers16(WireReader& in) {
  const int n = in.Count16(TestLimits::kMaxRecords);
  std::vector<int32_t> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(in.I32());
  return out;
}

}  // namespace

void AllBoardsRequest::Write(JDMsgClass& msg) const {
  who.Write(msg);
  msg.push(tryLevel);
}

AllBoardsRequest AllBoardsRequest::Read(WireReader& in) {
  AllBoardsRequest r;
  r.who = BoardOwner::Read(in);
  r.tryLevel = in.I16();
  return r;
}

void AllBoardsReply::Write(JDMsgClass& msg) const {
  who.Write(msg);
  msg.push(tryLevel);
  msg.push(valueA);
  msg.push(valueB);
  msg.push(static_cast<int32_t>(records.size()));
  for (const BoardRecord& b : records) b.Write(msg);
}

AllBoardsReply AllBoardsReply::Read(WireReader& in) {
  AllBoardsReply r;
  r.who = BoardOwner::Read(in);
  r.tryLevel = in.I16();
  r.valueA = in.I32();
  r.valueB = in.I32();
  const int n = in.Count32(TestLimits::kMaxRecords);
  r.records.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) r.records.push_back(BoardRecord::Read(in));
  return r;
}

void BoardDataRequest::Write(JDMsgClass& msg) const {
  msg.push(tryLevel);
  WriteNumbers16(msg, boards);
  // The lists follow each other with no separator; the first count alone tells where the second
  // starts. Boards {3, 4} and data numbers {7} give 2 + (2 + 8) + (2 + 4) = 18 bytes with the try
  // level.
  WriteNumbers16(msg, dataNumbers);
}

BoardDataRequest BoardDataRequest::Read(WireReader& in) {
  BoardDataRequest r;
  r.tryLevel = in.I16();
  r.boards = ReadNumbers16(in);
  r.dataNumbers = ReadNumbers16(in);
  return r;
}

void BoardData::Write(JDMsgClass& msg) const {
  msg.push(valueA);
  msg.push(dataNo);
  msg.push(blackCount);
  msg.push(whiteCount);
  msg.push(valueB);
  msg.push(valueC);
  msg.push(valueD);
  msg.push(boardSize);
  // The int16 length goes ahead of the bytes, behind 12 bytes of fixed fields, so a record without
  // stones takes 14.
  msg.pushbuf(givenStones.data(), static_cast<int>(givenStones.size()));
}

BoardData BoardData::Read(WireReader& in) {
  BoardData d;
  d.valueA = in.I16();
  d.dataNo = in.I32();
  d.blackCount = in.U8();
  d.whiteCount = in.U8();
  d.valueB = in.U8();
  d.valueC = in.I8();
  d.valueD = in.I8();
  d.boardSize = in.U8();
  // A buffer is laid out as a text is: the raw bytes, none for a length of 0 or below.
  const std::string stones = in.RawText(TestLimits::kMaxMoveBytes);
  // The string is only a byte carrier: copying its whole range keeps zero bytes, and a char of -1
  // becomes 255 in the vector.
  d.givenStones.assign(stones.begin(), stones.end());
  return d;
}

void BoardDataReply::Write(JDMsgClass& msg) const {
  WriteNumbers16(msg, boards);
  msg.push(static_cast<int32_t>(data.size()));
  for (const BoardData& d : data) d.Write(msg);
}

BoardDataReply BoardDataReply::Read(WireReader& in) {
  BoardDataReply r;
  r.boards = ReadNumbers16(in);
  // Read on its own and not compared with the board list, so a reply with fewer records than
  // boards is accepted.
  const int n = in.Count32(TestLimits::kMaxRecords);
  r.data.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) r.data.push_back(BoardData::Read(in));
  return r;
}

void AddBoardsRequest::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(static_cast<int32_t>(boards.size()));
  for (const BoardBlock& b : boards) b.Write(msg);
}

AddBoardsRequest AddBoardsRequest::Read(WireReader& in) {
  AddBoardsRequest r;
  r.userNo = in.U32();
  const int n = in.Count32(TestLimits::kMaxRecords);
  r.boards.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) r.boards.push_back(BoardBlock::Read(in));
  return r;
}

void AddBoardsReply::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(boardCount);
}

AddBoardsReply AddBoardsReply::Read(WireReader& in) {
  AddBoardsReply r;
  r.userNo = in.U32();
  r.boardCount = in.I32();
  return r;
}

void AddBoardRequest::Write(JDMsgClass& msg) const { board.Write(msg); }

AddBoardRequest AddBoardRequest::Read(WireReader& in) { return {BoardBlock::Read(in)}; }

void AddBoardReply::Write(JDMsgClass& msg) const {
  who.Write(msg);
  msg.push(boardNo);
  msg.push(level);
  msg.push(testState);
  msg.push(result);
  msg.push(resultLevel);
  msg.push(value1);
}

AddBoardReply AddBoardReply::Read(WireReader& in) {
  AddBoardReply r;
  r.who = BoardOwner::Read(in);
  r.boardNo = in.U8();
  r.level = in.I16();
  r.testState = in.I8();
  r.result = in.I8();
  r.resultLevel = in.I16();
  r.value1 = in.I64();
  return r;
}

void TestHistoryRequest::Write(JDMsgClass& msg) const { msg.push(userNo); }

TestHistoryRequest TestHistoryRequest::Read(WireReader& in) {
  TestHistoryRequest r;
  // An empty body keeps userNo at 0; a body of 1 to 3 bytes throws in U32.
  if (in.Remaining() > 0) r.userNo = in.U32();
  return r;
}

void TestHistoryReply::Write(JDMsgClass& msg) const {
  msg.push(userNo);
  msg.push(static_cast<int16_t>(entries.size()));
  for (const TestHistoryEntry& e : entries) {
    msg.push(e.time);
    msg.push(e.level);
  }
}

TestHistoryReply TestHistoryReply::Read(WireReader& in) {
  TestHistoryReply r;
  r.userNo = in.U32();
  // History has its own limit, kMaxHistory; an entry takes 8 + 2 = 10 bytes.
  const int n = in.Count16(TestLimits::kMaxHistory);
  r.entries.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TestHistoryEntry e;
    e.time = in.I64();
    e.level = in.I16();
    r.entries.push_back(e);
  }
  return r;
}

}  // namespace varnok::wire
