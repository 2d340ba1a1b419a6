/*
 * Puts each control into a headless scene, sends it touches, keys or text through the test kit,
 * and reads back what its handlers and delegates recorded. The harness comes first in each test or
 * fixture, because the scene is taken from it. Handlers write into local logs, and the order of
 * the entries there shows whether a press, a text change and the end of editing came in the right
 * sequence. Blinking, springing back and the life of particles are checked by advancing the
 * harness by known amounts of time.
 */
#include <functional>
// Buttons, edit boxes and scroll views driven by touches and typing.
#include <gtest/gtest.h>

#include "PngFixture.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/DrawNode.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/SceneTestKit.h"

using namespace varnok::scene;

namespace {

// Logs the event codes sent by a 200 x 100 button at (500, 500). The member order matters: h must
// exist before scene, whose initialiser calls it. The fixture's address is both the target key and
// the pointer inside the handler, so a fixture must not be copied or moved.
struct ButtonFixture {
  testkit::Harness h;
  scenetest::AssetDir assets;
  Scene* scene = h.runEmptyScene();
  ControlButtonPtr button;
  std::vector<unsigned> events;
  ButtonFixture() {
    assets.png("b.png", 200, 100);
    button = ControlButton::create(Scale9Sprite::create("b.png"));
    button->setPosition(500, 500);
    button->addTargetWithActionForControlEvents(
        this, [this](Node*, ControlEvent e) { events.push_back(e); },
        kControlEventTouchUpInside | kControlEventTouchUpOutside | kControlEventTouchDown);
    scene->addChild(button);
  }
};

TEST(Button, TapInsideFiresAndReleaseOutsideDoesNot) {
  ButtonFixture f;
  EXPECT_EQ(f.button->getContentSize(), Size(200, 100));
  testkit::Tap(f.button);
  EXPECT_EQ(f.events, (std::vector<unsigned>{kControlEventTouchDown, kControlEventTouchUpInside}));
  f.events.clear();
  // The press lands on the button and the release 300 points to its right, so the button still
  // hears the end of a touch it took, but as an outside release.
  testkit::Drag(Vec2(500, 500), Vec2(800, 500));
  EXPECT_EQ(f.events, (std::vector<unsigned>{kControlEventTouchDown, kControlEventTouchUpOutside}));
  f.events.clear();
  // The button reaches 100 points to either side of x 500, so this tap misses its right edge by
  // 20.
  testkit::TapAt(Vec2(620, 500));  // beside the button
  EXPECT_TRUE(f.events.empty());
}

// The log is not cleared between the three taps, so the single entry at the end accounts for all
// of them: none while disabled, none while the parent scene is hidden, and only the release once
// the press handler is gone.
TEST(Button, DisabledHiddenAndRemovedHandlersDoNothing) {
  ButtonFixture f;
  f.button->setEnabled(false);
  testkit::Tap(f.button);
  f.button->setEnabled(true);
  f.scene->setVisible(false);
  testkit::Tap(f.button);
  f.scene->setVisible(true);
  // Removal goes by target and event: &f is the target the fixture registered with, and naming
  // only the press leaves the same handler in place for releases.
  f.button->removeTargetWithActionForControlEvents(&f, kControlEventTouchDown);
  testkit::Tap(f.button);
  EXPECT_EQ(f.events, (std::vector<unsigned>{kControlEventTouchUpInside}));
}

TEST(Button, StateBackgroundsAndZoom) {
  ButtonFixture f;
  auto pressed = Scale9Sprite::create("b.png");
  pressed->setColor(Color3B(210, 210, 210));
  f.button->setBackgroundSpriteForState(pressed, ControlState::Highlighted);
  f.button->setZoomOnTouchDown(false);
  EXPECT_TRUE(f.button->getBackgroundSprite()->getColor() == Color3B::White());
  auto* d = f.h.director()->getEventDispatcher();
  // The dispatcher is driven by hand because a whole tap would already have released the button;
  // the highlighted state can only be looked at between touchBegan and touchEnded.
  d->touchBegan(1, Vec2(500, 500));
  EXPECT_TRUE(f.button->isHighlighted());
  EXPECT_EQ(f.button->getBackgroundSprite(), pressed.get());
  EXPECT_TRUE(pressed->isVisible());
  EXPECT_EQ(pressed->getContentSize(), Size(200, 100));
  EXPECT_EQ(f.button->getScale(), 1.f);
  d->touchEnded(1, Vec2(500, 500));
  EXPECT_FALSE(pressed->isVisible());
}

TEST(Button, AHandlerMayRemoveTheButton) {
  ButtonFixture f;
  f.button->addTargetWithActionForControlEvents(
      nullptr, [&](Node* sender, ControlEvent) { sender->removeFromParent(); },
      kControlEventTouchUpInside);
  Node* raw = f.button.get();
  // With this reference gone the test no longer keeps the button alive, so the handler's
  // removeFromParent may destroy it while it is still sending the event. The raw pointer serves
  // only to aim the tap; afterwards the scene is asked, not the button.
  f.button = nullptr;
  testkit::Tap(raw);
  EXPECT_EQ(f.scene->getChildrenCount(), 0u);
}

// Turns delegate calls into strings, so that one comparison covers their kind, order and content.
// A change logs the text passed in, while a return reads the text back from the box.
struct Recorder : EditBoxDelegate {
  std::vector<std::string> log;
  void editBoxEditingDidBegin(EditBox*) override { log.push_back("began"); }
  void editBoxTextChanged(EditBox*, const std::string& t) override { log.push_back("changed " + t); }
  void editBoxEditingDidEnd(EditBox*) override { log.push_back("ended"); }
  void editBoxReturn(EditBox* b) override { log.push_back("returned " + b->getText()); }
};

TEST(EditBoxTest, TypingHonoursLengthModesAndDelegate) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto box = EditBox::create(Size(400, 80), Scale9Sprite::create());
  box->setPosition(300, 300);
  Recorder r;
  box->setDelegate(&r);
  // The limit counts characters, not bytes: two Hangul letters of 3 bytes each plus "ab" are 4
  // characters in 8 bytes, and they fit.
  box->setMaxLength(4);
  box->setPlaceHolder("name");
  scene->addChild(box);
  EXPECT_TRUE(box->getPlaceholderLabel()->isVisible());
  // The literal is split before "ab" because a hex escape takes in all hex digits that follow, and
  // a and b are such digits. The line feed acts as the return key and ends the editing.
  testkit::TypeInto(box, "\xED\x95\x9C\xEA\xB8\x80" "ab\ncd");  // two Hangul letters, then more
  EXPECT_EQ(box->getText(), "\xED\x95\x9C\xEA\xB8\x80" "ab");
  EXPECT_EQ(r.log, (std::vector<std::string>{"began", "changed \xED\x95\x9C\xEA\xB8\x80" "ab",
                                             "ended", "returned \xED\x95\x9C\xEA\xB8\x80" "ab"}));
  EXPECT_FALSE(box->isEditing());
  EXPECT_FALSE(box->getPlaceholderLabel()->isVisible());

