#pragma once
// The messages of a group test as the test screen speaks them: its requests built from its
// boards, and the replies it handles read by the wire module's strict readers
// (net/wire/StrengthBodies.h). A reply cut short, with a count out of bounds or with bytes
// left over is logged and answers nothing, so a damaged reply never changes a board.
#include <cstdint>
#include <optional>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "net/wire/StrengthBodies.h"
#include "strength/TestPanInfo2.h"

// The test screen's names for the bodies it reads.
using BTestOwner = varnok::wire::BoardOwner;          // whose test
using BTestBoardRecord = varnok::wire::BoardRecord;   // one board of the 3613 reply
using BTestAllReply = varnok::wire::AllBoardsReply;   // 3613
using BTestDataReply = varnok::wire::BoardDataReply;  // 4149
using BTestMultiAddReply = varnok::wire::AddBoardsReply;  // 3611
using BTestAddReply = varnok::wire::AddBoardReply;    // 3603
using BTestHisReply = varnok::wire::TestHistoryReply;  // 3507

// 3612: user number, group key, student number, try level. Kept; header made.
JDMsgPtr MakeBTestInfoAllReq(uint32_t userNo, int64_t groupKey, uint32_t studentNo, int16_t tryLevel);
// 4148: try level, board count i16, board numbers i32, data number count i16, data numbers i32.
JDMsgPtr MakeBTestDataMultiReq(int16_t tryLevel, const std::vector<int32_t>& boards,
                               const std::vector<int32_t>& dataNumbers);
// 3610: user number, board count i32, one block per board in list order.
JDMsgPtr MakeBTestInfoMultiAddReq(uint32_t userNo, const std::vector<TestPanInfo2Ptr>& boards);
// 3602: the board's block.
JDMsgPtr MakeBTestInfoAddReq(const TestPanInfo2& board);

// The board block a save sends for the board.
varnok::wire::BoardBlock BoardBlockOf(const TestPanInfo2& board);
// Gives the board a stored record's sums, status, level, size and moves (not its number).
void TakeBoardRecord(TestPanInfo2& board, const BTestBoardRecord& record);

// The replies, read whole and strictly; nothing (and a log line naming the reply and what was
// wrong) for a damaged one.
std::optional<BTestAllReply> ReadBTestAllReply(JDMsgClass& m);
std::optional<BTestDataReply> ReadBTestDataReply(JDMsgClass& m);
std::optional<BTestMultiAddReply> ReadBTestMultiAddReply(JDMsgClass& m);
std::optional<BTestAddReply> ReadBTestAddReply(JDMsgClass& m);
std::optional<BTestHisReply> ReadBTestHisReply(JDMsgClass& m);
