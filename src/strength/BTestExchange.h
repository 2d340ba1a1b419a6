#pragma once
// The messages of a group test: the requests the test screen sends, built field by field,
// and strict readers of the replies it handles. A reader checks the whole reply before it
// hands anything back: a reply cut short, with a negative or oversized count or with bytes
// left over is logged and answers nothing, so a damaged reply never changes a board.
//
// Per-board block (3602, 3610): owner u32, group key i64, student u32, board number i8,
// student worth sum i32, computer worth sum i32, student moves i32, status i8, level i16,
// board size u8, move byte count i16, move bytes u8 each.
#include <cstdint>
#include <optional>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "strength/TestPanInfo2.h"

namespace BTestCommand {
using namespace varnok::net::Command;
constexpr uint16_t AllBoardsReply = AllBoards + 1;
constexpr uint16_t BoardDataReply = BoardData + 1;
constexpr uint16_t AddBoardsReply = AddBoards + 1;
constexpr uint16_t AddBoardReply = AddBoard + 1;
// The history list arrives under its own number, whatever asked for it.
constexpr uint16_t HistoryReply = 3507;
}  // namespace BTestCommand

// Limits a reply may not pass (a test has at most five boards; a board's moves fit 19 x 19
// twice over with passes).
namespace BTestLimits {
constexpr int kMaxBoards = 5;
constexpr int kMaxRecords = 32;
constexpr int kMaxMoveBytes = 2048;
constexpr int kMaxHistory = 1000;
}  // namespace BTestLimits

// Whose test a message is about.
struct BTestOwner {
  uint32_t owner = 0;
  int64_t groupKey = 0;
  uint32_t studentNo = 0;
  bool operator==(const BTestOwner&) const = default;
};

// 3612: user number, group key, student number, try level. Kept; header made.
JDMsgPtr MakeBTestInfoAllReq(uint32_t userNo, int64_t groupKey, uint32_t studentNo, int16_t tryLevel);
// 4148: try level, board count i16, board numbers i32, data number count i16, data numbers i32.
JDMsgPtr MakeBTestDataMultiReq(int16_t tryLevel, const std::vector<int32_t>& boards,
                               const std::vector<int32_t>& dataNumbers);
// 3610: user number, board count i32, one block per board in list order.
JDMsgPtr MakeBTestInfoMultiAddReq(uint32_t userNo, const std::vector<TestPanInfo2Ptr>& boards);
// 3602: the board's block.
JDMsgPtr MakeBTestInfoAddReq(const TestPanInfo2& board);
// Appends the per-board block to a message.
void PushBoardBlock(JDMsgClass& m, const TestPanInfo2& board);

// One board record of the 3613 reply.
struct BTestBoardRecord {
  uint8_t boardNo = 0;
  int32_t studentWorthSum = 0;
  int32_t computerWorthSum = 0;
  int32_t studentMoves = 0;
  int8_t status = 0;
  int16_t level = 0;
  uint8_t boardSize = 9;
  std::vector<uint8_t> moves;
};

struct BTestAllReply {
  BTestOwner who;
  int16_t ignored = 0;
  int32_t valueA = 0;
  int32_t valueB = 0;
  std::vector<BTestBoardRecord> records;
};
std::optional<BTestAllReply> ReadBTestAllReply(JDMsgClass& m);

struct BTestDataReply {
  std::vector<int32_t> boards;
  std::vector<BTestDataInfoPtr> data;
};
std::optional<BTestDataReply> ReadBTestDataReply(JDMsgClass& m);

struct BTestMultiAddReply {
  uint32_t userNo = 0;
  int32_t value = 0;
};
std::optional<BTestMultiAddReply> ReadBTestMultiAddReply(JDMsgClass& m);

struct BTestAddReply {
  BTestOwner who;
  uint8_t boardNo = 0;
  int16_t level = 0;
  int8_t testState = 0;  // 2: the whole test is over on the server
  int8_t result = 0;
  int16_t resultLevel = 0;
  int64_t value1 = 0;
};
std::optional<BTestAddReply> ReadBTestAddReply(JDMsgClass& m);

// One past test of the history reply.
struct BTestHisEntry {
  uint32_t userNo = 0;
  int64_t time = 0;
  int16_t level = 0;
};
struct BTestHisReply {
  uint32_t userNo = 0;
  std::vector<BTestHisEntry> entries;
};
std::optional<BTestHisReply> ReadBTestHisReply(JDMsgClass& m);