  // A limit of 0 means no limit, as the eight digits accepted below show.
  box->setMaxLength(0);
  box->setText("");
  box->setInputMode(EditBoxInputMode::PhoneNumber);
  // The phone mode keeps 010, 1234 and 5 and drops the dash, the blank and the letters. The false
  // leaves out the closing return, so the box is still being edited in the steps that follow.
  testkit::TypeInto(box, "010-1234 ab5", false);
  EXPECT_EQ(box->getText(), "01012345");
  box->deleteBackward();
  EXPECT_EQ(box->getText(), "0101234");
  box->setInputFlag(EditBoxInputFlag::Password);
  EXPECT_EQ(box->getTextLabel()->getString().find('0'), std::string::npos);
  EXPECT_EQ(CountUtf8(box->getTextLabel()->getString()), 7);
  box->removeFromParent();  // leaving the scene ends editing
  // The local pointer still keeps the box alive, so it was leaving the scene, not destruction,
  // that ended the editing.
  EXPECT_EQ(EditBox::editingBox(), nullptr);
}

TEST(EditBoxTest, ABoxRemovedByItsReleaseHandlerBeginsNoEditing) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  Recorder r;
  {
    auto box = EditBox::create(Size(400, 80), Scale9Sprite::create());
    box->setPosition(300, 300);
    box->setDelegate(&r);
    box->addTargetWithActionForControlEvents(
        nullptr, [](Node* sender, ControlEvent) { sender->removeFromParent(); },
        kControlEventTouchUpInside);
    scene->addChild(box);
  }  // the scene holds the only reference, which the handler drops
  // Aimed at a point, since the test has no pointer to the box any more. The same release that
  // runs the handler would also start editing, so the box must not go on to that once it has left
  // the scene.
  testkit::TapAt(Vec2(300, 300));
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  EXPECT_EQ(EditBox::editingBox(), nullptr);
  EXPECT_TRUE(r.log.empty());
}

