// Input as a person gives it, through the event dispatcher: taps, drags, scrolls, a second
// finger, two-step and direct placement, locks, curtains, the pass banner, forbidden points.
#include <gtest/gtest.h>

#include "BoardViewKit.h"
#include "device/DeviceServices.h"
#include "platform/scene/ScrollView.h"

using namespace varnok::scene;
using boardtest::BoardScreen;

namespace {

using Diagram = std::vector<std::string>;

// A ko at the lower-left: black at (2,1) takes white (1,1); (8,8) is suicide for white.
const Diagram kKo = {
    ".......X.",  //
    "........X",  //
    ".........",  //
    ".........",  //
    ".........",  //
    ".........",  //
    ".XO......",  //
    "XO.O.....",  //
    ".XO......",  //
};

Diagram Empty9() { return Diagram(9, "........."); }

// Diagrams list the top row first, so board row 0 is string 8: With(kKo, 2, 1, 'X') writes
// d[7][2]. The diagram comes in by value, so calls nest without touching the original. Only for 9
// x 9, with col and row from 0 to 8, as nothing checks the range.
Diagram With(Diagram d, int col, int row, char c) {
  d[static_cast<size_t>(8 - row)][static_cast<size_t>(col)] = c;
  return d;
}

TEST(BoardInput, ATapPlacesTheStoneAndTellsTheOwner) {
  BoardScreen screen(9);
  screen.Tap(4, 4);
  EXPECT_EQ(screen.Shown(), With(Empty9(), 4, 4, 'X'));
  EXPECT_EQ(screen.rec.Named("onPutDol"), std::vector<std::string>{"onPutDol flag=0 seq=0 a=132 b=196 changed="});
  // Colours are 0 for black and 1 for white. The tap passed the turn, which is why the next one
  // shows 'O'.
  EXPECT_EQ(screen.view()->GetCurrentColor(), 1);
  screen.Tap(3, 4);
  EXPECT_EQ(screen.Shown(), With(With(Empty9(), 4, 4, 'X'), 3, 4, 'O'));
  EXPECT_EQ(boardtest::CheckSpritesMatchRecord(*screen.view()), "");
}

TEST(BoardInput, ADragOf25UnitsOrMorePlacesNothingAndTellsNothing) {
  BoardScreen screen(9);
  const Vec2 from = screen.World(4, 4);
  testkit::Drag(from, from + Vec2(26, 0));
  // The limit itself counts as a drag: 26 and 25 are refused, and 24 below is accepted.
  testkit::Drag(from, from + Vec2(25, 0));
  EXPECT_EQ(screen.Shown(), Empty9());
  EXPECT_TRUE(screen.rec.calls.empty());
  // A finger that wanders less is still a tap (it lands on the point it was lifted at).
  testkit::Drag(from, from + Vec2(24, 0));
  EXPECT_EQ(screen.Shown(), With(Empty9(), 4, 4, 'X'));
}

TEST(BoardInput, AVerticalDragScrollsTheScrollViewAndPlacesNothing) {
  BoardScreen::Options o;
  o.inScrollView = true;
  BoardScreen screen(o);
  auto* sv = dynamic_cast<ScrollView*>(screen.scrollNode());
  ASSERT_NE(sv, nullptr);
  EXPECT_EQ(screen.view()->GetParentScrollView(), sv);
  const Vec2 before = sv->getContentOffset();
  const Vec2 from = screen.World(4, 4);
  testkit::Drag(from, from + Vec2(0, 40), 8);
  EXPECT_NE(sv->getContentOffset().y, before.y);
  EXPECT_EQ(screen.Shown(), Empty9());
  EXPECT_EQ(screen.rec.Count("onPutDol"), 0);
  // Once the scroll view has the gesture, the owner does not even hear of a touch, unlike on a
  // locked board, where onTouchPan is still sent.
  EXPECT_EQ(screen.rec.Count("onTouchPan"), 0);
}

TEST(BoardInput, ASecondFingerIsIgnored) {
  BoardScreen screen(9);
  EventDispatcher* d = Director::getInstance()->getEventDispatcher();
  // The touches are sent by id because the two fingers must overlap. Finger 2 goes down and up
  // while finger 1 is held, so it must neither place a stone at (6,6) nor cancel the touch that
  // finger 1 completes afterwards.
  d->touchBegan(1, screen.World(2, 2));
  d->touchBegan(2, screen.World(6, 6));
  d->touchEnded(2, screen.World(6, 6));
  EXPECT_EQ(screen.Shown(), Empty9());
  d->touchEnded(1, screen.World(2, 2));
  EXPECT_EQ(screen.Shown(), With(Empty9(), 2, 2, 'X'));
  EXPECT_EQ(screen.rec.Count("onPutDol"), 1);
}

TEST(BoardInput, TwoStepPlacementShowsATentativeStoneUntilConfirmed) {
  BoardScreen screen(9, /*direct=*/false);
  screen.Tap(2, 2);
  // A lower-case letter is a tentative stone, an upper-case one a stone that was really played.
  // The tentative one exists in the view alone, so the record must stay empty.
  EXPECT_EQ(screen.Shown(), With(Empty9(), 2, 2, 'x'));
  EXPECT_TRUE(screen.record()->Moves().empty());
  // Another legal point replaces the tentative stone.
  screen.Tap(5, 5);
  EXPECT_EQ(screen.Shown(), With(Empty9(), 5, 5, 'x'));
  EXPECT_EQ(screen.rec.Named("onPutDol1st"), (std::vector<std::string>{"onPutDol1st new", "onPutDol1st new"}));
  EXPECT_EQ(screen.rec.Count("onPutDol"), 0);
  // Confirming turns the tentative stone into a move: 'x' becomes 'X', the owner gets its first
  // onPutDol, and the view has no tentative stone left.
  screen.view()->PutDol2Step();
  EXPECT_EQ(screen.Shown(), With(Empty9(), 5, 5, 'X'));
  EXPECT_EQ(screen.rec.Count("onPutDol"), 1);
  EXPECT_EQ(screen.view()->GetTentativeDol(), nullptr);
  // An occupied point highlights the stone there; a tap elsewhere removes only the highlight.
  screen.rec.calls.clear();
  screen.Tap(5, 5);
  BKDolSprite* existing = screen.view()->GetAliveDolSprite(5, 5);
  ASSERT_NE(existing, nullptr);
  EXPECT_NE(existing->GetPrevRect(), nullptr);
  EXPECT_EQ(screen.rec.Named("onPutDol1st"), std::vector<std::string>{"onPutDol1st existing"});
  screen.Tap(1, 1);
  EXPECT_EQ(existing->GetPrevRect(), nullptr);
  // The highlighted stone is a played one. Dropping the highlight must not take it off the board,
  // as happens to a tentative stone when another point is tapped.
  EXPECT_EQ(existing->getParent(), screen.view()->GetBoardImage());
  EXPECT_EQ(screen.Shown(), With(With(Empty9(), 5, 5, 'X'), 1, 1, 'o'));
}

TEST(BoardInput, TwoStepPlacementShowsNothingOnASuicidePoint) {
  BoardScreen screen(9, false);
  screen.Preset(kKo);
  // The point is suicide for white alone: its two neighbours, (7,8) and (8,7), are black. With
  // black to move the tap would be legal and the test would prove nothing.
  screen.view()->SetCurrentColor(1);
  screen.rec.calls.clear();
  screen.Tap(8, 8);  // white would have no liberty
  EXPECT_EQ(screen.view()->GetTentativeDol(), nullptr);
  EXPECT_EQ(screen.rec.Count("onPutDol1st"), 0);
  EXPECT_EQ(screen.Shown(), kKo);
}

TEST(BoardInput, DirectPlacementRefusesOccupiedSuicideAndKoSilently) {
  BoardScreen screen(9);
  screen.Preset(kKo);
  screen.view()->SetCurrentColor(0);
  screen.Tap(2, 1);  // black takes the ko
  // White (1,1) has black at (0,1), (1,0) and (1,2), so black at (2,1) fills its last liberty.
  // That black stone then has (1,1) as its one liberty, and a white retake there would restore kKo
  // exactly, which the ko rule forbids.
  const Diagram afterTake = With(With(kKo, 2, 1, 'X'), 1, 1, '.');
  ASSERT_EQ(screen.Shown(), afterTake);
  screen.rec.calls.clear();
  for (auto [col, row] : {std::pair{1, 1}, std::pair{8, 8}, std::pair{1, 0}}) {  // ko, suicide, occupied
    screen.Tap(col, row);
    EXPECT_EQ(screen.Shown(), afterTake) << col << "," << row;
    // A refusal must not pass the turn, or the next point in the list would be tried with the
    // wrong colour.
    EXPECT_EQ(screen.view()->GetCurrentColor(), 1) << col << "," << row;
  }
  EXPECT_EQ(screen.rec.Count("onPutDol"), 0);
  EXPECT_EQ(screen.rec.Count("onPutDolRefused"), 0);  // a touch is refused silently
  EXPECT_EQ(screen.rec.Count("onPutDol1st"), 0);
  // An open point still takes white's stone, so the three refusals came from the rules and not
  // from a board that had stopped listening.
  screen.Tap(6, 6);
  EXPECT_EQ(screen.Shown(), With(afterTake, 6, 6, 'O'));
}

TEST(BoardInput, ALockedBoardReportsTheTouchAndChangesNothing) {
  BoardScreen screen(9);
  screen.view()->SetLockFlag(true);
  screen.Tap(3, 3);
  // The whole call list is compared, which fixes the order and also shows that no placement was
  // reported.
  EXPECT_EQ(screen.rec.calls,
            (std::vector<std::string>{"onTouchPan", "onTouchPanPoint 3,3", "onTouchPanPointAfter 3,3"}));
  EXPECT_EQ(screen.Shown(), Empty9());
  screen.view()->PassDolCheck(false);
  EXPECT_TRUE(screen.record()->Moves().empty());
}

TEST(BoardInput, ACurtainedBoardTakesNoMove) {
  BoardScreen screen(9);
  screen.view()->SetCurtainFlag(true);
  screen.Tap(3, 3);
  // Same sequence as on a locked board, except that onTouchCurtainPan stands in for onTouchPan.
  EXPECT_EQ(screen.rec.calls, (std::vector<std::string>{"onTouchCurtainPan", "onTouchPanPoint 3,3",
                                                        "onTouchPanPointAfter 3,3"}));
  EXPECT_EQ(screen.Shown(), Empty9());
  screen.view()->PassDolCheck(false);
  EXPECT_TRUE(screen.record()->Moves().empty());
}

TEST(BoardInput, AFinishedGameTakesNoMove) {
  BoardScreen screen(9);
  // The state is written straight into the record's header after the view was built, so the view
  // has to look at it when the tap comes.
  screen.record()->Header()->gameState = BKPanView::kGameStateOver;
  screen.Tap(3, 3);
  EXPECT_EQ(screen.Shown(), Empty9());
}

TEST(BoardInput, ThePassBannerShowsAndTheFirstTapOnlyRemovesIt) {
  BoardScreen screen(9);
  screen.view()->PassDol(true, false);  // the computer passes
  EXPECT_EQ(screen.rec.Named("onPassDol"), std::vector<std::string>{"onPassDol seq=0 flag=1"});
  // Takes its own reference, so the banner can still be asked for its parent after the view has
  // let go of it.
  NodePtr banner(screen.view()->GetPassSprite(), true);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->getParent(), screen.view()->GetBoardImage());
  EXPECT_EQ(banner->getLocalZOrder(), 20);
  screen.harness().advance(0.3f);
  EXPECT_EQ(banner->getOpacity(), 255);  // faded in
  EXPECT_EQ(screen.view()->GetCurrentColor(), 1);
  // The pass gave the turn to white. Setting it back to black makes the stone at the end an 'X'.
  screen.view()->SetCurrentColor(0);
  screen.Tap(4, 4);
  // The view forgets the banner at once, while the node itself stays on the board until its slide
  // ends. The tap is used up by this and places no stone.
  EXPECT_EQ(screen.view()->GetPassSprite(), nullptr);
  EXPECT_EQ(screen.Shown(), Empty9());
  screen.harness().advance(0.35f);
  EXPECT_EQ(banner->getParent(), nullptr);  // slid away and gone
  screen.Tap(4, 4);
  EXPECT_EQ(screen.Shown(), With(Empty9(), 4, 4, 'X'));
}

