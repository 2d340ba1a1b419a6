// Faults of the board and its record that reach students, each with the case that showed it:
// a refused program move that left the wrong colour to move, board sizes from outside, a
// pass that never reached the rules engine (so the ko ban outlived it), and 16-bit move
// numbers that wrapped.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "BoardViewKit.h"
#include "GtpPeer.h"
#include "engine/JSMain.h"
#include "tests/support/Installed.h"

using namespace varnok::scene;
using boardtest::BoardScreen;
using enginetest::GtpPeer;

namespace {

TEST(BoardMends, ARefusedProgramMoveKeepsTheColourToMoveAndTellsTheOwner) {
  BoardScreen screen(9);
  BKPanView* v = screen.view();
  v->PutDol(4, 4, 1, true);  // the computer's white stone
  ASSERT_EQ(v->GetCurrentColor(), 0);
  // The computer's next answer is refused (the engine and our rules disagree): occupied.
  EXPECT_EQ(v->PutDol(4, 4, 1, true), JSEngine::JS_ERR_OCCUPIED);
  EXPECT_EQ(v->GetCurrentColor(), 0);
  EXPECT_EQ(screen.rec.Named("onPutDolRefused"),
            std::vector<std::string>{"onPutDolRefused 4,4 c=1 code=-1001 flag=1"});
  // Off the board (a missing engine's corner code) is refused the same way.
  EXPECT_EQ(v->PutDol(19, 19, 1, true), JSEngine::JS_ERR_OUT_OF_BOARD);
  EXPECT_EQ(v->GetCurrentColor(), 0);
  // The student's tap still places black.
  screen.Tap(2, 2);
  ASSERT_NE(v->GetAliveDolSprite(2, 2), nullptr);
  EXPECT_EQ(v->GetAliveDolSprite(2, 2)->GetColor(), 0);
  EXPECT_EQ(screen.record()->GetDolAlive(2, 2)->color, 0);
}

TEST(BoardMends, OnlyBoardsOf9_13And19LinesAreMade) {
  testkit::Harness h;
  for (int size : {-1, 0, 1, 2, 5, 7, 8, 10, 11, 18, 20, 25, 64, 255}) {
    EXPECT_FALSE(BKPanView::createTrainBig(size)) << size;
    EXPECT_FALSE(BKPanView::createTrainSmall(size)) << size;
  }
  for (int size : {9, 13, 19}) {
    BKPanViewPtr v = BKPanView::createTrainBig(size);
    ASSERT_TRUE(v) << size;
    EXPECT_EQ(v->GetPoints().size(), static_cast<size_t>(size * size));
  }
  // A record sized from outside is refused too, and a view keeps its board.
  Poco::AutoPtr<BKPanData> seven(BKPanData::create(7));
  ASSERT_TRUE(seven);
  EXPECT_FALSE(BKPanView::createWithRecord(seven.get(), false));
  BKPanViewPtr v = BKPanView::createTrainBig(9);
  EXPECT_FALSE(v->MakeBackground(seven.get(), false));
  EXPECT_EQ(v->GetSize(), 9);
  EXPECT_EQ(v->GetPanData()->Header()->panSize, 9);
  EXPECT_FALSE(BKPanView::createWithRecord(nullptr, false));
}

// The ko at the lower-left of a 9 x 9 board, black to take it at (2,1).
struct Move {
  int col, row, color;  // col -1: pass
};
const Move kKoSetUp[] = {{1, 0, 0}, {2, 0, 1}, {0, 1, 0}, {1, 1, 1}, {1, 2, 0}, {2, 2, 1}, {4, 4, 0}, {3, 1, 1}};

class Gnu {
 public:
  Gnu() {
    ok_ = peer_.Ok() && peer_.Command("boardsize 9") && peer_.Command("clear_board");
  }
  bool ok() const { return ok_; }
  bool Play(const Move& m) {
    return peer_.Command(std::string("play ") + (m.color == 0 ? "black " : "white ") +
                         (m.col < 0 ? std::string("pass") : GtpPeer::Vertex(m.col, m.row)));
  }
  bool Undo() { return peer_.Command("undo"); }
  bool Legal(int col, int row, int color) {
    std::string reply;
    peer_.Command(std::string("is_legal ") + (color == 0 ? "black " : "white ") + GtpPeer::Vertex(col, row), &reply);
    return reply.rfind("1", 0) == 0;
  }

