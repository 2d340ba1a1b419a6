/*
 * Puts a record's living stones into two 19-stride arrays, has PositionJudge turn one into
 * territory codes, and scores it against the other, which still shows the stones.
 */
#include "strength/BoardCount.h"

#include <array>

#include "platform/core/Log.h"
#include "strength/PositionJudge.h"

namespace strength {

std::optional<HalfPoints> CountFinishedBoard(const BKPanData& record) {
  const int n = record.Header()->panSize;
  if (n < 2 || n > 19) return std::nullopt;
  std::array<unsigned char, 19 * 19> codes{}, stones{};
  for (const auto& d : record.Moves()) {
    if (!d->alive || !d->isStone || d->col >= n || d->row >= n) continue;
    const unsigned char v = d->color == 0 ? 1 : 2;
    // The stride stays 19 on smaller boards and the row is flipped: on 9 x 9, column 2, row 3 goes
    // to cell 2 * 19 + 5 = 43.
    codes[d->col * 19 + (n - 1 - d->row)] = v;
    stones[d->col * 19 + (n - 1 - d->row)] = v;
  }
  short black = 0, white = 0;
  if (!PositionJudge(n, 0, codes.data(), &black, &white)) {
    VLOG("[CheckerGameWithSmile] PositionJudge ERROR.");
    return std::nullopt;
  }
  VLOG("CheckerGameAIBattle01 Black %d White %d", black, white);
  HalfPoints h = CountHalfPoints(codes.data(), stones.data(), n, record.GetKillDolCount(0), record.GetKillDolCount(1));
  VLOG("CheckerGameAIBattle02 Black %d White %d", h.black, h.white);
  return h;
}

}  // namespace strength
