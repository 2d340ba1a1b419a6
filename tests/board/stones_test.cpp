// Stones on the board follow the record: captures vanish in the step that draws the capturing
// stone, take-backs restore them, and random games with captures and take-backs keep the
// sprites equal to the record's living stones after every step.
#include <gtest/gtest.h>

#include <random>

#include "BoardViewKit.h"

using namespace varnok::scene;
using boardtest::BoardScreen;

namespace {

// Checks, while the owner hears of a stone, what the board shows at that moment.
class WatchingOwner : public boardtest::Recorder {
 public:
  BKPanView* view = nullptr;
  std::string seenAtPutDol;
  void onPutDol(BKPanView* v, bool flag, int t, int seq, uint8_t a, uint8_t b,
                const std::vector<int16_t>& changed) override {
    Recorder::onPutDol(v, flag, t, seq, a, b, changed);
    seenAtPutDol = boardtest::CheckSpritesMatchRecord(*v);
    for (int16_t c : changed)
      if (v->GetDolSprites()[static_cast<size_t>(c)]->getParent()) seenAtPutDol += "captured stone still shown; ";
  }
};

TEST(BoardStones, ACaptureRemovesTheCapturedStonesInTheStepThatDrawsTheCapturingOne) {
  BoardScreen screen(9);
  WatchingOwner owner;
  screen.view()->SetDelegate(&owner);
  // Two white stones on the first line, black around them.
  screen.Preset({
      ".........", ".........", ".........", ".........", ".........",
      ".........", ".........", ".XX......", "XOO......",
  });
  screen.view()->SetCurrentColor(0);
  const BKDolSprite* w1 = screen.view()->GetAliveDolSprite(1, 0);
  const BKDolSprite* w2 = screen.view()->GetAliveDolSprite(2, 0);
  ASSERT_TRUE(w1 && w2);
  screen.Tap(3, 0);
  EXPECT_EQ(owner.seenAtPutDol, "");
  ASSERT_EQ(owner.Named("onPutDol").size(), 1u);
  const std::string call = owner.Named("onPutDol")[0];
  EXPECT_TRUE(call.find("changed=3,4") != std::string::npos || call.find("changed=4,3") != std::string::npos) << call;
  EXPECT_EQ(screen.view()->GetCapturedSprites().size(), 2u);
  EXPECT_EQ(w1->getParent(), nullptr);
  EXPECT_EQ(w2->getParent(), nullptr);
  EXPECT_EQ(screen.Shown()[8], "X..X.....");
  EXPECT_EQ(screen.record()->GetKillDolCount(0), 2);
  screen.view()->SetDelegate(nullptr);
}

TEST(BoardStones, ATakeBackRestoresTheCapturedStonesAndTheLastMark) {
  BoardScreen screen(9);
  screen.view()->PutDol(1, 0, 1, true);  // white
  screen.view()->PutDol(0, 0, 0, true);  // black
  screen.view()->PutDol(5, 5, 1, true);
  screen.view()->PutDol(2, 0, 0, true);
  screen.view()->PutDol(6, 6, 1, true);
  const auto before = screen.Shown();
  screen.view()->PutDol(1, 1, 0, true);  // now it is taken
  ASSERT_EQ(screen.record()->GetDolAlive(1, 0), nullptr);
  EXPECT_EQ(screen.Shown()[8], "X.X......");
  BKDolSprite* sixSix = screen.view()->GetAliveDolSprite(6, 6);
  EXPECT_EQ(sixSix->GetCurMark(), nullptr);
  EXPECT_EQ(screen.view()->TakeBack(), 1);
  EXPECT_EQ(screen.Shown(), before);
  EXPECT_NE(sixSix->GetCurMark(), nullptr);  // the move now last shows the mark again
  EXPECT_EQ(screen.view()->GetCurrentColor(), 0);
  EXPECT_EQ(boardtest::CheckSpritesMatchRecord(*screen.view()), "");
  // Preset stones are not taken back.
  BoardScreen preset(9);
  preset.view()->PrevPutDolColor(4, 4, 0);
  EXPECT_EQ(preset.view()->TakeBack(), BK_ERR_PRESET_STONE);
  EXPECT_EQ(preset.Shown()[4], "....X....");
}

TEST(BoardStones, RandomGamesKeepTheSpritesEqualToTheRecordAfterEveryStep) {
  for (int size : {9, 13}) {
    BoardScreen screen(size);
    BKPanView* v = screen.view();
    std::mt19937 rng(static_cast<unsigned>(size) * 7919u);
    int captures = 0, takeBacks = 0, passes = 0, stones = 0;
    for (int step = 0; stones < 200 && step < 600; ++step) {
      const int roll = static_cast<int>(rng() % 20);
      if (roll < 2 && !screen.record()->Moves().empty()) {
        ASSERT_GE(v->TakeBack(), 0);
        ++takeBacks;
      } else if (roll == 2) {
        v->PassDol(true, false);
        ++passes;
      } else {
        // A person's tap on a random legal point (a refused point is tried again).
        for (int tries = 0; tries < 400; ++tries) {
          const int c = static_cast<int>(rng() % static_cast<unsigned>(size));
          const int r = static_cast<int>(rng() % static_cast<unsigned>(size));
          if (screen.record()->ChecktDol(c, r, v->GetCurrentColor()) != 1) continue;
          const size_t moves = screen.record()->Moves().size();
          screen.harness().frames(1);
          if (v->GetPassSprite()) {
            screen.Tap(c, r);  // the first tap after a pass only takes the banner away
            ASSERT_EQ(screen.record()->Moves().size(), moves);
          }
          screen.Tap(c, r);
          ASSERT_EQ(screen.record()->Moves().size(), moves + 1) << "tap on a legal point placed nothing";
          captures += static_cast<int>(screen.record()->ChangedSeqs().size());
          ++stones;
          break;
        }
      }
      ASSERT_EQ(boardtest::CheckSpritesMatchRecord(*v), "") << "size " << size << " step " << step;
      ASSERT_EQ(screen.Shown(), screen.Recorded()) << "size " << size << " step " << step;
    }
    EXPECT_GT(captures, 0) << size;
    EXPECT_GT(takeBacks, 0) << size;
    EXPECT_GT(passes, 0) << size;
    EXPECT_EQ(stones, 200) << size;
  }
}

}  // namespace
