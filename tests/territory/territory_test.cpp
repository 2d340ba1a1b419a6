/*
 * Checks the territory analysis on boards drawn as text. Board turns a diagram into the 361-cell
 * array the library takes, PB_GetTerritory or Analyse replaces its stones with codes in place, and
 * Codes turns the result back into digit rows to compare. PB_EnumTerritory takes no board: it
 * reports the totals of the latest PB_GetTerritory call, so the tests call it straight after that
 * one. Hand-made positions fix the exact codes, while refused input, a repeated run and random
 * patterns test the general rules.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Territory.h"
#include "TerritoryAnalysis.h"

namespace {

// Rows top to bottom (engine row 0 first), columns left to right: '.' empty, 'X' black, 'O' white.
std::vector<unsigned char> Board(const std::vector<std::string>& rows) {
  // The array is always 19 x 19, whatever the size of the diagram; cells the diagram doesn't cover
  // stay empty. Nothing checks the bounds, so a diagram must not exceed 19 rows or columns.
  std::vector<unsigned char> b(19 * 19, 0);
  for (size_t row = 0; row < rows.size(); ++row) {
    for (size_t col = 0; col < rows[row].size(); ++col) {
      const char c = rows[row][col];
      // Columns come first with a fixed stride of 19, even on a 9 x 9 board: column 3 of row 0 is
      // cell 57, not 27. Any character other than 'X' and 'O' counts as empty.
      b[col * 19 + row] = c == 'X' ? 1 : c == 'O' ? 2 : 0;
    }
  }
  return b;
}

// The codes of the first size x size cells, as digit rows in the diagram's order.
std::vector<std::string> Codes(const std::vector<unsigned char>& b, int size) {
  std::vector<std::string> rows;
  for (int row = 0; row < size; ++row) {
    std::string r;
    // One digit per cell, which holds only for codes 0 to 9; the analysis gives 1 to 6.
    for (int col = 0; col < size; ++col) r += static_cast<char>('0' + b[col * 19 + row]);
    rows.push_back(r);
  }
  return rows;
}

// A position with its expected outcome. In the codes, 1 and 2 are points of black and white, 3 and
// 4 their living stones, 5 a neutral cell and 6 a stone in seki. black and white are the expected
// numbers of 1s and 2s.
struct Fixture {
  const char* name;
  std::vector<std::string> position;
  std::vector<std::string> codes;
  short black;
  short white;
};

}  // namespace

TEST(Territory, CodesOfFinishedPositions) {
  // In the second position the lone white stone in row 4 becomes 1 and the lone black one in row 6
  // becomes 2. Each counts once, as a cell, so the totals stay 3 x 9 = 27 and 4 x 9 = 36; the
  // prisoners themselves are not added.
  const Fixture fixtures[] = {
      {"two walls",
       {"...XO....", "...XO....", "...XO....", "...XO....", "...XO....", "...XO....", "...XO....",
        "...XO....", "...XO...."},
       {"111342222", "111342222", "111342222", "111342222", "111342222", "111342222", "111342222",
        "111342222", "111342222"},
       27, 36},
      {"dead stones on both sides",
       {"...XO....", "...XO....", "...XO....", "...XO....", ".O.XO....", "...XO....", "...XO.X..",
        "...XO....", "...XO...."},
       {"111342222", "111342222", "111342222", "111342222", "111342222", "111342222", "111342222",
        "111342222", "111342222"},
       27, 36},
      {"a line of dame",
       {"...X.O...", "...X.O...", "...X.O...", "...X.O...", "...X.O...", "...X.O...", "...X.O...",
        "...X.O...", "...X.O..."},
       {"111354222", "111354222", "111354222", "111354222", "111354222", "111354222", "111354222",
        "111354222", "111354222"},
       27, 27},
      {"empty board",
       {".........", ".........", ".........", ".........", ".........", ".........", ".........",
        ".........", "........."},
       {"555555555", "555555555", "555555555", "555555555", "555555555", "555555555", "555555555",
        "555555555", "555555555"},
       0, 0},
  };
  for (const auto& f : fixtures) {
    auto b = Board(f.position);
    ASSERT_EQ(PB_GetTerritory(9, 0, b.data()), 1) << f.name;
    EXPECT_EQ(Codes(b, 9), f.codes) << f.name;
    // Starting from -1 shows that the call really writes its results: on the empty board the right
    // answer is 0, which a zero start would hide.
    short black = -1, white = -1;
    PB_EnumTerritory(&black, &white);
    EXPECT_EQ(black, f.black) << f.name;
    EXPECT_EQ(white, f.white) << f.name;
  }
}

TEST(Territory, AGroupWithoutEyesInsideTheOtherSidesAreaIsDead) {
  auto b = Board({".........", ".XXXXXXX.", ".X.....X.", ".X.OOO.X.", ".X.O.O.X.", ".X.OOO.X.",
                  ".X.....X.", ".XXXXXXX.", "........."});
  // The same buffer serves as input and output, so the stones are gone afterwards and the checks
  // below read codes.
  ubterritory::Ownership own;
  ubterritory::Analyse(9, b.data(), b.data(), &own);
  // The white ring has one eye and no room: its stones are black's points.
  EXPECT_EQ(b[3 * 19 + 3], UB_BLACK_POINT);
  EXPECT_EQ(b[4 * 19 + 4], UB_BLACK_POINT);
  EXPECT_EQ(b[1 * 19 + 1], UB_BLACK_ALIVE);
  EXPECT_EQ(b[0 * 19 + 0], UB_BLACK_POINT);
  // Ownership uses the same column-first index. This cell held a white stone, yet black owns it by
  // more than half.
  EXPECT_GT(own.black[3 * 19 + 3], 0.5f);
}

TEST(Territory, LargerBoardsUseTheSameLayout) {
  // Every row has 9 empty cells, the two walls and 8 empty cells, 19 in all. Black therefore gets
  // 9 x 19 = 171 points and white 8 x 19 = 152.
  std::vector<std::string> rows(19, std::string(9, '.') + "XO" + std::string(8, '.'));
  auto b = Board(rows);
  ASSERT_EQ(PB_GetTerritory(19, 0, b.data()), 1);
  for (int row = 0; row < 19; ++row) {
    EXPECT_EQ(b[0 * 19 + row], UB_BLACK_POINT);
    EXPECT_EQ(b[9 * 19 + row], UB_BLACK_ALIVE);
    EXPECT_EQ(b[10 * 19 + row], UB_WHITE_ALIVE);
    EXPECT_EQ(b[18 * 19 + row], UB_WHITE_POINT);
  }
  short black = 0, white = 0;
  PB_EnumTerritory(&black, &white);
  EXPECT_EQ(black, 9 * 19);
  EXPECT_EQ(white, 8 * 19);
}

TEST(Territory, RefusesBadInputAndLeavesTheBoardAlone) {
  auto b = Board({"...XO....", "...XO...."});
  const auto before = b;
  EXPECT_EQ(PB_GetTerritory(9, 0, nullptr), 0);
  // The sizes just outside the accepted range, 1 and 20, are tried along with the extreme ones.
  for (int size : {-1, 0, 1, 20, 1000}) EXPECT_EQ(PB_GetTerritory(size, 0, b.data()), 0) << size;
  // Only 0, 1 and 2 are valid input, so a 3 inside the square is refused. It also means that a
  // board already turned into codes can't generally be analysed again.
  b[4 * 19 + 4] = 3;
  // The call works on a copy, so that comparing it with b shows a refused board was not changed
  // even in part.
  auto bad = b;
  EXPECT_EQ(PB_GetTerritory(9, 0, bad.data()), 0);
  EXPECT_EQ(bad, b);
  b = before;
  // Cells outside the board's n x n square are neither read nor written.
  b[12 * 19 + 12] = 200;
  ASSERT_EQ(PB_GetTerritory(9, 0, b.data()), 1);
  EXPECT_EQ(b[12 * 19 + 12], 200);
  // Null outputs must be tolerated; getting past this call is the whole check.
  PB_EnumTerritory(nullptr, nullptr);
}

TEST(Territory, TheSamePositionGivesTheSameCodes) {
  const auto start = Board({".X.XO.O..", "XX.XOO.O.", "..XXO.OO.", "XX.XXOO..", "..X.XO...",
                            "XXXXXOO..", "OO.XOO.O.", ".OXXO....", "OXX.XO..."});
  auto a = start;
  auto b = start;
  ASSERT_EQ(PB_GetTerritory(9, 0, a.data()), 1);
  ASSERT_EQ(PB_GetTerritory(9, 0, b.data()), 1);
  EXPECT_EQ(a, b);
  for (int col = 0; col < 9; ++col) {
    for (int row = 0; row < 9; ++row) {
      // No cell may keep the 0 of an empty input cell: the analysis has to decide every cell of
      // the square.
      EXPECT_GE(a[col * 19 + row], 1);
      EXPECT_LE(a[col * 19 + row], 6);
    }
  }
}

TEST(Territory, AnyCellPatternGivesOnlyKnownCodes) {
  // Random patterns include strings without liberties, which no game can reach.
  uint32_t state = 12345;
  auto next = [&state] {
    // Unsigned arithmetic wraps at 32 bits by definition. The top byte is returned because the low
    // bits of such a generator repeat after very short periods.
    state = state * 1664525u + 1013904223u;
    return state >> 24;
  };
  for (int round = 0; round < 24; ++round) {
    // Rounds 7, 15 and 23 use the full board and the other multiples of 3 use 9 x 9. The rest draw
    // a size from 2 to 13, since next() % 12 gives 0 to 11.
    const int size = round % 8 == 7 ? 19 : (round % 3 == 0 ? 9 : 2 + static_cast<int>(next() % 12));
    std::vector<unsigned char> b(19 * 19, 0);
    for (int col = 0; col < size; ++col) {
      for (int row = 0; row < size; ++row) b[col * 19 + row] = static_cast<unsigned char>(next() % 3);
    }
    ASSERT_EQ(PB_GetTerritory(size, 0, b.data()), 1) << "round " << round;
    short black = 0, white = 0;
    PB_EnumTerritory(&black, &white);
    int blackCells = 0, whiteCells = 0;
    for (int col = 0; col < size; ++col) {
      for (int row = 0; row < size; ++row) {
        const unsigned char c = b[col * 19 + row];
        ASSERT_GE(c, 1) << "round " << round;
        ASSERT_LE(c, 6) << "round " << round;
        // The comparison adds 0 or 1, which recounts the points from the codes to check the totals
        // of PB_EnumTerritory independently.
        blackCells += c == UB_BLACK_POINT;
        whiteCells += c == UB_WHITE_POINT;
      }
    }
    EXPECT_EQ(black, blackCells);
    EXPECT_EQ(white, whiteCells);
  }
}

TEST(Territory, TwoEyelessStringsSharingTheirLibertiesAreInSeki) {
  // The black string in columns 2 and 3 and the white one in column 4 share just two liberties,
  // the empty cells of column 3 in rows 0 and 1. Whoever fills one is left with a single liberty
  // and can be captured, so neither side moves: both strings get 6 and the two cells get 5, while
  // the stones around them stay alive.
  auto b = Board({".OX.OX...", ".OX.OX...", ".OXXOX...", ".OOOXX...", "...OX....", "...OX....",
                  "...OX....", "...OX....", "...OX...."});
  ASSERT_EQ(PB_GetTerritory(9, 0, b.data()), 1);
  EXPECT_EQ(Codes(b, 9), (std::vector<std::string>{"246563111", "246563111", "246663111", "244433111",
                                                   "222431111", "222431111", "222431111", "222431111",
                                                   "222431111"}));
}
