#pragma once
// One move of a game record (stone, pass or preset stone) and its two-byte move code.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include <atomic>
#include <cstdint>

class BKDolData : public Poco::RefCountedObject {
 public:
  // A zeroed move (a black pass of seq 0); the new move starts with a count of 1.
  static BKDolData* create();
  // A move with the given fields; col and row are kept to their low 6 bits, flags to 0/1.
  static BKDolData* create(int col, int row, int color, int alive, int isStone, int played, int16_t seq);
  // The move a two-byte code stands for (exact inverse of GetCode), with the given seq.
  static BKDolData* createFromCode(uint8_t a, uint8_t b, int16_t seq);

  // Byte A: col | colour << 6 | alive << 7.
  uint8_t GetCodeA() const;
  // Byte B: row | played << 6 | isStone << 7.
  uint8_t GetCodeB() const;

  uint8_t col = 0;      // 0..63; 0 for a pass
  uint8_t row = 0;      // 0..63; 0 for a pass
  uint8_t color = 0;    // 0 black, 1 white
  uint8_t alive = 0;    // 1 while the stone is on the board
  uint8_t isStone = 0;  // 1 for a stone, 0 for a pass
  uint8_t played = 0;   // 1 for a move of the game, 0 for a preset stone
  int16_t seq = 0;      // position in the record's move list

  // Moves alive in the process.
  static int LiveCount() { return live_.load(); }

 protected:
  BKDolData();
  ~BKDolData() override;

 private:
  static std::atomic<int> live_;
};

// Byte A of a move code.
inline uint8_t MakeDolCodeA(int col, int color, int alive) {
  return static_cast<uint8_t>((col & 0x3F) | (color & 1) << 6 | (alive & 1) << 7);
}
// Byte B of a move code.
inline uint8_t MakeDolCodeB(int row, int played, int isStone) {
  return static_cast<uint8_t>((row & 0x3F) | (played & 1) << 6 | (isStone & 1) << 7);
}
