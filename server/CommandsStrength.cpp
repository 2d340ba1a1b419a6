// Strength tests: start, the boards of a test, prepared board data, board saves, history.
//
// The result of a test is decided here once every board of it has ended, by the grading rule
// the client shares (grading/Grading.h):
// - a board's level is recomputed from its sums by the step table;
// - the test's level is the level of its ended boards' pooled sums (every move of the test
//   counted once), and the test passes (result 1) when the try level reaches it, otherwise
//   fails (0). Tests finished before the pooled grading keep the level they were stored with
//   (then the median board level); the stored field is the same AStep either way.
//
// Saves carry absolute sums and no sequence number, so a resent or overtaken save could undo
// progress. A save is therefore ignored (the stored board is answered) when it holds fewer
// move bytes than the stored board, and an ended board (status 2) is final: it never goes
// back to playing and counts once towards the test's result.
#include <algorithm>

#include "grading/Grading.h"
#include "net/wire/StrengthBodies.h"
#include "platform/core/Log.h"
#include "server/CommandTable.h"
#include "net/wire/GroupBodies.h"

namespace varnok::server {

namespace {

// The board a save sent, as storage keeps it (the board number's byte read as int8, so a
// number past 127 is a negative one and refused).
BoardRecord StoredBoard(const wire::BoardBlock& sent) {
  BoardRecord b;
  b.owner = sent.who.owner;
  b.groupKey = sent.who.groupKey;
  b.studentNo = sent.who.studentNo;
  b.boardNo = static_cast<int8_t>(sent.board.boardNo);
  b.studentWorth = sent.board.studentWorthSum;
  b.computerWorth = sent.board.computerWorthSum;
  b.studentMoves = sent.board.studentMoves;
  b.status = sent.board.status;
  b.level = sent.board.level;
  b.boardSize = sent.board.boardSize;
  b.moves = sent.board.moves;
  return b;
}

// A stored board's record as the list of a test's boards sends it.
wire::BoardRecord SentRecord(const BoardRecord& b) {
  wire::BoardRecord r;
  r.boardNo = static_cast<uint8_t>(b.boardNo);
  r.studentWorthSum = b.studentWorth;
  r.computerWorthSum = b.computerWorth;
  r.studentMoves = b.studentMoves;
  r.status = b.status;
  r.level = b.level;
  r.boardSize = b.boardSize;
  r.moves = b.moves;
  return r;
}

}  // namespace

grading::StepTable CommandTable::StepTable() const {
  grading::StepTable table;
  for (const auto& s : config_.steps) table.push_back({s.aStep, s.scoreLimit, s.bStep, s.stepSub});
  return table;
}

int16_t CommandTable::BoardLevel(const BoardRecord& b) const {
  return grading::BoardLevel(StepTable(), {b.studentWorth, b.computerWorth, b.studentMoves});
}

std::pair<BoardRecord, TestRecord> CommandTable::SaveBoard(const BoardRecord& sent, int64_t now,
                                                          StudentView* read) {
  if (sent.boardNo < 0 || sent.boardNo >= config_.boardsPerTest ||
      (sent.boardSize != 9 && sent.boardSize != 13 && sent.boardSize != 19) ||
      sent.moves.size() % 2 != 0) {
    throw RequestError(kErrInvalidField);
  }
  StudentView view = read != nullptr ? std::move(*read)
                                     : storage_.ReadStudentView(sent.owner, sent.groupKey, sent.studentNo);
  if (!view.student) throw RequestError(kErrNotYours);
  auto& test = view.latestTest;
  if (!test) throw RequestError(kErrWrongState);
  auto& boards = view.boards;
  auto stored = std::find_if(boards.begin(), boards.end(),
                             [&](const BoardRecord& b) { return b.boardNo == sent.boardNo; });
  // A finished test, or a board already stored as ended, is final: resends change nothing.
  if (test->state == 2 || (stored != boards.end() && stored->status == 2)) {
    if (stored == boards.end()) throw RequestError(kErrWrongState);
    return {*stored, *test};
  }
  // An older save overtaken by a newer one (or resent after it) would take moves back.
  if (stored != boards.end() && sent.moves.size() < stored->moves.size()) {
    VLOG("save of board %d of student %u with %zu move bytes ignored: %zu stored", sent.boardNo, sent.studentNo,
         sent.moves.size(), stored->moves.size());
    return {*stored, *test};
  }
  BoardRecord b = sent;
  if (b.status == 2) b.level = BoardLevel(b);
  TestRecord t = *test;
  storage_.InTransaction([&] {
    storage_.PutBoard(b);
    if (stored != boards.end()) {
      *stored = b;
    } else {
      boards.push_back(b);
    }
    std::vector<grading::BoardSums> ended;
    for (const auto& x : boards) {
      if (x.status == 2 && x.boardNo >= 0 && x.boardNo < config_.boardsPerTest) {
        ended.push_back({x.studentWorth, x.computerWorth, x.studentMoves});
      }
    }
    if (static_cast<int>(ended.size()) < config_.boardsPerTest) return;
    const grading::TestGrade grade = grading::GradeTest(StepTable(), ended, t.tryLevel);
    t.state = 2;
    t.result = grade.passed ? 1 : 0;
    t.resultLevel = grade.level;
    t.finished = now;
    storage_.PutTest(t);
    StudentRecord s = OwnStudent(sent.owner, sent.groupKey, sent.studentNo);
    s.testStatus = 2;
    s.resultLevel = t.resultLevel;
    s.value2 = t.result;
    s.value1 = t.testId;
    storage_.PutStudent(s);
    History(sent.owner, "test " + std::to_string(t.testId) + " of student " + std::to_string(s.studentNo) +
                            " finished: level " + std::to_string(t.resultLevel) + (t.result ? ", passed" : ", failed"),
            now);
    VLOG("test %lld of student %u finished: level %d, %s", static_cast<long long>(t.testId),
         s.studentNo, t.resultLevel, t.result ? "passed" : "failed");
  });
  return {b, t};
}

JDMsgPtr CommandTable::OnTestStart(Call& call) {
  const auto [owner, groupKey, studentNo] = wire::TestStartRequest::Read(call.body);
  call.body.Finish();
  AddressSession(call, owner);
  GroupRecord g = OwnGroup(owner, groupKey);
  StudentRecord s = OwnStudent(owner, groupKey, studentNo);
  if (g.status != 2) throw RequestError(kErrWrongState);
  if (s.testStatus == 2) throw RequestError(kErrWrongState);
  if (s.testStatus == 0) {
    if (s.name.empty()) throw RequestError(kErrInvalidField);
    TestRecord t;
    t.owner = owner;
    t.groupKey = groupKey;
    t.studentNo = studentNo;
    t.tryLevel = s.tryLevel;
    t.state = 1;
    t.started = call.now;
    storage_.InTransaction([&] {
      storage_.PutTest(t);
      s.testStatus = 1;
      s.value1 = t.testId;
      storage_.PutStudent(s);
    });
    VLOG("test %lld of student %u started", static_cast<long long>(t.testId), studentNo);
  }
  return Answer(call, wire::TestStartReply{owner, s.value1, s.testStatus, s.value1});
}

JDMsgPtr CommandTable::OnAllBoards(Call& call) {
  const auto req = wire::AllBoardsRequest::Read(call.body);
  call.body.Finish();
  ReadAhead ahead;
  ahead.owner = req.who.owner;
  ahead.groupKey = req.who.groupKey;
  ahead.studentNo = req.who.studentNo;
  ReadAheadRows read;
  AddressSessionReading(call, req.who.owner, ahead, read);
  StudentView& view = read.student;
  if (!view.group || !view.student) throw RequestError(kErrNotYours);
  if (view.student->testStatus == 0) throw RequestError(kErrWrongState);
  const auto& boards = view.boards;
  // With prepared board data the client asks for it by data number (board number + 1);
  // without, value A equals value B and the client draws its own positions.
  wire::AllBoardsReply body;
  body.who = req.who;
  body.tryLevel = req.tryLevel;
  body.valueA = config_.boardData.empty() ? 0 : 1;
  body.valueB = 0;
  for (const auto& b : boards) body.records.push_back(SentRecord(b));
  return Answer(call, body);
}

JDMsgPtr CommandTable::OnBoardData(Call& call) {
  // The try level is not used: the prepared data is the same for every level.
  const auto req = wire::BoardDataRequest::Read(call.body);
  call.body.Finish();
  AddressSession(call);
  wire::BoardDataReply body;
  body.boards = req.boards;
  for (int32_t n : req.dataNumbers) {
    for (const auto& d : config_.boardData) {
      if (d.dataNo == n) {
        body.data.push_back(d);
        break;
      }
    }
  }
  return Answer(call, body);
}

JDMsgPtr CommandTable::OnAddBoards(Call& call) {
  const auto req = wire::AddBoardsRequest::Read(call.body);
  call.body.Finish();
  const uint32_t userNo = req.userNo;
  std::vector<BoardRecord> boards;
  for (const auto& b : req.boards) boards.push_back(StoredBoard(b));
  AddressSession(call, userNo);
  for (const auto& b : boards) {
    if (b.owner != userNo) throw RequestError(kErrNotYours);
  }
  storage_.InTransaction([&] {
    for (const auto& b : boards) SaveBoard(b, call.now);
  });
  return Answer(call, wire::AddBoardsReply{userNo, static_cast<int32_t>(boards.size())});
}

JDMsgPtr CommandTable::OnAddBoard(Call& call) {
  const BoardRecord sent = StoredBoard(wire::AddBoardRequest::Read(call.body).board);
  call.body.Finish();
  ReadAhead ahead;
  ahead.owner = sent.owner;
  ahead.groupKey = sent.groupKey;
  ahead.studentNo = sent.studentNo;
  ReadAheadRows read;
  AddressSessionReading(call, sent.owner, ahead, read);
  auto [board, test] = SaveBoard(sent, call.now, &read.student);
  wire::AddBoardReply body;
  body.who = {board.owner, board.groupKey, board.studentNo};
  body.boardNo = static_cast<uint8_t>(board.boardNo);
  body.level = board.level;
  body.testState = test.state;
  body.result = test.result;
  body.resultLevel = test.resultLevel;
  body.value1 = test.testId;
  return Answer(call, body);
}

JDMsgPtr CommandTable::OnTestHistory(Call& call) {
  // The history is the sender's own finished tests: the body is empty or the sender's user
  // number, and nothing more.
  const auto req = wire::TestHistoryRequest::Read(call.body);
  call.body.Finish();
  Session& s = AddressSession(call, req.userNo);
  wire::TestHistoryReply body;
  body.userNo = s.userNo;
  for (const auto& t : storage_.ListFinishedTests(s.userNo, 100)) body.entries.push_back({t.finished, t.resultLevel});
  // Answered as this request's reply (3505); the client takes the same body under 3507.
  return Answer(call, body);
}

}  // namespace varnok::server
