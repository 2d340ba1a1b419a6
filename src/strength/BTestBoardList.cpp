/*
 * Turns the server's replies about one student's test into a list of boards with one slot per
 * board number, and tells the caller what to send next. A 3613 reply builds the list, and a 4149
 * reply fills the boards that are still untouched. From then on NoteEndSave and ApplyAddReply move
 * a finished board from sent to acknowledged by its message number. Until the first accepted 3613
 * reply the list is empty, so lookups by number find nothing.
 */
#include "strength/BTestBoardList.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace {
bool ValidSize(int size) { return size == 9 || size == 13 || size == 19; }
}  // namespace

BTestBoardList::BTestBoardList(BTestOwner who, int gameCount, uint8_t defaultSize)
    : who_(who), gameCount_(std::clamp(gameCount, 1, varnok::wire::TestLimits::kMaxBoards)), defaultSize_(defaultSize) {}

// The pointer is not owned by the caller: ApplyAllReply replaces the whole list, so look the board
// up again after it.
TestPanInfo2* BTestBoardList::Board(int boardNo) const {
  for (const auto& b : boards_) {
    if (b->boardNo == boardNo) return const_cast<TestPanInfo2*>(b.get());
  }
  return nullptr;
}

TestPanInfo2Ptr BTestBoardList::MakeBoard(int boardNo) const {
  TestPanInfo2Ptr b(TestPanInfo2::create());
  b->owner = who_.owner;
  b->groupKey = who_.groupKey;
  b->studentNo = who_.studentNo;
  b->boardNo = static_cast<int8_t>(boardNo);
  b->boardSize = defaultSize_;
  // Data numbers count from 1 and board numbers from 0; ApplyDataReply relies on the same offset
  // when it matches data to a board.
  b->testData->dataNo = boardNo + 1;
  b->testData->boardSize = defaultSize_;
  return b;
}

BTestBoardList::Next BTestBoardList::ApplyAllReply(const BTestAllReply& reply, const Prepare& prepare) {
  if (!(reply.who == who_)) {
    VLOG("RivovAdureFieldLayer::ProcessBTestAllReq reply for student %u of owner %u dropped",
         reply.who.studentNo, reply.who.owner);
    return {};
  }
  std::vector<TestPanInfo2Ptr> slots(gameCount_);
  for (const auto& r : reply.records) {
    if (r.boardNo >= gameCount_) {
      VLOG("RivovAdureFieldLayer::ProcessBTestAllReq board %d past the board count %d refused", r.boardNo, gameCount_);
      continue;
    }
    TestPanInfo2Ptr b = MakeBoard(r.boardNo);
    TakeBoardRecord(*b, r);
    if (!ValidSize(b->boardSize)) b->boardSize = defaultSize_;
    b->testData->boardSize = b->boardSize;
    // An odd move list loses its last move, so 7 stored moves become 6 and 6 stay 6.
    if (b->moves.size() % 2) b->moves.pop_back();
    // The server already holds this ended board, so Unacknowledged must not offer it for sending
    // again.
    if (b->Ended()) b->sendState = TestPanInfo2::kAcknowledged;
    slots[r.boardNo] = b;
  }
  // f is one past the highest board with a record. With records for boards 0 and 1 of 5, f is 2,
  // and boards 2, 3 and 4 are asked for below.
  int f = 0;
  for (int i = 0; i < gameCount_; ++i) {
    if (slots[i]) f = i + 1;
  }
  // Runs after f is worked out, since filled slots would otherwise count as records. Afterwards no
  // slot is null, which the loops over boards_ depend on.
  for (int i = 0; i < gameCount_; ++i) {
    if (!slots[i]) slots[i] = MakeBoard(i);
  }
  boards_ = slots;
  Next next;
  if (reply.valueA == reply.valueB) {
    next.kind = Next::kReady;
    for (auto& b : boards_) {
      if (b->moves.empty() && !b->Ended()) {
        prepare(*b);
        next.kind = Next::kSendMultiAdd;
      }
    }
    return next;
  }
  if (f < gameCount_) {
    next.kind = Next::kRequestData;
    for (int i = f; i < gameCount_; ++i) next.boards.push_back(i);
    // Numbers are listed for the whole test, not just for the boards asked for: value A = 1 with 5
    // boards gives 1 to 5.
    for (int i = 0; i < gameCount_; ++i) next.dataNumbers.push_back(reply.valueA + i);
    return next;
  }
  next.kind = Next::kReady;
  return next;
}

BTestBoardList::Next BTestBoardList::ApplyDataReply(const BTestDataReply& reply, const Prepare& prepare) {
  for (int32_t n : reply.boards) {
    TestPanInfo2* b = Board(n);
    // Boards with moves or already ended keep their position, so a repeated reply cannot overwrite
    // a game in progress.
    if (!b || !b->moves.empty() || b->Ended()) continue;
    for (const auto& d : reply.data) {
      if (d.dataNo == n + 1) {
        b->testData = BTestDataInfo::create(d);
        if (ValidSize(d.boardSize)) b->boardSize = d.boardSize;
        break;
      }
    }
    // Also runs when no data matched; the board then keeps the data MakeBoard gave it.
    prepare(*b);
  }
  Next next;
  next.kind = Next::kSendMultiAdd;
  return next;
}

// Gives -1 for an empty list too, so the result alone does not prove that a test was finished.
int BTestBoardList::NextBoardIndex() const {
  for (size_t i = 0; i < boards_.size(); ++i) {
    if (!boards_[i]->Ended()) return static_cast<int>(i);
  }
  return -1;
}

void BTestBoardList::NoteEndSave(TestPanInfo2& board, int64_t msgNo) {
  board.status = TestPanInfo2::kEnded;
  // An acknowledged board stays acknowledged when it is saved again, but the message number below
  // is replaced, so only the newest save's reply counts.
  if (board.sendState != TestPanInfo2::kAcknowledged) board.sendState = TestPanInfo2::kSentEnded;
  board.endSaveMsgNo = msgNo;
}

bool BTestBoardList::ApplyAddReply(const BTestAddReply& reply, int64_t msgNo) {
  if (!(reply.who == who_)) {
    VLOG("RivovAdureFieldLayer::ProcessBTestAdd reply for student %u of owner %u dropped", reply.who.studentNo,
         reply.who.owner);
    return false;
  }
  TestPanInfo2* b = Board(reply.boardNo);
  if (!b) {
    VLOG("RivovAdureFieldLayer::ProcessBTestAdd unknown board %d dropped", reply.boardNo);
    return false;
  }
  // Replies to older saves arrive late or twice; once a board has ended only the reply to its
  // last ending save speaks for it (the server's grade of the whole board).
  if (b->Ended() && msgNo != b->endSaveMsgNo) return true;
  b->level = reply.level;
  if (b->sendState == TestPanInfo2::kSentEnded) b->sendState = TestPanInfo2::kAcknowledged;
  return true;
}

std::vector<TestPanInfo2Ptr> BTestBoardList::Unacknowledged() const {
  std::vector<TestPanInfo2Ptr> out;
  for (const auto& b : boards_) {
    if (b->Ended() && b->sendState != TestPanInfo2::kAcknowledged) out.push_back(b);
  }
  return out;
}
