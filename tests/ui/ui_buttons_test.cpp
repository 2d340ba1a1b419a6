// Sprite factories, button factories and ScrollableButton in a scrolling list.
#include "platform/scene/ScrollView.h"
#include "ui/ControlButtons.h"
#include "ui/ModalLayer.h"
#include "ui/ScreenPieces.h"
#include "ui/ScrollableButton.h"
#include "ui/SpriteFactory.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// The tests build sprites and buttons from pictures of known sizes and press them through the
// scene's event dispatcher, checking size, tint, scale and the number of times the action fired.
// The two pictures differ by 10 points each way, so a button's size shows which one it follows.
// Later tests put such buttons into a scrolling list, where the list's movement and its visible
// area decide whether a press counts.
class Buttons : public UiTest {
 protected:
  Buttons() {
    Png("btn.png", 300, 120);
    Png("btn_on.png", 310, 130);
  }
};

TEST_F(Buttons, SpritesComeFromFilesElseSheetFramesElseNothing) {
  Frame("only_frame.png", 64, 32);
  auto file = createSprite("btn.png");
  auto frame = createSprite("only_frame.png");
  ASSERT_TRUE(file);
  ASSERT_TRUE(frame);
  EXPECT_EQ(file->getContentSize(), sc::Size(300, 120));
  EXPECT_EQ(frame->getContentSize(), sc::Size(64, 32));
  // The sprite frame shows that this one came from the sheet and not from a file.
  EXPECT_NE(frame->getSpriteFrame(), nullptr);
  EXPECT_FALSE(createSprite("nowhere.png"));
  EXPECT_TRUE(createScale9Sprite("only_frame.png"));
  EXPECT_FALSE(createScale9Sprite("nowhere.png"));
  EXPECT_EQ(createSprite()->getContentSize(), sc::Size(0, 0));
}

// What stands in for a missing picture keeps the place the picture would take, so a screen
// keeps its layout; a present picture keeps its own size whatever stand-in was named.
TEST_F(Buttons, MissingPicturesAndButtonsGetStandInsOfTheSizeAsked) {
  Frame("only_frame.png", 64, 32);
  struct Case {
    const char* name;
    sc::Size standIn, expected;
  } cases[] = {
      {"btn.png", {10, 10}, {300, 120}},
      {"only_frame.png", {}, {64, 32}},
      {"nowhere.png", {220, 120}, {220, 120}},
      {"nowhere.png", {}, {0, 0}},
  };
  auto* d = harness().director()->getEventDispatcher();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.standIn.width));
    auto picture = PictureOrStandIn(c.name, c.standIn);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getContentSize(), c.expected);
    EXPECT_EQ(picture->getAnchorPoint(), sc::Vec2(0.5f, 0.5f));
    if (c.expected.width == 0) continue;  // an empty button cannot be hit

    int fired = 0;
    auto button = ButtonOrStandIn(c.name, c.standIn, [&] { ++fired; });
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getContentSize(), c.expected);
    EXPECT_EQ(button->getAnchorPoint(), sc::Vec2(0.5f, 0.5f));
    EXPECT_FALSE(button->getZoomOnTouchDown());
    button->setPosition(540, 960);
    scene->addChild(button);
    // Taps 2 points inside the right edge: for a width of 300 that is x = 540 + 150 - 2 = 688. A
    // touch area smaller than the stated size would miss it.
    d->touchBegan(1, sc::Vec2(540 + c.expected.width / 2 - 2, 960));
    d->touchEnded(1, sc::Vec2(540 + c.expected.width / 2 - 2, 960));
    EXPECT_EQ(fired, 1) << "a tap inside its edge";
    // The next case puts its button on the same spot, and this one's action refers to a counter
    // that ends with the loop pass.
    button->removeFromParent();
  }
}

TEST_F(Buttons, MakeControlButton2TintsThePressedState) {
  auto b = MakeControlButton2("btn.png");
  ASSERT_TRUE(b);
  b->setPosition(540, 960);
  scene->addChild(b);
  EXPECT_EQ(b->getContentSize(), sc::Size(300, 120));
  EXPECT_FALSE(b->getZoomOnTouchDown());
  EXPECT_EQ(b->getBackgroundSpriteForState(sc::ControlState::Selected)->getColor(), ButtonTint::Selected);
  EXPECT_EQ(b->getBackgroundSpriteForState(sc::ControlState::Disabled)->getColor(), ButtonTint::Disabled);
  int fired = 0;
  b->addTargetWithActionForControlEvents(nullptr, [&](sc::Node*, sc::ControlEvent) { ++fired; },
                                         sc::kControlEventTouchUpInside);
  auto* d = harness().director()->getEventDispatcher();
  d->touchBegan(1, sc::Vec2(540, 960));
  // Looked at between touch down and touch up: the press shows as a grey tint alone, with size and
  // scale unchanged.
  EXPECT_EQ(b->getBackgroundSprite()->getColor(), sc::Color3B(210, 210, 210));
  EXPECT_EQ(b->getBackgroundSprite()->getContentSize(), sc::Size(300, 120));
  EXPECT_EQ(b->getScale(), 1.f);
  d->touchEnded(1, sc::Vec2(540, 960));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(b->getBackgroundSprite()->getColor(), sc::Color3B(255, 255, 255));
}

