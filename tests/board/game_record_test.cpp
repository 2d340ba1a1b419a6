// The game record: entries, two-byte codes, captures, take-back, passes and the checks on
// points that come from outside.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "board/BKPanData.h"
#include "engine/JSMain.h"

using Poco::AutoPtr;

namespace {

// Plays short games on a record and checks that its views of one game agree: the list of moves,
// the two-byte codes in MoveBytes, the header and the engine's position. Placing or passing gives
// 1 on success and a negative code when refused, and a refused call must leave every view as it
// was. Colour 0 is black and 1 is white, and a move's seq is its index in the record. The helper
// hands the new record to an AutoPtr, which releases it when the test ends.
AutoPtr<BKPanData> Record(int size) { return AutoPtr<BKPanData>(BKPanData::create(size)); }

// The first byte holds alive in bit 7, colour in bit 6 and col in the low six bits; the second
// holds isStone, played and row in the same way. So a living white stone at col 3 is 0x80 + 0x40 +
// 3 = 0xC3. The seq is not in the code and has to be passed separately.
TEST(MoveCode, EncodesAndDecodesEveryFieldExactly) {
  struct Case {
    int col, row, color, alive, isStone, played;
    uint8_t a, b;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 0, 1, 0x80, 0x40},   // a black pass
      {3, 4, 1, 1, 1, 1, 0xC3, 0xC4},   // a living white stone of the game
      {18, 18, 0, 0, 1, 1, 0x12, 0xD2}, // a captured black stone
      {5, 6, 1, 1, 1, 0, 0xC5, 0x86},   // a white preset stone
      {63, 63, 1, 1, 1, 1, 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    AutoPtr<BKDolData> d(BKDolData::create(c.col, c.row, c.color, c.alive, c.isStone, c.played, 7));
    EXPECT_EQ(d->GetCodeA(), c.a);
    EXPECT_EQ(d->GetCodeB(), c.b);
    AutoPtr<BKDolData> back(BKDolData::createFromCode(c.a, c.b, 7));
    EXPECT_EQ(back->col, c.col);
    EXPECT_EQ(back->row, c.row);
    EXPECT_EQ(back->color, c.color);
    EXPECT_EQ(back->alive, c.alive);
    EXPECT_EQ(back->isStone, c.isStone);
    EXPECT_EQ(back->played, c.played);
  }
  // All 65536 byte pairs must survive decoding and encoding, even those naming points on no board,
  // because decoding does not check ranges.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      AutoPtr<BKDolData> d(BKDolData::createFromCode(uint8_t(a), uint8_t(b), 0));
      ASSERT_EQ(d->GetCodeA(), a);
      ASSERT_EQ(d->GetCodeB(), b);
    }
}

TEST(PanInfo2, NewHeaderIsZeroExceptSizeWinnerAndLastMove) {
  AutoPtr<PanInfo2> h(PanInfo2::create(13));
  EXPECT_EQ(h->panSize, 13);
  // -1 stands for "none" here, since 0 is already a real value: black as a colour, the first move
  // as a seq.
  EXPECT_EQ(h->winnerColor, -1);
  EXPECT_EQ(h->lastDolSeq, -1);
  EXPECT_EQ(h->gameId, 0);
  EXPECT_EQ(h->blackKillCount, 0);
  EXPECT_EQ(h->whiteKillCount, 0);
  EXPECT_EQ(h->handicapCount, 0);
  EXPECT_EQ(h->turnUserNo, 0u);
}

TEST(BKPanData, CreateRefusesSizesTheEngineCannotTake) {
  EXPECT_EQ(BKPanData::create(20), nullptr);
  EXPECT_EQ(BKPanData::create(0), nullptr);
  AutoPtr<BKPanData> r = Record(19);
  ASSERT_FALSE(r.isNull());
  EXPECT_EQ(r->Engine()->GetSize(), 19);
}

