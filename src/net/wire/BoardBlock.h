#pragma once
// The board block: one board of a group test as both ends send it.
//   whose board  owner (uint32), group key (int64), student number (uint32)
//   its record   board number (8 bits), student worth sum (int32), computer worth sum (int32),
//                student move count (int32), status (int8, 2: ended), level (int16),
//                board size (uint8), move byte count (int16), that many move bytes (uint8 each)
// A board save (3602, and each board of 3610) sends the whole block; the list of a test's
// boards (3613) names whose test once in its head and sends the records alone.
#include <cstdint>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "net/wire/WireReader.h"

namespace varnok::wire {

// What the bodies of a strength test may hold.
namespace TestLimits {
constexpr int kMaxBoards = 5;        // boards in one test
constexpr int kMaxRecords = 32;      // boards, board numbers or data records in one list
constexpr int kMaxMoveBytes = 2048;  // a board's moves: 19 x 19 twice over, passes included
constexpr int kMaxHistory = 1000;    // past tests in one history list
}  // namespace TestLimits

// Whose board or test a body is about.
struct BoardOwner {
  uint32_t owner = 0;
  int64_t groupKey = 0;
  uint32_t studentNo = 0;
  bool operator==(const BoardOwner&) const = default;

  // Writes owner, group key, student number.
  void Write(JDMsgClass& msg) const;
  // Reads owner, group key, student number.
  static BoardOwner Read(WireReader& in);
};

// A board's number, sums, state, size and moves. The saves call the board number int8 and the
// list uint8: it is the same byte, a number from 0 to the test's board count - 1.
struct BoardRecord {
  uint8_t boardNo = 0;
  int32_t studentWorthSum = 0;
  int32_t computerWorthSum = 0;
  int32_t studentMoves = 0;
  int8_t status = 0;  // 2: ended
  int16_t level = 0;  // the AStep reached on the board
  uint8_t boardSize = 9;
  std::vector<uint8_t> moves;  // two bytes a move, prepared stones and passes included

  // Writes the record's fields in their order.
  void Write(JDMsgClass& msg) const;
  // Reads a record; refuses a move byte count below 0 or over TestLimits::kMaxMoveBytes.
  static BoardRecord Read(WireReader& in);
};

// The whole block: whose board, then its record.
struct BoardBlock {
  BoardOwner who;
  BoardRecord board;

  // Writes whose board, then the record.
  void Write(JDMsgClass& msg) const;
  // Reads whose board, then the record.
  static BoardBlock Read(WireReader& in);
};

}  // namespace varnok::wire
