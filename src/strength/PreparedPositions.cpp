/*
 * Builds a test board's starting stones and appends them to its move list as two-byte codes. Given
 * stones are decoded and filtered first, random ones are then drawn, and the whole result is
 * encoded through PushPreparedStone. The move list changes only in the last step, so a refused
 * size leaves it as it was.
 */
#include "strength/PreparedPositions.h"

#include "platform/core/Log.h"
#include "settings/Helpers.h"

namespace strength {

void PushPreparedStone(std::vector<uint8_t>& moves, int col, int row, int colour) {
  moves.push_back(MakeDolCodeA(col, colour, 1));
  moves.push_back(MakeDolCodeB(row, 0, 1));
}

void MakePrevRandomDol2(TestPanInfo2& board, const BKPanData::RandomSource& random) {
  const int size = board.boardSize;
  Poco::AutoPtr<BKPanData> record(BKPanData::create(size));
  if (!record) {
    VLOG("MakePrevRandomDol2: board size %d refused", size);
    return;
  }
  BKPanData::DolList skip, result;
  const auto& given = board.testData->givenStones;
  // The i + 1 bound ignores an odd last byte, which cannot form a code.
  for (size_t i = 0; i + 1 < given.size(); i += 2) {
    Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(given[i], given[i + 1], static_cast<int16_t>(skip.size())));
    bool doubled = false;
    for (const auto& s : skip) doubled = doubled || (s->col == d->col && s->row == d->row);
    if (!d->isStone || d->col >= size || d->row >= size || doubled) {
      VLOG("MakePrevRandomDol2: given stone (%d %d) of board %d skipped", d->col, d->row, board.boardNo);
      continue;
    }
    // An accepted stone goes into both lists: skip marks its point as taken, while result is what
    // gets written.
    skip.push_back(d);
    result.push_back(d);
  }
  const int black = board.testData->blackCount;
  const int white = board.testData->whiteCount;
  if (skip.empty()) {
    record->MakeRankdomDol2(size, black, white, skip, result, random);
  } else {
    record->MakeRankdomDol3(size, black, white, skip, result, random);
  }
  for (const auto& d : result) PushPreparedStone(board.moves, d->col, d->row, d->color);
}

void MakePrevRandomDol2(TestPanInfo2& board) { MakePrevRandomDol2(board, GetRandomNum); }

}  // namespace strength
