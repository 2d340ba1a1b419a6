#pragma once
// The bodies of a group test: the list of a test's boards, the prepared board data, board
// saves one by one and all at once, and the history of past tests. Each type has one writer
// (the body fields in their order; the caller makes the header) and one strict reader (fields
// in order, counts within TestLimits; the caller, or TryRead, finishes the body).
#include <cstdint>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/BoardBlock.h"
#include "net/wire/WireReader.h"

namespace varnok::wire {

// 3612: whose test (the user number as owner) and the student's try level.
struct AllBoardsRequest {
  static constexpr uint16_t kCommand = net::Command::AllBoards;
  BoardOwner who;
  int16_t tryLevel = 0;
  void Write(JDMsgClass& msg) const;
  static AllBoardsRequest Read(WireReader& in);
};

// 3613: the request's head, values A and B, then the record of every board the test has
// stored (int32 count). With A = B the client draws its own positions; otherwise it asks for
// the prepared data numbers A, A + 1, ...
struct AllBoardsReply {
  static constexpr uint16_t kCommand = net::Command::AllBoards + 1;
  BoardOwner who;
  int16_t tryLevel = 0;  // as asked; the client does not use it
  int32_t valueA = 0;
  int32_t valueB = 0;
  std::vector<BoardRecord> records;
  void Write(JDMsgClass& msg) const;
  static AllBoardsReply Read(WireReader& in);
};

// 4148: try level, the board numbers to prepare (int16 count, int32 each), the data numbers
// wanted (int16 count, int32 each).
struct BoardDataRequest {
  static constexpr uint16_t kCommand = net::Command::BoardData;
  int16_t tryLevel = 0;
  std::vector<int32_t> boards;
  std::vector<int32_t> dataNumbers;
  void Write(JDMsgClass& msg) const;
  static BoardDataRequest Read(WireReader& in);
};

// The server's data for preparing one board: how many random stones to draw and the given
// ones. On the wire: value a (int16), data number (int32), black count (uint8), white count
// (uint8), value b (uint8), value c (int8), value d (int8), board size (uint8), given stones
// as a buffer (int16 length, 0 or below: none).
struct BoardData {
  int16_t valueA = 0;
  int32_t dataNo = 0;  // the board it is for: board number + 1
  uint8_t blackCount = 5;
  uint8_t whiteCount = 5;
  uint8_t valueB = 0;
  int8_t valueC = 0;
  int8_t valueD = 0;
  uint8_t boardSize = 9;
  std::vector<uint8_t> givenStones;  // two bytes a stone
  void Write(JDMsgClass& msg) const;
  // Refuses given stones over TestLimits::kMaxMoveBytes.
  static BoardData Read(WireReader& in);
};

// 4149: the board numbers asked for (int16 count, int32 each), then the data records found
// (int32 count).
struct BoardDataReply {
  static constexpr uint16_t kCommand = net::Command::BoardData + 1;
  std::vector<int32_t> boards;
  std::vector<BoardData> data;
  void Write(JDMsgClass& msg) const;
  static BoardDataReply Read(WireReader& in);
};

// 3610: user number, then the block of every board (int32 count), in list order.
struct AddBoardsRequest {
  static constexpr uint16_t kCommand = net::Command::AddBoards;
  uint32_t userNo = 0;
  std::vector<BoardBlock> boards;
  void Write(JDMsgClass& msg) const;
  static AddBoardsRequest Read(WireReader& in);
};

// 3611: user number and the number of boards stored.
struct AddBoardsReply {
  static constexpr uint16_t kCommand = net::Command::AddBoards + 1;
  uint32_t userNo = 0;
  int32_t boardCount = 0;
  void Write(JDMsgClass& msg) const;
  static AddBoardsReply Read(WireReader& in);
};

// 3602: one board's block.
struct AddBoardRequest {
  static constexpr uint16_t kCommand = net::Command::AddBoard;
  BoardBlock board;
  void Write(JDMsgClass& msg) const;
  static AddBoardRequest Read(WireReader& in);
};

// 3603: whose board, its number (uint8) and level as stored, then the test as it stands:
// state (int8, 2: over on the server), result (int8, 1 passed), result level (int16) and
// the test's number (int64, the student's value 1).
struct AddBoardReply {
  static constexpr uint16_t kCommand = net::Command::AddBoard + 1;
  BoardOwner who;
  uint8_t boardNo = 0;
  int16_t level = 0;
  int8_t testState = 0;
  int8_t result = 0;
  int16_t resultLevel = 0;
  int64_t value1 = 0;
  void Write(JDMsgClass& msg) const;
  static AddBoardReply Read(WireReader& in);
};

// 3504: the sender's own past tests. The body is the sender's user number or empty (read as
// 0); the writer always sends the number.
struct TestHistoryRequest {
  static constexpr uint16_t kCommand = net::Command::TestHistory;
  uint32_t userNo = 0;
  void Write(JDMsgClass& msg) const;
  static TestHistoryRequest Read(WireReader& in);
};

// One past test: its time stamp (int64) and the AStep reached (int16).
struct TestHistoryEntry {
  int64_t time = 0;
  int16_t level = 0;
  bool operator==(const TestHistoryEntry&) const = default;
};

// 3507: user number, then the past tests (int16 count). The client takes the list under
// 3507 whatever asked for it; the reference server answers 3504 with this body under 3505.
struct TestHistoryReply {
  static constexpr uint16_t kCommand = net::Command::TestHistoryReply;
  uint32_t userNo = 0;
  std::vector<TestHistoryEntry> entries;
  void Write(JDMsgClass& msg) const;
  static TestHistoryReply Read(WireReader& in);
};

}  // namespace varnok::wire
