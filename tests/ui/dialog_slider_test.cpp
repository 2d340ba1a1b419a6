// Slide-down bars: placement, sliding in and out, results reported after the slide, a bar
// replaced by another, no dimming, freezing or Back key.
#include "dialog_fixture.h"
#include "ui/SliderMsgBoxLayer.h"

using namespace dialogtest;

namespace {

// Exercises the bars that slide down from the parent's top edge, stay without blocking the screen,
// and slide out again when answered, replaced or removed. An answer is fixed at the tap but
// reported after the slide of 0.2 s, so the tests advance time between the tap and the check of
// `heard`. A parent keeps one lasting bar: a new one sends the old one away, and the two overlap
// during the slide. The last test repeats the placement in landscape, where the bar has other
// measures.
TEST_F(DialogTest, SliderSlidesInFromAboveTheTop) {
  SliderMsgBoxLayer* bar = ShowSliderMsgBox("request", screen.get(), 4);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->getTag(), 2023);
  EXPECT_EQ(bar->getLocalZOrder(), 300);
  EXPECT_EQ(bar->getContentSize(), sc::Size(1080, 200));
  EXPECT_EQ(bar->getScale(), 1.f);  // parent width / bar width
  EXPECT_EQ(bar->getPosition(), sc::Vec2(0, 1920));
  EXPECT_TRUE(isSliderMsgBox(screen.get()));
  Advance(0.2f);
  // The bar starts with its lower edge on the parent's top at 1920 and comes down by its own
  // height: 1920 - 200 = 1720.
  EXPECT_EQ(bar->getPosition(), sc::Vec2(0, 1720));
  EXPECT_EQ(bar->GetOkButton()->getAnchorPoint(), sc::Vec2(1, 0.5f));
  EXPECT_TRUE(Near(bar->GetOkButton()->getPosition(), sc::Vec2(1080 - 20, 120)));
  EXPECT_EQ(bar->GetLabel()->getFontSize(), 32);
  EXPECT_TRUE(Near(bar->GetLabel()->getPosition(), sc::Vec2(350 + 25, 120)));
  // Nothing dims or freezes, and Back is not the bar's.
  EXPECT_EQ(screen->getChildByTag(8000), nullptr);
  tk::Tap(target.get());
  EXPECT_EQ(targetTaps, 1);
  tk::PressKey(sc::KeyCode::Back);
  EXPECT_TRUE(screen->heard.empty());

  tk::Tap(bar->GetOkButton());
  EXPECT_TRUE(screen->heard.empty());  // reported once it has slid out
  Advance(0.2f);
  EXPECT_EQ(screen->heard, std::vector<std::string>{"slider-close 4"});
  EXPECT_FALSE(isSliderMsgBox(screen.get()));
}

// The parent that carries the bar and the layer that hears the answer are separate arguments here,
// so the screen's list must stay empty while `other` collects the results.
TEST_F(DialogTest, AcceptAndRejectReachTheGivenDelegate) {
  Poco::AutoPtr<Screen> other = Screen::create();
  scene->addChild(other.get());
  SliderMsgBoxLayer* bar = ShowSliderMsgBoxOKCancel("join?", screen.get(), other.get(), 12);
  Advance(0.2f);
  // The accept button stands to the left of the reject button: 1080 - 160 - 40 = 880 against 1080
  // - 20 = 1060.
  EXPECT_TRUE(Near(bar->GetOkButton()->getPosition(), sc::Vec2(1080 - 160 - 40, 120)));
  EXPECT_TRUE(Near(bar->GetCancelButton()->getPosition(), sc::Vec2(1080 - 20, 120)));
  tk::Tap(bar->GetOkButton());
  tk::Tap(bar->GetCancelButton());  // too late: the bar is already leaving
  Advance(0.2f);
  // Comparing the whole list shows that the late tap neither changed the answer nor added a second
  // one.
  EXPECT_EQ(other->heard, std::vector<std::string>{"slider-ok 12"});
  EXPECT_TRUE(screen->heard.empty());

  bar = ShowSliderMsgBoxOKCancel("join?", screen.get(), other.get(), 13);
  Advance(0.2f);
  tk::Tap(bar->GetCancelButton());
  Advance(0.2f);
  EXPECT_EQ(other->heard.back(), "slider-cancel 13");

  // A delegate layer without the protocol: the bar closes without a report.
  Poco::AutoPtr<sc::Layer> plain = sc::Layer::create();
  scene->addChild(plain.get());
  bar = ShowSliderMsgBoxOKCancel("join?", screen.get(), plain.get(), 14);
  Advance(0.2f);
  tk::Tap(bar->GetOkButton());
  Advance(0.2f);
  // Still the two earlier entries, so the answer to bar 14 did not fall back to the former
  // delegate.
  EXPECT_EQ(other->heard.size(), 2u);
  EXPECT_FALSE(isSliderMsgBox(screen.get()));
}

