// Marks over stones and points: emoticons, territory and result marks from the checker
// bytes, and the clearing operations.
#include <gtest/gtest.h>

#include "BoardViewKit.h"

using namespace varnok::scene;
using boardtest::BoardScreen;

namespace {

TEST(BoardOverlays, AnEmoticonSitsOnTheStoneAndAnotherReplacesIt) {
  BoardScreen screen(9);
  screen.view()->PutDol(4, 4, 0, true);
  BKDolSprite* s = screen.view()->GetAliveDolSprite(4, 4);
  ASSERT_NE(s, nullptr);
  s->AddSmileSprite(1);
  NodePtr first(s->GetSmileSprite(), true);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->getLocalZOrder(), 1);
  EXPECT_TRUE(s->GetStoneImage()->isVisible());
  s->AddSmileSprite(3);
  EXPECT_EQ(first->getParent(), nullptr);
  ASSERT_NE(s->GetSmileSprite(), nullptr);
  // Variants other than 0 and 1 hide the stone; kind 0 only removes and shows it again.
  s->AddSmileSprite(2, 2);
  EXPECT_FALSE(s->GetStoneImage()->isVisible());
  s->AddSmileSprite(0);
  EXPECT_EQ(s->GetSmileSprite(), nullptr);
  EXPECT_TRUE(s->GetStoneImage()->isVisible());
  // A stone with a symbol mark takes no emoticon.
  s->SetSymbolMark(true);
  s->AddSmileSprite(1);
  EXPECT_EQ(s->GetSmileSprite(), nullptr);
}

TEST(BoardOverlays, CheckerBytesGoColByColFromTheTopRow) {
  BoardScreen screen(19);
  BKPanView* v = screen.view();
  std::vector<uint8_t> bytes(361, 0);
  bytes[0] = 1;   // (0, 18)
  bytes[19] = 2;  // (1, 18)
  bytes[18] = 3;  // (0, 0)
  bytes[40] = 9;  // a value that draws nothing
  v->SetCheckerBytes(bytes);
  v->ViewSingleCheckerVector(true, false);
  ASSERT_EQ(v->GetCheckerMarks().size(), 3u);
  EXPECT_TRUE(v->IsCheckerShown());
  const Vec2 expected[] = {v->GetBKPointByColRow(0, 18)->centre, v->GetBKPointByColRow(0, 0)->centre,
                           v->GetBKPointByColRow(1, 18)->centre};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_LT(v->GetCheckerMarks()[i]->getPosition().distance(expected[i]), 1e-3f) << i;
    EXPECT_EQ(v->GetCheckerMarks()[i]->getOpacity(), 200) << i;
  }
  v->ViewSingleCheckerVector(false, false);
  EXPECT_FALSE(v->IsCheckerShown());
  EXPECT_TRUE(v->GetCheckerMarks().empty());
}

TEST(BoardOverlays, NoMarkOnALivingStoneInTestModeAndResultMarksForFourValues) {
  BoardScreen screen(9);
  BKPanView* v = screen.view();
  v->PutDol(0, 8, 0, true);
  std::vector<uint8_t> bytes(81, 0);
  bytes[0] = 1;  // on the stone at (0, 8)
  for (uint8_t k = 1; k <= 6; ++k) bytes[9 * k] = k;  // (k, 8)
  v->SetCheckerBytes(bytes);
  v->ViewSingleCheckerVector(true, false);
  EXPECT_EQ(v->GetCheckerMarks().size(), 6u);
  v->ViewSingleCheckerVector(true, true);  // result marks: 1..4 only
  EXPECT_EQ(v->GetCheckerMarks().size(), 4u);
  EXPECT_TRUE(v->IsResultShown());
  // Outside test mode the stone's point is marked too.
  v->SetTestMode(false);
  v->ViewSingleCheckerVector(true, false);
  EXPECT_EQ(v->GetCheckerMarks().size(), 7u);
}

TEST(BoardOverlays, ClearingRemovesStonesMarksShieldsAndBannersButKeepsTheRecord) {
  BoardScreen screen(9);
  BKPanView* v = screen.view();
  v->PutDol(2, 2, 0, true);
  v->PassDol(true, false);
  v->PushPreventDolVector(5, 5, 0);
  v->AddSinglePreventDolVector();
  v->SetCheckerBytes(std::vector<uint8_t>(81, 1));
  v->ViewSingleCheckerVector(true, false);
  EXPECT_EQ(v->RemoveTakeBackSprite(false), 0);  // the test board never shows one
  v->ClearStudyAlphaSpriteVec();
  v->ClearAllDolSprites();
  EXPECT_EQ(screen.Shown(), std::vector<std::string>(9, "........."));
  EXPECT_EQ(v->GetPassSprite(), nullptr);
  EXPECT_TRUE(v->GetShieldSprites().empty());
  EXPECT_TRUE(v->GetCheckerMarks().empty());
  EXPECT_EQ(screen.record()->Moves().size(), 2u);
  // Rebuilding the background over the record shows its stones again.
  ASSERT_TRUE(v->MakeBackground(false));
  EXPECT_EQ(boardtest::CheckSpritesMatchRecord(*v), "");
  v->RemoveBackgroundSprite();
  EXPECT_EQ(v->GetBoardImage(), nullptr);
  EXPECT_EQ(v->GetPoints().size(), 81u);
}

}  // namespace