 private:
  GtpPeer peer_;
  bool ok_ = false;
};

TEST(BoardMends, APassLiftsTheKoBanAndItsTakeBackRestoresIt) {
  Gnu gnu;
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  ASSERT_TRUE(gnu.ok()) << "GNU Go did not start in GTP mode";
  BoardScreen screen(9);
  BKPanView* v = screen.view();
  for (const Move& m : kKoSetUp) {
    ASSERT_EQ(v->PutDol(m.col, m.row, m.color, true), 1);
    ASSERT_TRUE(gnu.Play(m));
  }
  ASSERT_EQ(v->PutDol(2, 1, 0, true), 1);  // black takes the ko
  ASSERT_TRUE(gnu.Play({2, 1, 0}));
  auto retake = [&](const char* when) {
    const bool ours = screen.record()->ChecktDol(1, 1, 1) == 1;
    EXPECT_EQ(ours, gnu.Legal(1, 1, 1)) << when;
    return ours;
  };
  EXPECT_FALSE(retake("right after the capture"));
  v->PassDol(true, false);  // white passes
  ASSERT_TRUE(gnu.Play({-1, 0, 1}));
  v->PassDol(true, false);  // black passes
  ASSERT_TRUE(gnu.Play({-1, 0, 0}));
  EXPECT_TRUE(retake("after a pass by each side"));
  // Taking both passes back brings the ban back.
  ASSERT_GE(v->TakeBack(), 0);
  ASSERT_TRUE(gnu.Undo());
  EXPECT_TRUE(retake("after one pass taken back"));
  ASSERT_GE(v->TakeBack(), 0);
  ASSERT_TRUE(gnu.Undo());
  EXPECT_FALSE(retake("after both passes taken back"));
  // And the retake is played through the view once a pass came between.
  v->PassDol(true, false);
  v->PassDol(true, false);
  EXPECT_EQ(v->PutDol(1, 1, 1, true), 1);
  EXPECT_EQ(screen.record()->GetDolAlive(2, 1), nullptr);
  EXPECT_EQ(boardtest::CheckSpritesMatchRecord(*v), "");
}

TEST(BoardMends, LegalityAroundTwoKosWithRandomPassesAndTakeBacksMatchesGnuGo) {
  Gnu gnu;
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  ASSERT_TRUE(gnu.ok()) << "GNU Go did not start in GTP mode";
  BoardScreen screen(9);
  BKPanView* v = screen.view();
  // The ko of the lower-left and its mirror image at the upper-right.
  for (const Move& m : kKoSetUp)
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
      const Move at = mirrored ? Move{8 - m.col, 8 - m.row, m.color} : m;
      if (mirrored && m.col == 4 && m.row == 4) continue;  // the centre filler is its own mirror
      ASSERT_EQ(v->PutDol(at.col, at.row, at.color, true), 1);
      ASSERT_TRUE(gnu.Play(at));
    }
  // The four ko points: each side's capture in each ko.
  const Move kKoPoints[] = {{2, 1, 0}, {1, 1, 1}, {6, 7, 0}, {7, 7, 1}};
  std::mt19937 rng(20261224);
  int color = 0, checks = 0, kos = 0, liftedByPass = 0;
  for (int step = 0; step < 200; ++step) {
    const int roll = static_cast<int>(rng() % 10);
    const bool afterPass = !screen.record()->Moves().empty() && !screen.record()->GetLastDol()->isStone;
    if (roll == 0 && !screen.record()->Moves().empty()) {
      const int lastColor = screen.record()->GetLastDol()->color;
      ASSERT_GE(v->TakeBack(), 0);
      ASSERT_TRUE(gnu.Undo());
      color = lastColor;
    } else if (roll <= 3) {  // passes are frequent: two in a row after a ko capture must occur
      v->SetCurrentColor(color);
      v->PassDol(true, false);
      ASSERT_TRUE(gnu.Play({-1, 0, color}));
      color ^= 1;
    } else {
      // A ko point of the side to move when it may take there, else a random legal stone.
      std::vector<Move> choices;
      for (const Move& k : kKoPoints)
        if (k.color == color && screen.record()->ChecktDol(k.col, k.row, color) == 1) choices.push_back(k);
      if (choices.empty() || roll > 6) {
        for (int tries = 0; tries < 200; ++tries) {
          const int c = static_cast<int>(rng() % 9), r = static_cast<int>(rng() % 9);
          if (screen.record()->ChecktDol(c, r, color) == 1) {
            choices = {{c, r, color}};
            break;
          }
        }
      }
      if (choices.empty()) continue;
      const Move m = choices[rng() % choices.size()];
      ASSERT_EQ(v->PutDol(m.col, m.row, color, true), 1);
      ASSERT_TRUE(gnu.Play(m));
      color ^= 1;
    }
    for (int c = 0; c < 9; ++c)
      for (int r = 0; r < 9; ++r) {
        const int ours = screen.record()->ChecktDol(c, r, color);
        if (ours == JSEngine::JS_ERR_KO) ++kos;
        const bool gnuLegal = gnu.Legal(c, r, color);
        if (afterPass && ours == 1 && gnuLegal) ++liftedByPass;
        ASSERT_EQ(ours == 1, gnuLegal) << "step " << step << " point " << c << "," << r << " ours " << ours;
        ++checks;
      }
    ASSERT_EQ(boardtest::CheckSpritesMatchRecord(*v), "") << "step " << step;
  }
  EXPECT_GT(checks, 10000);
  EXPECT_GT(kos, 5);  // the ban itself was met, not only open points
  RecordProperty("ko_refusals", kos);
}