TEST(BoardInput, TwoPassesInARowInTestModeAreRecordedAndEndTheGame) {
  BoardScreen screen(9);
  screen.view()->PassDolCheck(false);
  screen.view()->PassDolCheck(false);
  EXPECT_EQ(screen.record()->Moves().size(), 2u);
  // Both passes are in the record, but the second is not announced as a pass: the owner's last
  // call is onCalcEnd instead.
  EXPECT_EQ(screen.rec.Named("onPassDol").size(), 1u);
  EXPECT_EQ(screen.rec.calls.back(), "onCalcEnd");
}

TEST(BoardInput, PresetStonesCarryNoNumberAndNumberingStartsAtTheFirstMove) {
  BoardScreen screen(9);
  // Numbers are switched on before the preset, so the missing labels below are due to the stones
  // being preset and not to numbering being off.
  screen.view()->SetNumberView(true);
  screen.Preset({
      ".........", ".........", "..X...O..", ".........", ".........",
      ".........", "..O...X..", ".........", ".........",
  });
  EXPECT_EQ(screen.rec.Count("onPrePutDol"), 4);
  for (const auto& s : screen.view()->GetDolSprites()) {
    EXPECT_EQ(s->GetSeqLabel(), nullptr);
    EXPECT_EQ(s->GetCurMark(), nullptr);
  }
  screen.view()->SetCurrentColor(0);
  screen.Tap(4, 4);
  screen.Tap(4, 5);
  BKDolSprite* first = screen.view()->GetAliveDolSprite(4, 4);
  BKDolSprite* second = screen.view()->GetAliveDolSprite(4, 5);
  ASSERT_TRUE(first && second && first->GetSeqLabel() && second->GetSeqLabel());
  // Four stones are already on the board, yet the first played one is number 1: preset stones do
  // not count.
  EXPECT_EQ(first->GetSeqLabel()->getString(), "1");
  EXPECT_EQ(second->GetSeqLabel()->getString(), "2");
  // Only the last move carries the last-move mark.
  EXPECT_EQ(first->GetCurMark(), nullptr);
  EXPECT_NE(second->GetCurMark(), nullptr);
  EXPECT_EQ(boardtest::CheckSpritesMatchRecord(*screen.view()), "");
}

