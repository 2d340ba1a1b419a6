/*
 * Writes an ended board's sums and moves to the key-value store as text and builds a board from
 * that text again. KeepPendingEnd and FindPendingEnd share the key and the field order, so a
 * change to one needs the same change in the other. Forgetting stores an empty text, which reads
 * back as no entry.
 */
#include "strength/PendingEndSaves.h"

#include <cstdio>
#include <string>

#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"

namespace strength {
namespace {

// The dots keep the numbers apart: group 1 with student 23 and group 12 with student 3 get
// different keys.
std::string Key(uint32_t owner, int64_t group, uint32_t student, int board) {
  return "BTestPendingEnd." + std::to_string(owner) + "." + std::to_string(group) + "." + std::to_string(student) + "." +
         std::to_string(board);
}

// Takes lower case only, the form KeepPendingEnd writes; anything else gives -1.
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void KeepPendingEnd(const TestPanInfo2& b) {
  std::string text = std::to_string(b.studentWorthSum) + "," + std::to_string(b.computerWorthSum) + "," +
                     std::to_string(b.studentMoves) + "," + std::to_string(b.level) + "," + std::to_string(b.boardSize) + ",";
  static const char* digits = "0123456789abcdef";
  for (uint8_t v : b.moves) {
    // High half first: the byte 0xA3 is written as "a3".
    text.push_back(digits[v >> 4]);
    text.push_back(digits[v & 15]);
  }
  auto& store = varnok::platform::KeyValueStore::Shared();
  store.SetText(Key(b.owner, b.groupKey, b.studentNo, b.boardNo), text);
  store.Flush();
}

void ForgetPendingEnd(const TestPanInfo2& b) {
  auto& store = varnok::platform::KeyValueStore::Shared();
  const std::string key = Key(b.owner, b.groupKey, b.studentNo, b.boardNo);
  if (store.GetText(key).empty()) return;
  store.SetText(key, "");
  store.Flush();
}

TestPanInfo2Ptr FindPendingEnd(const BTestOwner& who, int boardNo) {
  const std::string key = Key(who.owner, who.groupKey, who.studentNo, boardNo);
  const std::string text = varnok::platform::KeyValueStore::Shared().GetText(key);
  if (text.empty()) return {};
  long sw = 0, cw = 0, moves = 0, level = 0, size = 0;
  int used = 0;
  // sscanf does not count %n, so five fields are a full match. If the last comma is missing, used
  // stays 0. For "12,-8,30,5,9,a3b4" it becomes 13, where the hex digits begin.
  if (std::sscanf(text.c_str(), "%ld,%ld,%ld,%ld,%ld,%n", &sw, &cw, &moves, &level, &size, &used) != 5 || used <= 0 ||
      (size != 9 && size != 13 && size != 19) || moves < 0 || level < -32768 || level > 32767) {
    VLOG("FindPendingEnd: %s does not read back, ignored", key.c_str());
    return {};
  }
  const std::string hex = text.substr(static_cast<size_t>(used));
  // A move is two bytes, so four digits; any other remainder means the list was cut.
  if (hex.size() % 4 != 0 || hex.size() / 2 > static_cast<size_t>(varnok::wire::TestLimits::kMaxMoveBytes)) {
    VLOG("FindPendingEnd: %s has a damaged move list, ignored", key.c_str());
    return {};
  }
  TestPanInfo2Ptr b(TestPanInfo2::create());
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = Nibble(hex[i]), lo = Nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      VLOG("FindPendingEnd: %s has a damaged move list, ignored", key.c_str());
      return {};
    }
    b->moves.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  b->owner = who.owner;
  b->groupKey = who.groupKey;
  b->studentNo = who.studentNo;
  b->boardNo = static_cast<int8_t>(boardNo);
  b->studentWorthSum = static_cast<int32_t>(sw);
  b->computerWorthSum = static_cast<int32_t>(cw);
  b->studentMoves = static_cast<int32_t>(moves);
  b->level = static_cast<int16_t>(level);
  b->boardSize = static_cast<uint8_t>(size);
  b->status = TestPanInfo2::kEnded;
  return b;
}

}  // namespace strength
