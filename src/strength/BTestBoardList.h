#pragma once
// The boards of one student's group test and what the server's replies do to them. Kept by
// the test screen; nothing here draws or sends, each operation says what to do next.
//
// - A test has 1 to 5 boards (GameCountFromCode); each board number has one slot, whatever
//   the order of the records in a reply, and a record at or past the board count is refused.
// - Replies about another owner, group or student are dropped.
// - A board is acknowledged only by the reply to its last save sent as ended (matched by
//   message number), so an older save's reply cannot mark it done.
// - The next board to play is the first one that has not ended.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "strength/BTestExchange.h"
#include "strength/TestPanInfo2.h"

class BTestBoardList {
 public:
  // What the screen does after a 3613 or 4149 reply.
  struct Next {
    enum Kind { kDrop, kReady, kSendMultiAdd, kRequestData } kind = kDrop;
    std::vector<int32_t> boards;       // kRequestData: board numbers
    std::vector<int32_t> dataNumbers;  // kRequestData: data numbers
  };
  // Builds a board's prepared position into its move list (the screen's MakePrevRandomDol2).
  using Prepare = std::function<void(TestPanInfo2&)>;

  BTestBoardList(BTestOwner who, int gameCount, uint8_t defaultSize);

  const BTestOwner& Who() const { return who_; }
  int GameCount() const { return gameCount_; }
  const std::vector<TestPanInfo2Ptr>& Boards() const { return boards_; }
  // The board with that number, or null.
  TestPanInfo2* Board(int boardNo) const;
  // A fresh board for that number: owner, group, student, size, data 5/5/2 (MakeTestPanInfo2).
  TestPanInfo2Ptr MakeBoard(int boardNo) const;

  // 3613: rebuilds the list (records by number, boards past the last record made empty).
  // With value A = value B every board without moves is prepared here (kSendMultiAdd when
  // any was); otherwise the boards after the last record are asked for (kRequestData), or
  // there is nothing to ask (kReady). kDrop for another student's reply.
  Next ApplyAllReply(const BTestAllReply& reply, const Prepare& prepare);
  // 4149: every listed board takes its data (data number = board number + 1) and its size,
  // and is prepared; then kSendMultiAdd. Boards not in the list are not touched.
  Next ApplyDataReply(const BTestDataReply& reply, const Prepare& prepare);

  // Index of the first board that has not ended, or -1 when every board has.
  int NextBoardIndex() const;

  // Marks the board as ended and sent, remembering the save's message number.
  void NoteEndSave(TestPanInfo2& board, int64_t msgNo);
  // 3603: false (dropped) for another student or an unknown board number. A board still in
  // play takes the level; an ended board only from the reply to its last ending save (msgNo),
  // which also acknowledges it.
  bool ApplyAddReply(const BTestAddReply& reply, int64_t msgNo);
  // Boards ended but not yet acknowledged.
  std::vector<TestPanInfo2Ptr> Unacknowledged() const;

 private:
  BTestOwner who_;
  int gameCount_;
  uint8_t defaultSize_;
  std::vector<TestPanInfo2Ptr> boards_;
};