// A pass takes a seq in the record while the engine never sees it, so the two number their stones
// differently from the first pass on.
TEST(BKPanData, PassCountsInTheRecordButNotInTheEngine) {
  AutoPtr<BKPanData> r = Record(9);
  ASSERT_EQ(r->PutDolColor(2, 2, 0), 1);
  ASSERT_EQ(r->PassDol(1), 1);
  ASSERT_EQ(r->PutDolColor(3, 3, 0), 1);
  EXPECT_EQ(r->Moves().size(), 3u);
  EXPECT_EQ(r->Stones().size(), 2u);
  EXPECT_EQ(r->Header()->lastDolSeq, 2);
  EXPECT_EQ(r->Engine()->GetMoveCount(), 2);
  // The second stone is the engine's stone 1 and the record's move 2.
  EXPECT_EQ(r->Stones()[1]->seq, 2);
  EXPECT_EQ(r->Engine()->GetCol(static_cast<int16_t>(1)), 3);
  // Two bytes per move, passes included, so move n starts at byte 2n and the pass, move 1, is at
  // bytes 2 and 3.
  EXPECT_EQ(r->MoveBytes().size(), 6u);
  BKDolData* pass = r->GetDol(1);
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->isStone, 0);
  EXPECT_EQ(r->MoveBytes()[2], 0xC0);  // white, alive, col 0
  EXPECT_EQ(r->MoveBytes()[3], 0x40);  // played, not a stone
  EXPECT_EQ(r->PassDol(2), -1000);
  EXPECT_EQ(r->Moves().size(), 3u);
}

TEST(BKPanData, CaptureOfTwoStonesMarksThemAndRewritesTheirCodes) {
  AutoPtr<BKPanData> r = Record(5);
  // . . . . O
  // . X X . .
  // X O O * .      black's stone at * takes the two white stones' last liberty
  // . X X . .
  // . . . . O
  const int moves[][3] = {{1, 3, 0}, {1, 2, 1}, {2, 3, 0}, {2, 2, 1}, {0, 2, 0}, {4, 4, 1},
                          {1, 1, 0}, {4, 0, 1}, {2, 1, 0}};
  // The diagram's top line is row 4, so the white pair at (1,2) and (2,2) are moves 1 and 3. Black
  // plays both move 8 and the capturing move 9: the record does not insist on alternating colours.
  for (const auto& m : moves) ASSERT_EQ(r->PutDolColor(m[0], m[1], m[2]), 1);
  ASSERT_EQ(r->PutDolColor(3, 2, 0), 1);
  // The count is kept under the capturing colour: index 0 is what black has taken, not what black
  // has lost.
  EXPECT_EQ(r->GetKillDolCount(0), 2);
  EXPECT_EQ(r->GetKillDolCount(1), 0);
  ASSERT_EQ(r->ChangedSeqs().size(), 2u);
  for (int16_t seq : r->ChangedSeqs()) {
    BKDolData* d = r->GetDol(seq);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->alive, 0);
    // Bit 7 of the first byte is the alive flag, so the capture has to clear it in bytes 2 and 6,
    // for moves 1 and 3.
    EXPECT_EQ(r->MoveBytes()[static_cast<size_t>(seq) * 2] & 0x80, 0);
  }
  // Captured stones stay in the move list, so a lookup by point has to skip the dead ones.
  EXPECT_EQ(r->GetDolAlive(1, 2), nullptr);
  // A stone later played on a captured point is the living one found there.
  ASSERT_EQ(r->PutDolColor(1, 2, 1), 1);
  BKDolData* alive = r->GetDolAlive(1, 2);
  ASSERT_NE(alive, nullptr);
  EXPECT_EQ(alive->seq, 10);

  // Take-back of white's stone, then of black's capture: the two come back.
  EXPECT_EQ(r->TakeBack(), 0);
  // The result is the number of captured stones that return to the board, hence 0 for white's
  // stone and 2 for black's capture.
  EXPECT_EQ(r->TakeBack(), 2);
  EXPECT_EQ(r->GetKillDolCount(0), 0);
  ASSERT_EQ(r->ChangedSeqs().size(), 2u);
  for (int16_t seq : r->ChangedSeqs()) {
    EXPECT_EQ(r->GetDol(seq)->alive, 1);
    EXPECT_EQ(r->MoveBytes()[static_cast<size_t>(seq) * 2] & 0x80, 0x80);
  }
  EXPECT_EQ(r->Moves().size(), 9u);
  EXPECT_EQ(r->Header()->lastDolSeq, 8);
  EXPECT_EQ(r->MoveBytes().size(), 18u);
}

