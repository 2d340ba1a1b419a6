/*
 * Turns group test requests into messages and replies into plain structs. Each builder pushes its
 * fields in wire order and makes the header last. Each reply function pulls fields through a
 * Reader in the same strict order, lets failures accumulate there, and asks Finish once whether
 * the result may be used. Nothing here keeps state between calls, and the meaning of the values is
 * left to the caller.
 */
#include "strength/BTestExchange.h"

#include "platform/core/Log.h"

namespace {

// Reads fields in order and remembers the first failure, so a reader checks once at the end.
class Reader {
 public:
  explicit Reader(JDMsgClass& m) : m_(m) {}
  // After a failed read the reader can go on: ok_ never returns to true, so later values do not
  // matter and Finish rejects the reply.
  template <class T>
  T Get() {
    T v{};
    if (!m_.pop(&v)) ok_ = false;
    return v;
  }
  // A count read as T that must lie in [0, max].
  template <class T>
  int Count(int max, const char* what) {
    // Compared as long long, so 16-bit and 32-bit counts share one check. With a maximum of 32, a
    // count of 33 marks the reply bad and returns 0, which keeps the caller's loop from starting.
    const T n = Get<T>();
    if (n < 0 || static_cast<long long>(n) > max) {
      // Logged only if the reader was still good, so a count that was simply missing is not
      // reported as out of range.
      if (ok_) VLOG("BTestExchange: %s %lld out of range", what, static_cast<long long>(n));
      ok_ = false;
      return 0;
    }
    return static_cast<int>(n);
  }
  std::vector<uint8_t> Bytes(int n) {
    std::vector<uint8_t> out;
    // Checked before reserving, so a length larger than the rest of the message allocates nothing.
    if (!ok_ || n > m_.Remaining()) {
      ok_ = false;
      return out;
    }
    out.reserve(n);
    for (int i = 0; i < n; ++i) out.push_back(Get<uint8_t>());
    return out;
  }
  bool Ok() const { return ok_; }
  // True when every field was there and nothing is left over.
  bool Finish(const char* what) {
    if (ok_ && m_.Remaining() != 0) {
      VLOG("BTestExchange: %s has %d bytes left over", what, m_.Remaining());
      return false;
    }
    // A count out of range gets two log lines: its value from Count, and this one naming the
    // reply.
    if (!ok_) VLOG("BTestExchange: %s is cut short or malformed", what);
    return ok_;
  }

 private:
  JDMsgClass& m_;
  bool ok_ = true;
};

// Called after the last field has been pushed; the builders must not add to the message
// afterwards.
JDMsgPtr Finish(JDMsgClass* m, uint16_t command) {
  m->MakeHeader(command, true);
  return JDMsgPtr(m);
}

}  // namespace

// The parameter types set the width of each field, so changing one changes the message.
JDMsgPtr MakeBTestInfoAllReq(uint32_t userNo, int64_t groupKey, uint32_t studentNo, int16_t tryLevel) {
  JDMsgClass* m = JDMsgClass::create();
  m->push(userNo);
  m->push(groupKey);
  m->push(studentNo);
  m->push(tryLevel);
  return Finish(m, BTestCommand::AllBoards);
}

JDMsgPtr MakeBTestDataMultiReq(int16_t tryLevel, const std::vector<int32_t>& boards,
                               const std::vector<int32_t>& dataNumbers) {
  JDMsgClass* m = JDMsgClass::create();
  m->push(tryLevel);
  // The count goes out as 16 bits, unlike the 32-bit board count of MakeBTestInfoMultiAddReq, so
  // neither list may exceed 32767 entries.
  m->push(static_cast<int16_t>(boards.size()));
  for (int32_t b : boards) m->push(b);
  m->push(static_cast<int16_t>(dataNumbers.size()));
  for (int32_t d : dataNumbers) m->push(d);
  return Finish(m, BTestCommand::BoardData);
}

// Shared by the single and the multiple add request: a change of order or type here alters both.
// Field widths follow the member types of TestPanInfo2.
void PushBoardBlock(JDMsgClass& m, const TestPanInfo2& b) {
  m.push(b.owner);
  m.push(b.groupKey);
  m.push(b.studentNo);
  m.push(b.boardNo);
  m.push(b.studentWorthSum);
  m.push(b.computerWorthSum);
  m.push(b.studentMoves);
  m.push(b.status);
  m.push(b.level);
  m.push(b.boardSize);
  m.push(static_cast<int16_t>(b.moves.size()));
  for (uint8_t v : b.moves) m.push(v);
}

JDMsgPtr MakeBTestInfoMultiAddReq(uint32_t userNo, const std::vector<TestPanInfo2Ptr>& boards) {
  JDMsgClass* m = JDMsgClass::create();
  m->push(userNo);
  m->push(static_cast<int32_t>(boards.size()));
  // Each entry is dereferenced, so the list must hold no null boards.
  for (const auto& b : boards) PushBoardBlock(*m, *b);
  return Finish(m, BTestCommand::AddBoards);
}