TEST_F(DialogTest, ABarReplacedByAnotherReportsClose) {
  SliderMsgBoxLayer* first = ShowSliderMsgBoxOKCancel("one", screen.get(), screen.get(), 1);
  Advance(0.2f);
  SliderMsgBoxLayer* second = ShowSliderMsgBox("two", screen.get(), 2);
  // The old bar is still a child at this moment and just marked as leaving; its report comes when
  // its slide ends, while the new bar slides in during the same 0.2 s.
  EXPECT_TRUE(first->IsClosing());
  EXPECT_EQ(second->getPosition(), sc::Vec2(0, 1920));
  Advance(0.2f);
  // This bar offered accept and reject, but nobody chose, so its replacement counts as a close and
  // not as a cancel.
  EXPECT_EQ(screen->heard, std::vector<std::string>{"slider-close 1"});
  auto bars = All<SliderMsgBoxLayer>();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0], second);
  EXPECT_EQ(second->getPosition(), sc::Vec2(0, 1720));

  // One that had its button pressed reports that button even when replaced meanwhile.
  tk::Tap(second->GetOkButton());
  ShowSliderMsgBox("three", screen.get(), 3);
  Advance(0.2f);
  EXPECT_EQ(screen->heard.back(), "slider-close 2");
  bars = All<SliderMsgBoxLayer>();
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0]->GetId(), 3);

  // Removal from code takes the same way out as a replacement: a slide first, then a close report.
  RemoveSliderMsgBox(screen.get());
  Advance(0.2f);
  EXPECT_EQ(screen->heard.back(), "slider-close 3");
  EXPECT_FALSE(isSliderMsgBox(screen.get()));
  RemoveSliderMsgBox(screen.get());  // nothing left: no effect
  EXPECT_EQ(ShowSliderMsgBox("x", nullptr, 1), nullptr);
}

// The scale is the parent's width over the bar's: 540 / 1080 = 0.5. The starting height follows
// the parent as well, 960 instead of 1920.
TEST_F(DialogTest, SliderScalesToItsParent) {
  Poco::AutoPtr<sc::Layer> half = sc::Layer::create();
  half->setContentSize(sc::Size(540, 960));
  scene->addChild(half.get());
  SliderMsgBoxLayer* bar = ShowSliderMsgBox("small", half.get(), 1);
  EXPECT_FLOAT_EQ(bar->getScale(), 0.5f);
  EXPECT_EQ(bar->getPosition(), sc::Vec2(0, 960));
}

}  // namespace

namespace {

// Changes nothing but the frame size, so the fixture's setup is reused with a screen wider than it
// is high.
class LandscapeDialogTest : public DialogTest {
 protected:
  sc::Size FrameSize() const override { return sc::Size(1920, 1080); }
};

TEST_F(LandscapeDialogTest, SliderUsesTheWideBar) {
  SliderMsgBoxLayer* bar = ShowSliderMsgBox("wide", screen.get(), 1);
  EXPECT_EQ(bar->getContentSize(), sc::Size(1920, 180));
  EXPECT_EQ(bar->getPosition(), sc::Vec2(0, 1080));
  EXPECT_TRUE(Near(bar->GetLabel()->getPosition(), sc::Vec2(600 + 60, 108)));
  EXPECT_EQ(bar->GetLabel()->getDimensions().width, 1180);
  Advance(0.2f);
  // The wide bar is 180 high, so it comes to rest at 1080 - 180 = 900.
  EXPECT_EQ(bar->getPosition(), sc::Vec2(0, 900));
}

}  // namespace
