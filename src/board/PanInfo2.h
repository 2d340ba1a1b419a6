#pragma once
// The header of a game record; fields in their storage order and widths. Reserved fields
// are stored but not interpreted.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include <atomic>
#include <cstdint>

class PanInfo2 : public Poco::RefCountedObject {
 public:
  // A new header: all zero except board size, winner -1 and last move -1; count of 1.
  static PanInfo2* create(int size);

  int64_t gameId = 0;
  int8_t gameId2 = 0;
  int8_t gameId3 = 0;
  uint32_t reserved1 = 0;
  uint16_t reserved2 = 0;
  uint32_t blackUserNo = 0;
  int32_t blackPoint = 0;
  int16_t blackKillCount = 0;  // stones captured by black
  int32_t blackRemainTime = 0;
  uint8_t blackReserved[4] = {0, 0, 0, 0};
  int32_t blackValues[3] = {0, 0, 0};
  uint32_t whiteUserNo = 0;
  int32_t whitePoint = 0;
  int16_t whiteKillCount = 0;  // stones captured by white
  int32_t whiteRemainTime = 0;
  uint8_t whiteReserved[4] = {0, 0, 0, 0};
  int32_t whiteValues[3] = {0, 0, 0};
  uint32_t turnUserNo = 0;  // user number of the player to move
  int16_t reserved3 = 0;
  uint8_t panSize = 0;
  uint8_t reserved4 = 0;
  int8_t handicapCount = 0;  // preset stones
  int8_t gameState = 0;      // 0 while the game runs
  int64_t lastMoveTime = 0;  // time stamp of the last move
  int8_t winnerColor = -1;
  int16_t reserved5 = 0;
  int32_t reserved6[4] = {0, 0, 0, 0};
  uint8_t reserved7 = 0;
  int16_t lastDolSeq = -1;  // sequence number of the last move, -1 = none

  // Headers alive in the process.
  static int LiveCount() { return live_.load(); }

 protected:
  PanInfo2();
  ~PanInfo2() override;

 private:
  static std::atomic<int> live_;
};