// As on a phone: leaving a box by touching another box or a button, or by the Back key, ends
// its editing before that touch or key goes on, so the text is handed over first.
TEST(EditBoxTest, EditingEndsWhenThePersonTouchesElsewhereOrPressesBack) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto first = EditBox::create(Size(400, 80), Scale9Sprite::create());
  auto second = EditBox::create(Size(400, 80), Scale9Sprite::create());
  first->setPosition(300, 300);
  second->setPosition(300, 500);
  Recorder r1, r2;
  first->setDelegate(&r1);
  second->setDelegate(&r2);
  auto button = ControlButton::create(Scale9Sprite::create());
  button->setPreferredSize(Size(200, 100));
  button->setPosition(600, 900);
  std::string seenByButton;
  // Notes the last thing the second box had told its delegate when the button's handler ran, which
  // shows which of the two came first.
  button->addTargetWithActionForControlEvents(
      nullptr, [&](Node*, ControlEvent) { seenByButton = r2.log.empty() ? "" : r2.log.back(); },
      kControlEventTouchUpInside);
  for (Node* n : {static_cast<Node*>(first.get()), static_cast<Node*>(second.get()), static_cast<Node*>(button.get())})
    scene->addChild(n);

  struct Case {
    const char* what;
    std::function<void()> leave;
  } cases[] = {
      {"another box", [&] { testkit::Tap(second); }},
      {"a button", [&] { testkit::Tap(button); }},
      {"an empty spot", [&] { testkit::TapAt(Vec2(50, 1500)); }},
      {"the Back key", [&] { testkit::PressKey(KeyCode::Back); }},
  };
  for (const Case& c : cases) {
    // The first case leaves the second box in editing; closing it keeps the rounds independent of
    // one another.
    if (second->isEditing()) second->closeKeyboard();
    r1.log.clear();
    testkit::TypeInto(first, "x", false);
    ASSERT_TRUE(first->isEditing()) << c.what;
    EXPECT_TRUE(first->getFocusFrame()->isVisible()) << c.what;
    c.leave();
    EXPECT_FALSE(first->isEditing()) << c.what;
    EXPECT_FALSE(first->getFocusFrame()->isVisible()) << c.what;
    EXPECT_EQ(r1.log.back(), "ended") << c.what << ": editing ends without the return key";
  }
  // The touch on a box inside it keeps the editing going.
  testkit::TypeInto(first, "y", false);
  testkit::Tap(first);
  EXPECT_TRUE(first->isEditing());
  // The button heard its press after the box's editing had ended.
  testkit::TypeInto(second, "z", false);
  testkit::Tap(button);
  EXPECT_EQ(seenByButton, "ended");
}

