// Time per PB_GetTerritory call on finished positions of each board size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Territory.h"

namespace {

// A finished 9 x 9 game (GNU Go against itself), rows top to bottom.
const std::vector<std::string> kNine = {
    ".X.XO.O..", "XX.XOO.O.", "..XXO.OO.", "XX.XXOO..", "..X.XO...",
    "XXXXXOO..", "OO.XOO.O.", ".OXXO....", "OXX.XO...",
};

// Tiles the 9 x 9 game over a larger board with walls between the tiles.
std::vector<unsigned char> Position(int size) {
  std::vector<unsigned char> b(19 * 19, 0);
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) {
      char c = kNine[static_cast<size_t>(row % 9)][static_cast<size_t>(col % 9)];
      if (col >= 9 && col < 10) c = 'X';
      if (row >= 9 && row < 10) c = 'O';
      b[static_cast<size_t>(col * 19 + row)] = c == 'X' ? 1 : c == 'O' ? 2 : 0;
    }
  }
  return b;
}

void BM_GetTerritory(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const auto start = Position(size);
  std::vector<unsigned char> board(start.size());
  for (auto _ : state) {
    std::memcpy(board.data(), start.data(), board.size());
    benchmark::DoNotOptimize(PB_GetTerritory(size, 0, board.data()));
  }
}
BENCHMARK(BM_GetTerritory)->Arg(9)->Arg(13)->Arg(19)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