TEST(BKPanData, IllegalStonesReportTheEngineCodeAndChangeNothing) {
  AutoPtr<BKPanData> r = Record(9);
  ASSERT_EQ(r->PutDolColor(4, 4, 0), 1);
  struct Case {
    int col, row, color, code;
  };
  // -1001 is an occupied point; -1000 is a point off the board or an unknown colour. The range
  // check must see the full numbers: cut to six bits, row 64 would become 0 and col 300 would
  // become 44.
  const Case cases[] = {{4, 4, 1, -1001}, {9, 0, 1, -1000}, {-1, 3, 1, -1000}, {0, 64, 1, -1000},
                        {300, 2, 1, -1000}, {2, 2, 5, -1000}, {2, 2, -1, -1000}};
  for (const Case& c : cases) {
    EXPECT_EQ(r->PutDolColor(c.col, c.row, c.color), c.code) << c.col << "," << c.row;
    EXPECT_EQ(r->LastError(), c.code);
    EXPECT_EQ(r->PrevDol(c.col, c.row, c.color), c.code);
    EXPECT_EQ(r->ChecktDol(c.col, c.row, c.color), c.code);
  }
  EXPECT_EQ(r->Moves().size(), 1u);
  EXPECT_EQ(r->MoveBytes().size(), 2u);
  EXPECT_EQ(r->Engine()->GetMoveCount(), 1);
}

TEST(BKPanData, CodesFromOutsideArePlacedOnlyWhenOnTheBoard) {
  AutoPtr<BKPanData> r = Record(9);
  // Bytes as a server might send them: the col bits can name points up to 63.
  const uint8_t codes[][2] = {{0x03, 0xC4}, {0x3F, 0xC1}, {0x49, 0xC2}, {0xC8, 0xC8}};
  // The codes decode to (3,4), (63,1), (9,2) and (8,8). On nine lines the last valid index is 8,
  // so col 9 is the nearest miss and (8,8) the far corner.
  const int want[] = {1, -1000, -1000, 1};
  for (int i = 0; i < 4; ++i) {
    AutoPtr<BKDolData> d(BKDolData::createFromCode(codes[i][0], codes[i][1], 0));
    EXPECT_EQ(r->PutDolColor(d->col, d->row, d->color), want[i]) << i;
  }
  EXPECT_EQ(r->Stones().size(), 2u);
}