TEST(EditBoxTest, TheEditedBoxShowsABlinkingCursorAfterItsText) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto box = EditBox::create(Size(400, 80), Scale9Sprite::create());
  box->setPosition(300, 300);
  // With the start of the text fixed at the left, the full width of added letters shows up as
  // cursor movement.
  box->setTextHorizontalAlignment(TextHAlignment::Left);
  scene->addChild(box);
  EXPECT_FALSE(box->getCursor()->isVisible());
  // Empty text without a return only opens the editing, which gives the cursor's place in an empty
  // box.
  testkit::TypeInto(box, "", false);
  ASSERT_TRUE(box->getCursor()->isVisible());
  auto cursorX = [&] { return box->getCursor()->getPrimitives().at(0).from.x; };
  const float empty = cursorX();
  box->insertText("abc");
  EXPECT_GT(cursorX(), empty + 10) << "the cursor moves on with the text";
  {
    // What a person sees: the focus frame's colour on the box's edge, and the cursor.
    testkit::Frame f;
    const Vec2 origin = box->convertToWorldSpace(Vec2(0, 0));
    // Halfway along the 400 wide box and 3 points above its bottom edge, where the focus frame
    // runs. Strong red and green with weak blue make the expected yellow.
    const Color4B edge = f.at(origin + Vec2(200, 3));
    EXPECT_GT(edge.r, 200);
    EXPECT_GT(edge.g, 150);
    EXPECT_LT(edge.b, 120);
    // Height 40 is the middle of the 80 high box. No time has been advanced since the cursor was
    // seen to be visible, so the blink cannot have hidden it yet.
    const Color4B cursor = f.at(origin + Vec2(cursorX(), 40));
    EXPECT_GT(cursor.r + cursor.g + cursor.b, 600) << "the white cursor is drawn";
  }
  bool hidden = false, shownAgain = false;
  // Allows at most 60 steps of 1/30 s, 2 seconds in all. A cursor that merely vanished would leave
  // shownAgain false, so a full blink is needed.
  for (int i = 0; i < 60 && !(hidden && shownAgain); ++i) {
    h.advance(1.f / 30);
    if (!box->getCursor()->isVisible()) hidden = true;
    else if (hidden) shownAgain = true;
  }
  EXPECT_TRUE(hidden && shownAgain) << "the cursor blinks";
  // The loop stopped with the cursor showing, so its absence after this call comes from the end of
  // editing and not from the blink.
  box->pressReturn();
  EXPECT_FALSE(box->getCursor()->isVisible());
}

TEST(EditBoxTest, TextCutAtTheLimitIsToldOncePerEditing) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto box = EditBox::create(Size(400, 80), Scale9Sprite::create());
  box->setPosition(300, 300);
  box->setMaxLength(5);
  scene->addChild(box);
  int told = 0;
  box->setOnTextCut([&](EditBox*) { ++told; });
  testkit::TypeInto(box, "abcde", false);
  EXPECT_EQ(told, 0) << "up to the limit nothing is cut";
  // Both letters exceed the limit of 5 and are dropped, but only the first is reported.
  box->insertText("f");
  box->insertText("g");
  EXPECT_EQ(box->getText(), "abcde");
  EXPECT_EQ(told, 1);
  box->pressReturn();
  box->setText("");
  box->setInputMode(EditBoxInputMode::PhoneNumber);
  // Seven characters go in and five digits remain, which just fills the limit, so the length is
  // judged after the filter. This is also a new editing, so the 67 that follows is reported again.
  testkit::TypeInto(box, "12-34-5", false);  // blanks and dashes a phone box drops are no cut
  EXPECT_EQ(told, 1);
  box->insertText("67");
  EXPECT_EQ(told, 2);
}