// Plays random legal stones of either colour until the record holds `count` moves.
void Fill(BKPanData& record, int count, std::mt19937& rng) {
  const int n = record.Header()->panSize;
  while (static_cast<int>(record.Moves().size()) < count) {
    const int c = static_cast<int>(rng() % static_cast<unsigned>(n)), r = static_cast<int>(rng() % static_cast<unsigned>(n));
    const int colour = static_cast<int>(rng() & 1);
    if (record.PutDolColor(c, r, colour) == 1) continue;
    if (record.PutDolColor(c, r, colour ^ 1) == 1) continue;
  }
}

TEST(BoardMends, AMovePastTheMoveCountersIsRefusedWithAnErrorCode) {
  Poco::AutoPtr<BKPanData> record(BKPanData::create(9));
  std::mt19937 rng(7);
  Fill(*record, JSEngine::JS_MAX_STONES, rng);  // the most stones a game can number
  ASSERT_EQ(record->Moves().size(), static_cast<size_t>(JSEngine::JS_MAX_STONES));
  EXPECT_EQ(record->Engine()->GetMoveCount(), JSEngine::JS_MAX_STONES);
  EXPECT_EQ(record->Moves().back()->seq, JSEngine::JS_MAX_STONES - 1);
  int refused = 0;
  for (int c = 0; c < 9; ++c)
    for (int r = 0; r < 9; ++r)
      for (int colour = 0; colour < 2; ++colour) {
        const int got = record->PutDolColor(c, r, colour);
        EXPECT_NE(got, 1);
        if (got == BK_ERR_MOVE_LIMIT) ++refused;
      }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(record->PassDol(0), BK_ERR_MOVE_LIMIT);
  EXPECT_EQ(record->Moves().size(), static_cast<size_t>(JSEngine::JS_MAX_STONES));
  // Taking one back makes room again.
  EXPECT_GE(record->TakeBack(), 0);
  EXPECT_EQ(record->PassDol(0), 1);
  EXPECT_EQ(record->PassDol(1), BK_ERR_MOVE_LIMIT);
}

TEST(BoardMends, TheEngineAloneRefusesAStonePastItsCounter) {
  JSEngine::JSMain engine;
  engine.InitGame(9);
  engine.NewGame(0);
  std::mt19937 rng(11);
  int placed = 0;
  while (placed < JSEngine::JS_MAX_STONES) {
    const int c = static_cast<int>(rng() % 9), r = static_cast<int>(rng() % 9);
    if (engine.PutStoneColor(c, r, static_cast<int>(rng() & 1)) == 1) ++placed;
  }
  int sawLimit = 0;
  for (int c = 0; c < 9; ++c)
    for (int r = 0; r < 9; ++r) {
      EXPECT_EQ(engine.PutStoneColor(c, r, 0), 0);
      if (engine.GetErrorCode() == JSEngine::JS_ERR_MOVE_LIMIT) ++sawLimit;
    }
  EXPECT_GT(sawLimit, 0);
  EXPECT_EQ(engine.GetMoveCount(), JSEngine::JS_MAX_STONES);
}

TEST(BoardMends, AFullRecordRefusesTheViewsMoveAndTellsTheOwner) {
  BoardScreen screen(9);
  std::mt19937 rng(3);
  Fill(*screen.record(), BK_MAX_MOVES, rng);
  // The view was made before; a board rebuilt over the full record shows its stones.
  ASSERT_TRUE(screen.view()->MakeBackground(screen.record(), false));
  EXPECT_EQ(boardtest::CheckSpritesMatchRecord(*screen.view()), "");
  int empty = 0;
  for (int c = 0; c < 9 && !empty; ++c)
    for (int r = 0; r < 9 && !empty; ++r)
      if (!screen.record()->GetDolAlive(c, r) && screen.view()->PutDol(c, r, 0, true) == BK_ERR_MOVE_LIMIT) ++empty;
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(screen.rec.Count("onPutDolRefused"), 1);
  EXPECT_EQ(screen.rec.Count("onPutDol"), 0);
}

}  // namespace
