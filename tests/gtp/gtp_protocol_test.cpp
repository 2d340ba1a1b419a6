/*
 * Drives the text side of the Go Text Protocol with fixed tables of good and bad input: board
 * points, moves, reply lines, value lists, scores and engine command lines. Each parser hands back
 * a result that tests false when the text is refused, which keeps refusal apart from a valid but
 * empty answer such as a blank list. The tests share no state. The last one feeds repeatable
 * pseudo-random text to the parsers and checks that accepted points stay on the board.
 */
#include <gtest/gtest.h>

#include "platform/gtp/CommandLine.h"
#include "platform/gtp/GtpProtocol.h"

using namespace varnok::platform;

TEST(GtpProtocol, VerticesRoundTripWithTheRowFlip) {
  struct Case { GtpPoint p; int size; const char* text; };
  // Row 0 is the top line while vertex numbers count from the bottom, so the number is size minus
  // row: {3, 8} on 9 gives 9 - 8 = 1, "D1". Column letters skip I, which makes column 8 a J.
  const Case cases[] = {
      {{0, 0}, 9, "A9"}, {{3, 8}, 9, "D1"}, {{8, 8}, 9, "J1"}, {{7, 4}, 9, "H5"},
      {{8, 0}, 19, "J19"}, {{18, 18}, 19, "T1"}, {{12, 0}, 13, "N13"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatVertex(c.p, c.size), c.text);
    const auto m = ParseMove(c.text, c.size);
    ASSERT_TRUE(m) << c.text;
    EXPECT_EQ(m->kind, GtpMove::kStone);
    EXPECT_EQ(m->point, c.p) << c.text;
  }
  EXPECT_EQ(ParseMove("d1", 9)->point, (GtpPoint{3, 8}));
  EXPECT_EQ(ParseMove("PASS", 9)->kind, GtpMove::kPass);
  EXPECT_EQ(ParseMove("resign", 9)->kind, GtpMove::kResign);
}

TEST(GtpProtocol, RefusesVerticesOffTheBoardOrMalformed) {
  for (const char* bad : {"", "I5", "J10", "A0", "A01", "K1", "Z99", "A", "AA1", "A-1", "A1 ", "5A", "A1x"}) {
    EXPECT_FALSE(ParseMove(bad, 9)) << bad;
  }
  // Column 9 is one past the last on a 9 board; formatting answers with empty text.
  EXPECT_EQ(FormatVertex({9, 0}, 9), "");
}

TEST(GtpProtocol, ReplyHeads) {
  auto h = ParseReplyHead("=12 C4");
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->success);
  EXPECT_EQ(h->id, 12);
  EXPECT_EQ(h->text, "C4");
  h = ParseReplyHead("?3 illegal move");
  ASSERT_TRUE(h);
  EXPECT_FALSE(h->success);
  EXPECT_EQ(h->text, "illegal move");
  h = ParseReplyHead("=");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->id, -1);
  EXPECT_EQ(ParseReplyHead("= ")->text, "");
  // An id must be followed by a space, so "=12C4" is refused, not read as id 12.
  for (const char* bad : {"", "C4", "=12C4", "!1 x", "=1\x01", " =1"}) EXPECT_FALSE(ParseReplyHead(bad)) << bad;
}

TEST(GtpProtocol, MoveValueLists) {
  const auto list = ParseMoveValues("C7  74.01\nD7  74.00\n\nC4 75", 9);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].point, (GtpPoint{2, 2}));
  EXPECT_DOUBLE_EQ((*list)[2].value, 75.0);
  EXPECT_TRUE(ParseMoveValues("", 9)->empty());
  // One bad line refuses the whole list; exponents, nan and a pass are not accepted as entries.
  for (const char* bad : {"C7", "C7 x", "C7 1.0 2.0", "Z7 1.0", "C7 1e5", "C7 nan", "pass 1.0"}) {
    EXPECT_FALSE(ParseMoveValues(bad, 9)) << bad;
  }
}

TEST(GtpProtocol, ScoresInTenthsFromBlacksSide) {
  struct Case { const char* text; int tenths; };
  // White's lead is negative. W+0.25 is -2.5 tenths and rounds away from zero to -3; 9999 points
  // would be 99990 tenths, so the result is clamped to the 16-bit limits.
  const Case cases[] = {{"B+5.0 (upper bound: -5.0, lower: -5.0)", 50}, {"W+3.5", -35}, {"0", 0},
                        {"B+12", 120}, {"W+0.25", -3}, {"B+9999", 32767}, {"W+9999", -32768}};
  for (const auto& c : cases) {
    const auto v = ParseScoreTenths(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.tenths) << c.text;
  }
  for (const char* bad : {"", "B+", "X+1", "B-1", "B+-1", "banana", "B+1.2.3", "W+inf"}) {
    EXPECT_FALSE(ParseScoreTenths(bad)) << bad;
  }
}

TEST(GtpProtocol, CommandLinesSplitWithoutAShell) {
  using V = std::vector<std::string>;
  EXPECT_EQ(*SplitCommandLine("/usr/games/gnugo --mode gtp  --level 10"),
            (V{"/usr/games/gnugo", "--mode", "gtp", "--level", "10"}));
  EXPECT_EQ(*SplitCommandLine("a 'b c' \"d \\\"e\\\"\" f\\ g"), (V{"a", "b c", "d \"e\"", "f g"}));
  EXPECT_EQ(*SplitCommandLine("engine ; rm -rf x"), (V{"engine", ";", "rm", "-rf", "x"}));
  EXPECT_TRUE(SplitCommandLine("   ")->empty());
  EXPECT_FALSE(SplitCommandLine("a 'b"));
  EXPECT_FALSE(SplitCommandLine("a \"b"));
  EXPECT_FALSE(SplitCommandLine("a\\"));
}

TEST(GtpProtocol, GarbageIsRefusedOrStaysOnTheBoard) {
  uint32_t state = 99;
  auto next = [&state] {
    // Unsigned arithmetic wraps without undefined behaviour, and the fixed start value makes a
    // failing round repeatable.
    state = state * 1103515245u + 12345u;
    return static_cast<char>((state >> 16) & 0xFF);
  };
  const std::string alphabet = "ABCDEFGHJKLMNOPQRSTZ0123456789.+- \n\t=?WBpass";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = 1 + (round % 40);
    for (int i = 0; i < length; ++i) text += alphabet[static_cast<unsigned char>(next()) % alphabet.size()];
    // Whatever is accepted must stay within the board and within 16 bits.
    if (const auto list = ParseMoveValues(text, 9)) {
      for (const auto& v : *list) {
        EXPECT_GE(v.point.col, 0);
        EXPECT_LT(v.point.col, 9);
        EXPECT_GE(v.point.row, 0);
        EXPECT_LT(v.point.row, 9);
      }
    }
    ParseScoreTenths(text);
    ParseReplyHead(text);
    if (const auto m = ParseMove(text, 9); m && m->kind == GtpMove::kStone) {
      EXPECT_LT(m->point.col, 9);
      EXPECT_LT(m->point.row, 9);
    }
  }
}
