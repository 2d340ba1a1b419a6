/*
 * Converts between the test screen's boards and the wire bodies of the group-test messages. Each
 * request fills a body, and the Made helpers write it into a new message and add the header. Each
 * reply goes through ReadReply, which yields a whole body or nothing. BoardBlockOf and
 * TakeBoardRecord are the two directions of the same board fields and have to be kept in step.
 */
#include "strength/BTestExchange.h"

#include <string>

#include "platform/core/Log.h"

namespace wire = varnok::wire;

namespace {

// The returned pointer takes over m, so the caller must not release it separately.
JDMsgPtr Made(JDMsgClass* m, uint16_t command) {
  m->MakeHeader(command, true);
  return JDMsgPtr(m);
}

// The command number comes from the body type itself, so a request cannot go out under another
// body's number. The body is written first and the header made last.
template <class Body>
JDMsgPtr Made(const Body& body) {
  JDMsgClass* m = JDMsgClass::create();
  body.Write(*m);
  return Made(m, Body::kCommand);
}

template <class Body>
std::optional<Body> ReadReply(JDMsgClass& m) {
  std::string why;
  std::optional<Body> body = wire::TryRead<Body>(m, &why);
  if (!body) VLOG("BTestExchange: reply %d dropped: %s", static_cast<int>(Body::kCommand), why.c_str());
  return body;
}

}  // namespace

JDMsgPtr MakeBTestInfoAllReq(uint32_t userNo, int64_t groupKey, uint32_t studentNo, int16_t tryLevel) {
  // The braces fill the owner by position: owner, group key, student. The user and student numbers
  // have the same type, so the compiler would not notice them swapped.
  return Made(wire::AllBoardsRequest{{userNo, groupKey, studentNo}, tryLevel});
}

JDMsgPtr MakeBTestDataMultiReq(int16_t tryLevel, const std::vector<int32_t>& boards,
                               const std::vector<int32_t>& dataNumbers) {
  return Made(wire::BoardDataRequest{tryLevel, boards, dataNumbers});
}

// The board's send state, ending message number and test data stay local; none of them is put into
// the block.
wire::BoardBlock BoardBlockOf(const TestPanInfo2& b) {
  wire::BoardBlock block;
  block.who = {b.owner, b.groupKey, b.studentNo};
  block.board.boardNo = static_cast<uint8_t>(b.boardNo);
  block.board.studentWorthSum = b.studentWorthSum;
  block.board.computerWorthSum = b.computerWorthSum;
  block.board.studentMoves = b.studentMoves;
  block.board.status = b.status;
  block.board.level = b.level;
  block.board.boardSize = b.boardSize;
  block.board.moves = b.moves;
  return block;
}

// Copies the values unchecked. ApplyAllReply corrects the size and an odd move count afterwards,
// so another caller would have to do the same. The send state is left as it was.
void TakeBoardRecord(TestPanInfo2& b, const BTestBoardRecord& r) {
  b.studentWorthSum = r.studentWorthSum;
  b.computerWorthSum = r.computerWorthSum;
  b.studentMoves = r.studentMoves;
  b.status = r.status;
  b.level = r.level;
  b.boardSize = r.boardSize;
  b.moves = r.moves;
}

JDMsgPtr MakeBTestInfoMultiAddReq(uint32_t userNo, const std::vector<TestPanInfo2Ptr>& boards) {
  wire::AddBoardsRequest body;
  body.userNo = userNo;
  // Each entry is dereferenced, so the list must hold no null pointers. Every block carries its
  // own board's owner, independent of userNo.
  for (const auto& b : boards) body.boards.push_back(BoardBlockOf(*b));
  return Made(body);
}

JDMsgPtr MakeBTestInfoAddReq(const TestPanInfo2& board) { return Made(wire::AddBoardRequest{BoardBlockOf(board)}); }

std::optional<BTestAllReply> ReadBTestAllReply(JDMsgClass& m) { return ReadReply<BTestAllReply>(m); }
std::optional<BTestDataReply> ReadBTestDataReply(JDMsgClass& m) { return ReadReply<BTestDataReply>(m); }
std::optional<BTestMultiAddReply> ReadBTestMultiAddReply(JDMsgClass& m) { return ReadReply<BTestMultiAddReply>(m); }
std::optional<BTestAddReply> ReadBTestAddReply(JDMsgClass& m) { return ReadReply<BTestAddReply>(m); }
std::optional<BTestHisReply> ReadBTestHisReply(JDMsgClass& m) { return ReadReply<BTestHisReply>(m); }