TEST(BKPanData, EntriesDecodedFromOutsideArePlacedAsTheRecordsNextStone) {
  AutoPtr<BKPanData> r = Record(9);
  ASSERT_EQ(r->PutDolColor(4, 4, 0), 1);
  const uint8_t firstA = r->MoveBytes()[0], firstB = r->MoveBytes()[1];
  // A white stone at (1, 0) whose code says captured and whose seq says 0: on the board it is
  // alive and it is the record's move 1.
  AutoPtr<BKDolData> white(BKDolData::createFromCode(0x41, 0xC0, 0));
  ASSERT_EQ(r->PutDolByDolData(white.get()), 1);
  ASSERT_EQ(r->Moves().size(), 2u);
  EXPECT_EQ(r->GetDol(1)->seq, 1);
  EXPECT_EQ(r->GetDol(1)->alive, 1);
  // The incoming 0x41 has gained the alive bit: 0x41 + 0x80 = 0xC1.
  EXPECT_EQ(r->MoveBytes()[2], 0xC1);
  EXPECT_EQ(r->GetDolAlive(1, 0), r->GetDol(1));
  // Codes the engine must not see as stones: a pass, and points off the board.
  const uint8_t refused[][2] = {{0x80, 0x40}, {0xC0, 0x40}, {0x89, 0xC0}, {0x80, 0xFF}};
  // Two passes, black and white, then col 9 and row 63, each one outside a board of nine lines.
  for (const auto& code : refused) {
    AutoPtr<BKDolData> d(BKDolData::createFromCode(code[0], code[1], 2));
    EXPECT_EQ(r->PutDolByDolData(d.get()), -1000) << int(code[0]) << "," << int(code[1]);
    EXPECT_EQ(r->LastError(), -1000);
  }
  EXPECT_EQ(r->PutDolByDolData(nullptr), -1000);
  EXPECT_EQ(r->Moves().size(), 2u);
  EXPECT_EQ(r->Stones().size(), 2u);
  EXPECT_EQ(r->Engine()->GetMoveCount(), 2);
  EXPECT_EQ(r->Header()->lastDolSeq, 1);
  // Its capture marks move 1 and rewrites move 1's code, not move 0's.
  ASSERT_EQ(r->PutDolColor(0, 0, 0), 1);
  ASSERT_EQ(r->PutDolColor(2, 0, 0), 1);
  // White's stone at (1,0) lies on the edge and has only three neighbours, so this third black
  // stone takes its last liberty.
  ASSERT_EQ(r->PutDolColor(1, 1, 0), 1);
  ASSERT_EQ(r->ChangedSeqs(), std::vector<int16_t>{1});
  EXPECT_EQ(r->GetDol(1)->alive, 0);
  EXPECT_EQ(r->MoveBytes()[2], 0x41);
  EXPECT_EQ(r->MoveBytes()[0], firstA);
  EXPECT_EQ(r->MoveBytes()[1], firstB);
  EXPECT_EQ(r->GetKillDolCount(0), 1);
}

TEST(BKPanData, TakeBackOfPresetStonesAndEmptyRecords) {
  AutoPtr<BKPanData> r = Record(9);
  // An empty record also answers 0, the same as a take-back that revives nothing; only the number
  // of moves tells them apart.
  EXPECT_EQ(r->TakeBack(), 0);
  ASSERT_EQ(r->PrevDol(2, 2, 0), 1);
  // TakeBack refuses a preset stone with -100 and keeps it; TakeBackForce removes it.
  EXPECT_EQ(r->TakeBack(), -100);
  EXPECT_EQ(r->Moves().size(), 1u);
  EXPECT_EQ(r->TakeBackForce(), 0);
  EXPECT_EQ(r->Moves().size(), 0u);
  EXPECT_EQ(r->Engine()->GetMoveCount(), 0);
  EXPECT_EQ(r->Header()->lastDolSeq, -1);
  ASSERT_EQ(r->PassDol(0), 1);
  EXPECT_EQ(r->TakeBack(), 0);
  EXPECT_TRUE(r->Moves().empty());
}

TEST(BKPanData, LastMoverHonoursHandicapStones) {
  AutoPtr<BKPanData> r = Record(9);
  // With no moves yet the last mover counts as white, which leaves the first move to black.
  EXPECT_EQ(r->GetLastDolColor(), 1);
  r->Header()->handicapCount = 2;
  ASSERT_EQ(r->PrevDol(2, 2, 0), 1);
  ASSERT_EQ(r->PrevDol(6, 6, 0), 1);
  EXPECT_EQ(r->GetLastDolColor(), 0);
  ASSERT_EQ(r->PutDolColor(4, 4, 1), 1);
  EXPECT_EQ(r->GetLastDolColor(), 1);
  r->Header()->blackUserNo = 11;
  r->Header()->whiteUserNo = 22;
  r->Header()->turnUserNo = 11;
  EXPECT_EQ(r->GetNextDolColor(), 0);
  r->Header()->turnUserNo = 22;
  // The next colour comes from matching turnUserNo with the two user numbers, not from the last
  // mover: white moved last and is still next here.
  EXPECT_EQ(r->GetNextDolColor(), 1);
  EXPECT_EQ(r->GetTurnUserNo(), 22u);
}

