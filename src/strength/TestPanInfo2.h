#pragma once
// One board of a group test as the client keeps it, and the server's data for preparing it.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "net/wire/StrengthBodies.h"

// The server's data for one board (its fields and their order on the wire are the wire
// module's BoardData): how many random stones to draw and the given ones.
class BTestDataInfo : public Poco::RefCountedObject, public varnok::wire::BoardData {
 public:
  // Data as a board made on this device has it: 5 black, 5 white, value c 2.
  static BTestDataInfo* create();
  // A copy of data received from the server, with its own stone list.
  static BTestDataInfo* create(const varnok::wire::BoardData& data);
  // A copy with its own stone list.
  BTestDataInfo* clone() const;

  static int _count;

 protected:
  BTestDataInfo();
  ~BTestDataInfo() override;
};

// One board of a test: who it belongs to, its sums, state, size and moves.
class TestPanInfo2 : public Poco::RefCountedObject {
 public:
  // Send states.
  static constexpr int8_t kNotSent = 0;
  static constexpr int8_t kSentEnded = 1;  // sent as ended, not yet acknowledged
  static constexpr int8_t kAcknowledged = 2;
  static constexpr int8_t kEnded = 2;  // status

  static TestPanInfo2* create();

  bool Ended() const { return status == kEnded; }

  uint32_t owner = 0;
  int64_t groupKey = 0;
  uint32_t studentNo = 0;
  int8_t boardNo = 0;
  int32_t studentWorthSum = 0;
  int32_t computerWorthSum = 0;
  int32_t studentMoves = 0;
  int8_t status = 0;
  int16_t level = 0;
  uint8_t boardSize = 9;
  int8_t sendState = kNotSent;
  std::vector<uint8_t> moves;  // prepared stones and moves played, passes included, two bytes each
  Poco::AutoPtr<BTestDataInfo> testData;
  // Message number of the last save sent as ended; only the reply to it acknowledges the board.
  int64_t endSaveMsgNo = 0;

  static int _count;

 protected:
  TestPanInfo2();
  ~TestPanInfo2() override;
};

using TestPanInfo2Ptr = Poco::AutoPtr<TestPanInfo2>;
using BTestDataInfoPtr = Poco::AutoPtr<BTestDataInfo>;
