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
#include "platform/core/Log.h"
#include "server/CommandTable.h"
#include "net/wire/GroupBodies.h"

namespace varnok::server {

namespace {
constexpr int kMaxMoveBytes = 2048;
constexpr int kMaxListed = 32;
}  // namespace

grading::StepTable CommandTable::StepTable() const {
  grading::StepTable table;
  for (const auto& s : config_.steps) table.push_back({s.aStep, s.scoreLimit, s.bStep, s.stepSub});
  return table;
}

int16_t CommandTable::BoardLevel(const BoardRecord& b) const {
  return grading::BoardLevel(StepTable(), {b.studentWorth, b.computerWorth, b.studentMoves});
}

BoardRecord CommandTable::ReadBoardBlock(Call& call) {
  BoardRecord b;
  b.owner = call.body.U32();
  b.groupKey = call.body.I64();
  b.studentNo = call.body.U32();
  b.boardNo = call.body.I8();
  b.studentWorth = call.body.I32();
  b.computerWorth = call.body.I32();
  b.studentMoves = call.body.I32();
  b.status = call.body.I8();
  b.level = call.body.I16();
  b.boardSize = call.body.U8();
  int n = call.body.Count16(kMaxMoveBytes);
  b.moves.reserve(n);
  for (int i = 0; i < n; ++i) b.moves.push_back(call.body.U8());
  return b;
}

void CommandTable::WriteBoardRecord(JDMsgClass& m, const BoardRecord& b) const {
  m.push(static_cast<uint8_t>(b.boardNo));
  m.push(b.studentWorth);
  m.push(b.computerWorth);
  m.push(b.studentMoves);
  m.push(b.status);
  m.push(b.level);
  m.push(b.boardSize);
  m.push(static_cast<int16_t>(b.moves.size()));
  for (uint8_t v : b.moves) m.push(v);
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
  JDMsgPtr r = Reply(call);
  wire::TestStartReply{owner, s.value1, s.testStatus, s.value1}.Write(*r);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnAllBoards(Call& call) {
  uint32_t userNo = call.body.U32();
  int64_t groupKey = call.body.I64();
  uint32_t studentNo = call.body.U32();
  int16_t tryLevel = call.body.I16();
  call.body.Finish();
  ReadAhead ahead;
  ahead.owner = userNo;
  ahead.groupKey = groupKey;
  ahead.studentNo = studentNo;
  ReadAheadRows read;
  AddressSessionReading(call, userNo, ahead, read);
  StudentView& view = read.student;
  if (!view.group || !view.student) throw RequestError(kErrNotYours);
  if (view.student->testStatus == 0) throw RequestError(kErrWrongState);
  const auto& boards = view.boards;
  // With prepared board data the client asks for it by data number (board number + 1);
  // without, value A equals value B and the client draws its own positions.
  int32_t valueA = config_.boardData.empty() ? 0 : 1;
  int32_t valueB = 0;
  JDMsgPtr r = Reply(call);
  r->push(userNo);
  r->push(static_cast<int64_t>(groupKey));
  r->push(studentNo);
  r->push(tryLevel);
  r->push(valueA);
  r->push(valueB);
  r->push(static_cast<int32_t>(boards.size()));
  for (const auto& b : boards) WriteBoardRecord(*r, b);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnBoardData(Call& call) {
  call.body.I16();  // try level; the prepared data is the same for every level
  int boardCount = call.body.Count16(kMaxListed);
  std::vector<int32_t> boards;
  for (int i = 0; i < boardCount; ++i) boards.push_back(call.body.I32());
  int dataCount = call.body.Count16(kMaxListed);
  std::vector<int32_t> wanted;
  for (int i = 0; i < dataCount; ++i) wanted.push_back(call.body.I32());
  call.body.Finish();
  AddressSession(call);
  std::vector<const BoardDataRow*> rows;
  for (int32_t n : wanted) {
    for (const auto& d : config_.boardData) {
      if (d.dataNo == n) {
        rows.push_back(&d);
        break;
      }
    }
  }
  JDMsgPtr r = Reply(call);
  r->push(static_cast<int16_t>(boards.size()));
  for (int32_t b : boards) r->push(b);
  r->push(static_cast<int32_t>(rows.size()));
  for (const BoardDataRow* d : rows) {
    r->push(d->valueA);
    r->push(d->dataNo);
    r->push(d->blackCount);
    r->push(d->whiteCount);
    r->push(d->valueB);
    r->push(d->valueC);
    r->push(d->valueD);
    r->push(d->boardSize);
    r->pushbuf(d->givenStones.data(), static_cast<int>(d->givenStones.size()));
  }
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnAddBoards(Call& call) {
  uint32_t userNo = call.body.U32();
  int count = call.body.Count32(kMaxListed);
  std::vector<BoardRecord> boards;
  for (int i = 0; i < count; ++i) boards.push_back(ReadBoardBlock(call));
  call.body.Finish();
  AddressSession(call, userNo);
  for (const auto& b : boards) {
    if (b.owner != userNo) throw RequestError(kErrNotYours);
  }
  storage_.InTransaction([&] {
    for (const auto& b : boards) SaveBoard(b, call.now);
  });
  JDMsgPtr r = Reply(call);
  r->push(userNo);
  r->push(static_cast<int32_t>(boards.size()));
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnAddBoard(Call& call) {
  BoardRecord sent = ReadBoardBlock(call);
  call.body.Finish();
  ReadAhead ahead;
  ahead.owner = sent.owner;
  ahead.groupKey = sent.groupKey;
  ahead.studentNo = sent.studentNo;
  ReadAheadRows read;
  AddressSessionReading(call, sent.owner, ahead, read);
  auto [board, test] = SaveBoard(sent, call.now, &read.student);
  JDMsgPtr r = Reply(call);
  r->push(board.owner);
  r->push(static_cast<int64_t>(board.groupKey));
  r->push(board.studentNo);
  r->push(static_cast<uint8_t>(board.boardNo));
  r->push(board.level);
  r->push(test.state);
  r->push(test.result);
  r->push(test.resultLevel);
  r->push(static_cast<int64_t>(test.testId));
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnTestHistory(Call& call) {
  // The history is the sender's own finished tests: the body is empty or the sender's user
  // number, and nothing more.
  uint32_t userNo = call.body.Remaining() > 0 ? call.body.U32() : 0;
  call.body.Finish();
  Session& s = AddressSession(call, userNo);
  auto tests = storage_.ListFinishedTests(s.userNo, 100);
  JDMsgPtr r = Reply(call);
  r->push(s.userNo);
  r->push(static_cast<int16_t>(tests.size()));
  for (const auto& t : tests) {
    r->push(static_cast<int64_t>(t.finished));
    r->push(t.resultLevel);
  }
  Finish(call, *r);
  return r;
}

}  // namespace varnok::server