TEST(BKPanData, AnalysisSwitchKeepsTheRecordedPosition) {
  AutoPtr<BKPanData> r = Record(9);
  ASSERT_EQ(r->PutDolColor(2, 2, 0), 1);
  ASSERT_EQ(r->PutDolColor(3, 3, 1), 1);
  r->SetExtraFlag(true);
  EXPECT_TRUE(r->GetExtraFlag());
  EXPECT_EQ(r->Engine()->GetMoveCount(), 2);
  // The point is still occupied after the switch, so the engine holds the stones themselves and
  // not just their number.
  EXPECT_EQ(r->ChecktDol(2, 2, 1), -1001);
  EXPECT_EQ(r->Engine()->GetPanSpaceChasu(2, 2, 0), 0);
  ASSERT_EQ(r->PutDolColor(4, 4, 0), 1);
  EXPECT_EQ(r->TakeBack(), 0);
}

TEST(BKPanData, InitWithAHeaderAdoptsItAndStartsAFreshGame) {
  AutoPtr<BKPanData> r = Record(9);
  ASSERT_EQ(r->PutDolColor(2, 2, 0), 1);
  AutoPtr<PanInfo2> h(PanInfo2::create(13));
  h->gameId = 42;
  ASSERT_TRUE(r->init(h.get()));
  // The record uses the very header it was given, not a copy, so later changes to it show on both
  // sides.
  EXPECT_EQ(r->Header(), h.get());
  EXPECT_EQ(r->Engine()->GetSize(), 13);
  EXPECT_TRUE(r->Moves().empty());
  EXPECT_EQ(r->Header()->lastDolSeq, -1);
  AutoPtr<PanInfo2> bad(PanInfo2::create(25));
  // A refused size must leave the earlier header in place.
  EXPECT_FALSE(r->init(bad.get()));
  EXPECT_EQ(r->Header(), h.get());
}

// A long run of random games through the record frees every record, move and header.
TEST(BKPanData, ManyGamesLeaveNothingAlive) {
  // Counts are compared with their starting values, not with zero, so objects alive elsewhere do
  // not matter.
  const int dolsBefore = BKDolData::LiveCount();
  const int headersBefore = PanInfo2::LiveCount();
  const int recordsBefore = BKPanData::LiveCount();
  std::mt19937 rng(5);
  for (int game = 0; game < 300; ++game) {
    AutoPtr<BKPanData> r = Record(game % 2 ? 9 : 13);
    if (game % 10 == 0) r->SetExtraFlag(true);
    const int size = r->Engine()->GetSize();
    int color = 0;
    for (int m = 0; m < 120; ++m) {
      if (rng() % 9 == 0) {
        r->TakeBack();
        color = 1 - color;
        continue;
      }
      int col = static_cast<int>(rng() % size), row = static_cast<int>(rng() % size);
      // A pass is tried only when the stone is refused, so illegal points mix passes into the
      // game, and the turn changes only if something was recorded.
      if (r->PutDolColor(col, row, color) == 1 || r->PassDol(color) == 1) color = 1 - color;
    }
  }
  EXPECT_EQ(BKDolData::LiveCount(), dolsBefore);
  EXPECT_EQ(PanInfo2::LiveCount(), headersBefore);
  EXPECT_EQ(BKPanData::LiveCount(), recordsBefore);
}

}  // namespace