TEST(ScrollViewTest, DragsInItsDirectionClampsAndBounces) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto view = ScrollView::create(Size(400, 600));
  view->setPosition(100, 100);
  view->setDirection(ScrollDirection::Vertical);
  view->setContainerSize(Size(400, 1600));
  view->setContentOffset(view->minContainerOffset());  // top of the list shown
  scene->addChild(view);
  struct D : ScrollViewDelegate {
    int calls = 0;
    void scrollViewDidScroll(ScrollView*) override { ++calls; }
  } delegate;
  view->setDelegate(&delegate);
  // The lowest offset is the view's height less the container's: 600 - 1600 = -1000. The other end
  // of the range is 0.
  EXPECT_EQ(view->getContentOffset(), Vec2(0, -1000));
  // The finger moves 200 up and 50 to the right; the first takes the offset from -1000 to about
  // -800, the second is ignored in a vertical view.
  testkit::Drag(Vec2(300, 300), Vec2(350, 500), 10);
  EXPECT_NEAR(view->getContentOffset().y, -800, 8);  // minus the dead zone of a tap
  EXPECT_EQ(view->getContentOffset().x, 0);
  EXPECT_GT(delegate.calls, 0);
  view->setContentOffset(Vec2(0, -100));
  view->setBounceable(false);
  // From -100 a drag of 350 would reach 250, so without bounce it has to stop at the end, 0.
  testkit::Drag(Vec2(300, 300), Vec2(300, 650), 10);
  EXPECT_EQ(view->getContentOffset().y, 0);
  view->setBounceable(true);
  testkit::Drag(Vec2(300, 300), Vec2(300, 500), 10);
  EXPECT_GT(view->getContentOffset().y, 100);  // pulled past the end ...
  h.advance(0.3f);
  EXPECT_EQ(view->getContentOffset().y, 0);  // ... and sprung back
  testkit::Drag(Vec2(10, 10), Vec2(10, 300), 10);  // outside the view
  EXPECT_EQ(view->getContentOffset().y, 0);
}

TEST(ScrollViewTest, OnlyRowsInsideTheViewAreDrawn) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto view = ScrollView::create(Size(400, 300));
  view->setContainerSize(Size(400, 1000));
  scene->addChild(view);
  for (int i = 0; i < 10; ++i) {
    auto row = Node::create();
    row->setContentSize(Size(400, 90));
    // Row i spans i * 100 to i * 100 + 90 and has the tag 100 + i, so a list of tags can be read
    // as heights.
    row->setPosition(0, static_cast<float>(i) * 100);
    view->getContainer()->addChild(row, 0, 100 + i);
  }
  auto renderer = std::make_shared<HeadlessRenderer>();
  renderer->setRecording(true);
  h.director()->setRenderer(renderer);
  auto drawnRows = [&] {
    std::vector<int> tags;
    for (const auto& item : renderer->lastItems())
      if (item.node->getTag() >= 100) {
        tags.push_back(item.node->getTag());
        EXPECT_TRUE(item.clipped);
      }
    return tags;
  };
  h.frames(1);
  // The view shows heights 0 to 300: row 102 ends at 290, while row 103 begins right at 300 and is
  // left out.
  EXPECT_EQ(drawnRows(), (std::vector<int>{100, 101, 102}));
  view->setContentOffset(Vec2(0, -550));
  h.frames(1);
  // The window is now 550 to 850. Row 105 reaches 590 and row 108 begins at 800, so rows partly
  // inside are drawn too, while row 104 ends at 490.
  EXPECT_EQ(drawnRows(), (std::vector<int>{105, 106, 107, 108}));
}

TEST(DrawAndParticles, PrimitivesAreKeptAndEffectsRemoveThemselves) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto draw = DrawNode::create();
  draw->drawLine(Vec2(0, 0), Vec2(10, 10), Color4B(255, 0, 0, 255));
  draw->drawSegment(Vec2(0, 0), Vec2(10, 0), 2, Color4B(0, 0, 0, 255));
  EXPECT_EQ(draw->getPrimitives().size(), 2u);
  auto fx = ParticleSystem::createPreset(ParticlePreset::Sun);
  fx->setDuration(1.0f);
  scene->addChild(fx, 0, 4100);
  h.advance(0.5f);
  EXPECT_TRUE(fx->isActive());
  EXPECT_GT(fx->getParticleCount(), 0);
  h.advance(0.6f);
  EXPECT_FALSE(fx->isActive());
  // The effect ended after its 1 s; the extra time lets the remaining particles die. The scene is
  // then asked by tag, because fx still holds a reference of its own.
  h.advance(2.0f);
  EXPECT_EQ(scene->getChildByTag(4100), nullptr);
}

}  // namespace