TEST(BoardInput, AForbiddenPointOfTheColourToMovePlaysItsShieldAndPlacesNothing) {
  BoardScreen screen(9);
  // The last argument is the colour that may not play there: (4,4) is barred to black, (5,5) to
  // white. Shields for both are drawn, whoever is to move.
  screen.view()->PushPreventDolVector(4, 4, 0);
  screen.view()->PushPreventDolVector(5, 5, 1);
  screen.view()->AddSinglePreventDolVector();
  ASSERT_EQ(screen.view()->GetShieldSprites().size(), 2u);
  // Index 0 is the shield of (4,4), pushed first. The smart pointer keeps it alive past
  // ClearPreventDolVector, so its parent can be checked at the end.
  SpritePtr shield = screen.view()->GetShieldSprites()[0];
  EXPECT_EQ(shield->getOpacity(), 200);
  // Scale times content height is the height as drawn, which must be 0.6 of the line spacing
  // whatever the picture's own size.
  EXPECT_NEAR(shield->getScale() * shield->getContentSize().height, screen.view()->GetSpacing() * 0.6f, 1e-3);
  screen.Tap(4, 4);
  EXPECT_EQ(screen.Shown(), Empty9());
  EXPECT_EQ(shield->getNumberOfRunningActions(), 1u);
  // 3 x 0.4 = 1.2 s, so 1.3 s is just past the last pulse.
  screen.harness().advance(1.3f);  // three pulses of 0.4 s
  EXPECT_EQ(shield->getNumberOfRunningActions(), 0u);
  // White's forbidden point does not stop black.
  screen.Tap(5, 5);
  EXPECT_EQ(screen.Shown(), With(Empty9(), 5, 5, 'X'));
  screen.view()->ClearPreventDolVector();
  EXPECT_EQ(shield->getParent(), nullptr);
}

