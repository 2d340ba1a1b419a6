/*
 * Keeps the move list as a stack: WorkOne appends, Murgi removes the last entry and Clear empties
 * it, each adjusting the live counter to match.
 */
#include "engine/JSStone.h"

#include "engine/JSLiveCount.h"

namespace JSEngine {

JSStone::JSStone() {
  live::stoneLists.Up();
  stones_.reserve(512);
}

JSStone::~JSStone() {
  Clear();
  live::stoneLists.Down();
}

JSStone* JSStone::NewInstance() { return new JSStone(); }
void JSStone::DeleteInstance(JSStone* p) { delete p; }

StoneInfo JSStone::CreateStruct() { return StoneInfo{0, 0, 0, 0}; }

// seq is stored as given; it has to equal Count() beforehand to serve as an index.
void JSStone::WorkOne(int16_t seq, int8_t col, int8_t row, int8_t color) {
  stones_.push_back(StoneInfo{seq, col, row, color});
  live::stoneInfos.Up();
}

void JSStone::Murgi() {
  if (stones_.empty()) return;
  stones_.pop_back();
  live::stoneInfos.Down();
}

void JSStone::Clear() {
  live::stoneInfos.Add(-static_cast<int>(stones_.size()));
  stones_.clear();
}

}  // namespace JSEngine
