/*
 * Builds move entries, packs them into and out of the two-byte code, and keeps a process-wide
 * count of live entries that the constructor raises and the destructor lowers.
 */
#include "board/BKDolData.h"

std::atomic<int> BKDolData::live_{0};

BKDolData::BKDolData() { live_.fetch_add(1); }

BKDolData::~BKDolData() { live_.fetch_sub(1); }

BKDolData* BKDolData::create() { return new BKDolData(); }

BKDolData* BKDolData::create(int col, int row, int color, int alive, int isStone, int played, int16_t seq) {
  BKDolData* d = new BKDolData();
  d->col = static_cast<uint8_t>(col & 0x3F);
  d->row = static_cast<uint8_t>(row & 0x3F);
  d->color = static_cast<uint8_t>(color & 1);
  d->alive = static_cast<uint8_t>(alive & 1);
  d->isStone = static_cast<uint8_t>(isStone & 1);
  d->played = static_cast<uint8_t>(played & 1);
  d->seq = seq;
  return d;
}

BKDolData* BKDolData::createFromCode(uint8_t a, uint8_t b, int16_t seq) {
  // For example a = 0xC3 and b = 0x85 give column 3, white, alive, and row 5, a stone, not played.
  return create(a & 0x3F, b & 0x3F, (a >> 6) & 1, (a >> 7) & 1, (b >> 7) & 1, (b >> 6) & 1, seq);
}

uint8_t BKDolData::GetCodeA() const { return MakeDolCodeA(col, color, alive); }
uint8_t BKDolData::GetCodeB() const { return MakeDolCodeB(row, played, isStone); }