TEST(BoardInput, OutsideTestModeTheTurnDecidesWhoMayTouch) {
  BoardScreen screen(9);
  BKPanView* v = screen.view();
  v->SetTestMode(false);
  PanInfo2* h = screen.record()->Header();
  h->blackUserNo = 7;
  h->whiteUserNo = 8;
  // A tap counts when turnUserNo is the user number of the viewer's own colour. Here it is 8,
  // white's, while the viewer is black, number 7. Changing the header alone is enough to let the
  // next tap through.
  h->turnUserNo = 8;
  v->SetMyColor(0);
  screen.Tap(4, 4);  // white's turn: black may not play
  EXPECT_EQ(screen.Shown(), Empty9());
  h->turnUserNo = 7;
  screen.Tap(4, 4);
  EXPECT_EQ(screen.Shown(), With(Empty9(), 4, 4, 'X'));
  v->SetMyColor(2);  // a watcher never plays
  h->turnUserNo = 8;
  screen.Tap(5, 5);
  EXPECT_EQ(screen.Shown(), With(Empty9(), 4, 4, 'X'));
}

class Offline : public DeviceServices {
 public:
  bool isOnline() override { return false; }
};

TEST(BoardInput, OutsideTestModeAnOfflineDeviceGetsNoDirectPlacement) {
  BoardScreen screen(9);
  screen.view()->SetTestMode(false);
  // With the turn check out of the way, being offline is the one thing left that can refuse the
  // tap.
  screen.view()->SetIgnoreGameState(true);  // no turn check either
  InstallDeviceServices(std::make_shared<Offline>());
  screen.Tap(4, 4);
  // Puts the default back before the checks, so the offline device does not stay installed for the
  // code and tests that follow.
  InstallDeviceServices(nullptr);
  // Unlike an illegal point, which a touch finds refused in silence, this refusal is reported to
  // the owner.
  EXPECT_EQ(screen.rec.Count("onCantPutDol"), 1);
  EXPECT_EQ(screen.Shown(), Empty9());
  // The test board never asks.
  screen.view()->SetTestMode(true);
  InstallDeviceServices(std::make_shared<Offline>());
  screen.Tap(4, 4);
  InstallDeviceServices(nullptr);
  EXPECT_EQ(screen.Shown(), With(Empty9(), 4, 4, 'X'));
}