TEST_F(Buttons, MakeControlButtonStatesShowTheirImagesAtTheNormalSize) {
  auto b = MakeControlButton("btn.png", "btn_on.png");
  ASSERT_TRUE(b);
  auto* hi = b->getBackgroundSpriteForState(sc::ControlState::Highlighted);
  EXPECT_EQ(hi->getTextureName().substr(hi->getTextureName().size() - 10), "btn_on.png");
  // btn_on.png is itself 310 by 130, but a state's picture is fitted to the size of the normal
  // one.
  EXPECT_EQ(hi->getContentSize(), sc::Size(300, 120));
  EXPECT_FALSE(MakeControlButton("missing.png"));
  EXPECT_TRUE(ChangeImageToControlButtonAll2(b, "btn_on.png"));
  // Here the normal picture is replaced as well, so the button takes on the new picture's size.
  EXPECT_EQ(b->getContentSize(), sc::Size(310, 130));
  EXPECT_EQ(b->getBackgroundSpriteForState(sc::ControlState::Highlighted)->getColor(), ButtonTint::Highlighted);
  EXPECT_FALSE(ChangeImageToControlButtonAll(b, "missing.png"));
}

// A dialog button whose picture is missing keeps the size it was given through its presses,
// so it stays a target a finger can hit and its neighbours keep their places.
TEST_F(Buttons, ADialogButtonWithoutItsPictureKeepsItsSizeWhenPressed) {
  int fired = 0;
  auto b = ButtonOrStandIn(GetImageNameByLang("missing.png"), {}, [&] { ++fired; });
  ASSERT_TRUE(b);
  b->setPreferredSize(sc::Size(220, 120));
  b->setPosition(540, 960);
  scene->addChild(b);
  auto* d = harness().director()->getEventDispatcher();
  // The second press would show a size or scale left changed by the first.
  for (int press = 1; press <= 2; ++press) {
    d->touchBegan(1, sc::Vec2(540, 960));
    EXPECT_EQ(b->getContentSize(), sc::Size(220, 120)) << press;
    d->touchEnded(1, sc::Vec2(540, 960));
    EXPECT_EQ(fired, press);
    EXPECT_EQ(b->getScale(), 1.f) << press;
    EXPECT_EQ(b->getContentSize(), sc::Size(220, 120)) << press;
    EXPECT_EQ(b->getBoundingBox().size, sc::Size(220, 120)) << press;
  }
}

// A list 600 high at (100, 200) with a button near the top of its content.
class ListButtons : public Buttons {
 protected:
  // The list shows world heights 200 to 800. At offset 0 the first button's centre is at 200 + 300
  // = 500, in view, and the other's at 200 + 900 = 1100, above the list but still on the screen.
  ListButtons() {
    list = sc::ScrollView::create(sc::Size(400, 600));
    list->setPosition(100, 200);
    list->setDirection(sc::ScrollDirection::Vertical);
    list->setContainerSize(sc::Size(400, 1200));
    scene->addChild(list);
    button = MakeScrollButton2("btn.png", list);
    button->setPosition(200, 300);  // inside the container, visible at offset 0
    list->getContainer()->addChild(button);
    hidden = MakeScrollButton("btn.png", list);
    hidden->setPosition(200, 900);  // beyond the visible 600 points
    list->getContainer()->addChild(hidden);
    for (ScrollableButton* b : {button.get(), hidden.get()})
      b->addTargetWithActionForControlEvents(nullptr, [this, b](sc::Node*, sc::ControlEvent) {
        // Both buttons write to one list, so a test sees which fired, how often and in what order.
        fired.push_back(b == button.get() ? "button" : "hidden");
      }, sc::kControlEventTouchUpInside);
  }
  Poco::AutoPtr<sc::ScrollView> list;
  Poco::AutoPtr<ScrollableButton> button, hidden;
  std::vector<std::string> fired;
};

TEST_F(ListButtons, ADragOf30PointsDoesNotFireAMoveOf10Does) {
  const sc::Vec2 centre = tk::WorldCentre(button);
  tk::Drag(centre, centre + sc::Vec2(0, 30), 6);
  EXPECT_TRUE(fired.empty());
  // A press given up for a drag must leave no state behind, or the button would stay lit or ignore
  // the next tap.
  EXPECT_FALSE(button->IsDragged());
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_NE(list->getContentOffset().y, 0);  // the list itself moved
  // The drag moved the button along with the list. Back at offset 0, the centre measured at the
  // start is right again for the second drag.
  list->setContentOffset(sc::Vec2(0, 0));
  tk::Drag(centre, centre + sc::Vec2(0, 10), 2);
  EXPECT_EQ(fired, (std::vector<std::string>{"button"}));
}

TEST_F(ListButtons, AButtonScrolledOutOfViewDoesNotReact) {
  tk::Tap(hidden);
  EXPECT_TRUE(fired.empty());
  EXPECT_FALSE(hidden->isHighlighted());
  // Moves the content down by 600, which brings the hidden button's centre from 1100 to 500 and
  // the other one's from 500 to -100, out of view.
  list->setContentOffset(sc::Vec2(0, -600));  // now the hidden one is in view
  tk::Tap(hidden);
  EXPECT_EQ(fired, (std::vector<std::string>{"hidden"}));
}

}  // namespace
