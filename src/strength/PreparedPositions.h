#pragma once
// The stones a test board starts from: drawn at random, or the server's given stones followed
// by random ones, stored as two-byte move codes in the board's move list.
#include <cstdint>
#include <vector>

#include "board/BKPanData.h"
#include "strength/TestPanInfo2.h"

namespace strength {

// The two-byte code of a prepared stone (alive, a stone, not played).
void PushPreparedStone(std::vector<uint8_t>& moves, int col, int row, int colour);

// MakePrevRandomDol2: appends to the board's move list its given stones (decoded from its
// test data, in order) and then black count black and white count white random stones,
// alternating, away from the edge lines (and away from the centre lines when there are no
// given stones). Given stones off the board or doubled are skipped with a log line.
void MakePrevRandomDol2(TestPanInfo2& board, const BKPanData::RandomSource& random);
// The same with GetRandomNum.
void MakePrevRandomDol2(TestPanInfo2& board);

}  // namespace strength