JDMsgPtr MakeBTestInfoAddReq(const TestPanInfo2& board) {
  JDMsgClass* m = JDMsgClass::create();
  PushBoardBlock(*m, board);
  return Finish(m, BTestCommand::AddBoard);
}

std::optional<BTestAllReply> ReadBTestAllReply(JDMsgClass& m) {
  Reader r(m);
  BTestAllReply out;
  out.who.owner = r.Get<uint32_t>();
  out.who.groupKey = r.Get<int64_t>();
  out.who.studentNo = r.Get<uint32_t>();
  out.ignored = r.Get<int16_t>();
  out.valueA = r.Get<int32_t>();
  out.valueB = r.Get<int32_t>();
  const int n = r.Count<int32_t>(BTestLimits::kMaxRecords, "board record count");
  for (int i = 0; i < n && r.Ok(); ++i) {
    // Same field order as PushBoardBlock from the board number on; owner, group key and student
    // are not repeated per record.
    BTestBoardRecord b;
    b.boardNo = r.Get<uint8_t>();
    b.studentWorthSum = r.Get<int32_t>();
    b.computerWorthSum = r.Get<int32_t>();
    b.studentMoves = r.Get<int32_t>();
    b.status = r.Get<int8_t>();
    b.level = r.Get<int16_t>();
    b.boardSize = r.Get<uint8_t>();
    // The inner count is read first. If it is refused, Bytes sees the failed state and returns an
    // empty list.
    b.moves = r.Bytes(r.Count<int16_t>(BTestLimits::kMaxMoveBytes, "move byte count"));
    out.records.push_back(std::move(b));
  }
  // Whatever was filled in before a failure is dropped with out, so callers never see a partial
  // reply.
  if (!r.Finish("3613")) return std::nullopt;
  return out;
}

std::optional<BTestDataReply> ReadBTestDataReply(JDMsgClass& m) {
  Reader r(m);
  BTestDataReply out;
  const int boards = r.Count<int16_t>(BTestLimits::kMaxRecords, "board count");
  for (int i = 0; i < boards && r.Ok(); ++i) out.boards.push_back(r.Get<int32_t>());
  const int records = r.Count<int32_t>(BTestLimits::kMaxRecords, "data record count");
  for (int i = 0; i < records && r.Ok(); ++i) {
    BTestDataInfoPtr d(BTestDataInfo::create());
    d->valueA = r.Get<int16_t>();
    d->dataNo = r.Get<int32_t>();
    d->blackCount = r.Get<uint8_t>();
    d->whiteCount = r.Get<uint8_t>();
    d->valueB = r.Get<uint8_t>();
    d->valueC = r.Get<int8_t>();
    d->valueD = r.Get<int8_t>();
    d->boardSize = r.Get<uint8_t>();
    // A buffer field: i16 length (0 or below: none), then the bytes.
    const int16_t len = r.Get<int16_t>();
    // Count is not used here because it would treat a negative length as an error, while here -1
    // just means no stones.
    if (len > 0) {
      if (len > BTestLimits::kMaxMoveBytes) {
        VLOG("BTestExchange: given stones of %d bytes", len);
        // Leaves directly, as the reason has already been logged; Finish would add nothing.
        return std::nullopt;
      }
      d->givenStones = r.Bytes(len);
    }
    out.data.push_back(d);
  }
  if (!r.Finish("4149")) return std::nullopt;
  return out;
}

std::optional<BTestMultiAddReply> ReadBTestMultiAddReply(JDMsgClass& m) {
  Reader r(m);
  BTestMultiAddReply out;
  out.userNo = r.Get<uint32_t>();
  out.value = r.Get<int32_t>();
  if (!r.Finish("3611")) return std::nullopt;
  return out;
}

// Has no counts, so the length check in Finish is the only test; state and result values pass
// through as received.
std::optional<BTestAddReply> ReadBTestAddReply(JDMsgClass& m) {
  Reader r(m);
  BTestAddReply out;
  out.who.owner = r.Get<uint32_t>();
  out.who.groupKey = r.Get<int64_t>();
  out.who.studentNo = r.Get<uint32_t>();
  out.boardNo = r.Get<uint8_t>();
  out.level = r.Get<int16_t>();
  out.testState = r.Get<int8_t>();
  out.result = r.Get<int8_t>();
  out.resultLevel = r.Get<int16_t>();
  out.value1 = r.Get<int64_t>();
  if (!r.Finish("3603")) return std::nullopt;
  return out;
}

std::optional<BTestHisReply> ReadBTestHisReply(JDMsgClass& m) {
  Reader r(m);
  BTestHisReply out;
  out.userNo = r.Get<uint32_t>();
  const int n = r.Count<int16_t>(BTestLimits::kMaxHistory, "history entry count");
  for (int i = 0; i < n && r.Ok(); ++i) {
    BTestHisEntry e;
    // The message carries the user number once, and it is copied into each entry so that an entry
    // can stand alone.
    e.userNo = out.userNo;
    e.time = r.Get<int64_t>();
    e.level = r.Get<int16_t>();
    out.entries.push_back(e);
  }
  if (!r.Finish("3507")) return std::nullopt;
  return out;
}