TEST(BoardInput, AMirrorViewRepeatsStonesAndPassesOfTheSameRecord) {
  BoardScreen screen(9);
  BKPanViewPtr mirror = BKPanView::createWithRecord(screen.record(), true);
  ASSERT_TRUE(mirror);
  screen.view()->SetMirrorView(RawPtr(mirror));
  screen.Tap(2, 2);
  // One stone comes by touch and one by a program call, so both ways in are shown to reach the
  // mirror.
  screen.view()->PutDol(3, 2, 1, true);
  EXPECT_NE(mirror->GetAliveDolSprite(2, 2), nullptr);
  EXPECT_NE(mirror->GetAliveDolSprite(3, 2), nullptr);
  screen.view()->PassDol(true, false);
  // Two stones and one pass. The views share one record object, so a mirror that also recorded
  // what it repeats would push the count past 3.
  EXPECT_EQ(screen.record()->Moves().size(), 3u);  // recorded once
  // The pass has an entry among the sprites too, which makes three for two stones.
  EXPECT_EQ(mirror->GetDolSprites().size(), 3u);
  EXPECT_EQ(mirror->GetPassSprite(), nullptr);  // small boards show no banner
  EXPECT_EQ(boardtest::CheckSpritesMatchRecord(*mirror), "");
  // The mirror is declared after the screen and so is destroyed first. Unlinking it here keeps the
  // screen's view from referring to it during its own teardown.
  screen.view()->SetMirrorView(nullptr);
}

}  // namespace
