// A real desktop window on the private X server the test command started: a mouse click sent
// through the X server reaches a button's handler, and SDL's key, text, wheel and window
// events become the scene's keys, edit-box text, scrolling, quit requests and background.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/Director.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/EventListener.h"
#include "platform/scene/ScrollView.h"
#include "platform/window/DesktopWindow.h"
#include "tests/support/Installed.h"

using namespace varnok::scene;
using varnok::window::DesktopWindow;

// Puts a small scene into a real SDL window and checks what input does to it. Input comes by two
// routes: through the X server, with xdotool or the close request declared here, or straight into
// SDL's queue with the Push helpers. Both are picked up by the same frame step, which takes events
// in, ticks the director and draws. Scene time advances by a fixed amount per frame, while waits
// are limited by real time because the X server answers in its own time.
bool SendWindowCloseRequest(unsigned long xid);

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The director is a singleton, so anything an earlier test left in it is dropped first.
    Director::resetInstance();
    Director* d = Director::getInstance();
    auto view = std::make_shared<FrameView>("test", Size(1080, 1920));
    // The design is twice the size of the 540 x 960 window opened below, so one window pixel is
    // two design points.
    view->setDesignResolutionSize(1080, 1920, ResolutionPolicy::ExactFit);
    d->setView(view);
    // The clock counts microseconds and moves only when Frame() advances it, so a slow machine
    // does not change what the scene sees.
    clock_ = std::make_shared<varnok::platform::ManualClock>(1'000'000);
    d->setClock(clock_);
    scene = Scene::create();
    d->runWithScene(scene.get());
    varnok::window::WindowOptions options;
    options.width = 540;
    options.height = 960;
    std::string why;
    window = DesktopWindow::Open(options, &why);
    ASSERT_TRUE(window) << why;
    // The counters let a test tell one change of state from two.
    window->setHooks({[this] { ++backgrounds; }, [this] { ++foregrounds; }, {}});
    // Let the window be mapped and its first events pass.
    PumpUntil([] { return false; }, 0.3);
  }
  void TearDown() override {
    // The director is reset while the window still exists; the window and the test's own hold on
    // the scene go after it.
    Director::resetInstance();
    window.reset();
    scene = nullptr;
  }

  // One frame: events, a tick of 1/60 s, the picture.
  void Frame() {
    // Events come before the tick, so what a handler changes is already in the picture of the same
    // frame.
    window->pumpEvents();
    clock_->Advance(16'667);
    Director::getInstance()->tick();
    window->present();
  }
  // Frames until the condition holds or `seconds` of real time have passed.
  bool PumpUntil(const std::function<bool()>& done, double seconds) {
    // Measured on the real clock, not the manual one, which would advance only with the frames
    // themselves.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      Frame();
      if (done()) return true;
      // Gives the X server time to deliver, and limits a 0.3 s wait to about 30 frames. A
      // condition that is always false is used to let that whole time pass.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asked once more, so a condition met just as the time ran out still counts.
    return done();
  }
  // SDL copies the event into its queue, so the caller may reuse its own. The result is 1 when it
  // was queued and 0 when a filter dropped it.
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void PushKey(SDL_Keycode key) {
    // A full key stroke, down then up, addressed to this window by its id.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = window->sdlWindowId();
      e.key.keysym.sym = key;
      Push(e);
    }
  }
  void PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window->sdlWindowId();
    e.window.event = event;
    Push(e);
  }

  std::shared_ptr<varnok::platform::ManualClock> clock_;
  ScenePtr scene;
  std::unique_ptr<DesktopWindow> window;
  int backgrounds = 0;
  int foregrounds = 0;
};

TEST_F(WindowTest, AMouseClickThroughTheXServerPressesTheButton) {
  VARNOK_REQUIRE(varnok::testsupport::MissingProgram("/usr/bin/xdotool", "xdotool"));
  auto backdrop = LayerColor::create(Color4B(30, 120, 200, 255), 400, 200);
  // The layer is placed by its lower left corner: (340, 500) with 400 x 200 puts its centre at
  // (540, 600), the same as the button's.
  backdrop->setPosition(540 - 200, 600 - 100);
  scene->addChild(backdrop.get());
  // Created without a background, so the backdrop's colour shows through and can be read back
  // below.
  auto button = ControlButton::create(nullptr);
  button->setPreferredSize(Size(400, 200));
  button->setAnchorPoint(Vec2(0.5f, 0.5f));
  button->setPosition(540, 600);
  int presses = 0, downs = 0;
  button->addTargetWithActionForControlEvents(
      nullptr, [&](Node*, ControlEvent) { ++presses; }, kControlEventTouchUpInside);
  button->addTargetWithActionForControlEvents(
      nullptr, [&](Node*, ControlEvent) { ++downs; }, kControlEventTouchDown);
  scene->addChild(button.get());
  Frame();
  const unsigned long xid = window->x11Window();
  ASSERT_NE(xid, 0ul) << "not an X11 window";
  // Design (540, 600) in a 540 x 960 window is window pixel (270, 660).
  const Vec2 at = window->designToWindow(Vec2(540, 600));
  // Window pixels count downwards from the top: x is 540 / 2 = 270 and y is (1920 - 600) / 2 =
  // 660.
  EXPECT_NEAR(at.x, 270, 1);
  EXPECT_NEAR(at.y, 660, 1);
  const std::string command = "xdotool mousemove --sync --window " + std::to_string(xid) + " " +
                              std::to_string(static_cast<int>(at.x)) + " " +
                              std::to_string(static_cast<int>(at.y)) + " click 1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // xdotool has finished by now, but its events take effect only when frames are run.
  EXPECT_TRUE(PumpUntil([&] { return presses > 0; }, 5.0));
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(presses, 1);
  // A click beside the button presses nothing.
  const Vec2 beside = window->designToWindow(Vec2(100, 1700));
  // The button covers x 340 to 740 and y 500 to 700 in the design; (100, 1700) lies well outside
  // it.
  const std::string miss = "xdotool mousemove --sync --window " + std::to_string(xid) + " " +
                           std::to_string(static_cast<int>(beside.x)) + " " +
                           std::to_string(static_cast<int>(beside.y)) + " click 1";
  ASSERT_EQ(std::system(miss.c_str()), 0);
  // Nothing is expected to happen, so the whole time is waited out before the count is checked.
  PumpUntil([] { return false; }, 0.3);
  EXPECT_EQ(presses, 1);
  // What the window shows is the renderer's frame: the backdrop's colour under the button.
  const Color4B shown = window->renderer()->pixelAt(Vec2(540, 600));
  // The button draws nothing of its own here, so the exact backdrop colour must come back.
  EXPECT_EQ(shown, Color4B(30, 120, 200, 255));
  EXPECT_EQ(window->renderer()->frame().width, 540);
  EXPECT_EQ(window->renderer()->frame().height, 960);
}

TEST_F(WindowTest, AMouseDragThroughTheXServerDragsTheList) {
  VARNOK_REQUIRE(varnok::testsupport::MissingProgram("/usr/bin/xdotool", "xdotool"));
  auto view = ScrollView::create(Size(600, 800));
  view->setPosition(240, 500);
  view->setDirection(ScrollDirection::Vertical);
  view->setBounceable(false);
  view->setContainerSize(Size(600, 3000));
  // The offset can run from 800 - 3000 = -2200 to 0, so -1500 leaves room on both sides and the
  // drag meets no edge.
  view->setContentOffset(Vec2(0, -1500));
  scene->addChild(view.get());
  Frame();
  const std::string xid = std::to_string(window->x11Window());
  // Design (540, 700) is window (270, 610); the pointer goes 100 window pixels (200 points) up.
  const std::string drag = "xdotool mousemove --sync --window " + xid + " 270 610 mousedown 1 " +
                           "mousemove --sync --window " + xid + " 270 560 " +
                           "mousemove --sync --window " + xid + " 270 510 mouseup 1";
  ASSERT_EQ(std::system(drag.c_str()), 0) << drag;
  // Waits for the release as well as the movement, since the offset changes while the drag is
  // still going on.
  EXPECT_TRUE(PumpUntil([&] { return !view->isDragging() && view->getContentOffset().y > -1500; }, 5.0));
  // -1500 + 200 = -1300; the tolerance of 2 points is one window pixel.
  EXPECT_NEAR(view->getContentOffset().y, -1300, 2);
}

TEST_F(WindowTest, KeysBecomeBackAndMenuAndCloseAsksToQuit) {
  std::vector<KeyCode> keys;
  auto listener = EventListenerKeyboard::create();
  listener->onKeyPressed = [&](KeyCode k, Event*) { keys.push_back(k); };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener.get(), scene.get());
  int quitAsks = 0;
  Director::getInstance()->setQuitHandler([&] { ++quitAsks; });
  PushKey(SDLK_ESCAPE);
  PushKey(SDLK_F1);
  PushKey(SDLK_BACKSPACE);
  PushKey(SDLK_a);  // not a key of the app
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  // The queue keeps its order and the close event was pushed last, so when the handler has been
  // asked, the letter key has been dealt with too.
  PumpUntil([&] { return quitAsks > 0 && keys.size() >= 3; }, 2.0);
  // Backspace counts as Back here because no edit box is being edited; the letter must leave no
  // entry.
  EXPECT_EQ(keys, (std::vector<KeyCode>{KeyCode::Back, KeyCode::Menu, KeyCode::Back}));
  EXPECT_EQ(quitAsks, 1);
  // With a handler set, closing only asks and the app goes on.
  EXPECT_FALSE(Director::getInstance()->isEnded());
  // Without a handler, closing ends the main loop.
  Director::getInstance()->setQuitHandler({});
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(PumpUntil([] { return Director::getInstance()->isEnded(); }, 2.0));
}

// The window manager's close button reaches the app as one quit request: SDL's own quit event
// for the last window closed must not follow it as a second one (a second request ends the app
// without the question the first one opened).
TEST_F(WindowTest, ClosingThroughTheXServerAsksToQuitOnce) {
  int quitAsks = 0;
  // Counts without ending anything, so a second request would show as 2.
  Director::getInstance()->setQuitHandler([&] { ++quitAsks; });
  const unsigned long xid = window->x11Window();
  ASSERT_NE(xid, 0ul) << "not an X11 window";
  ASSERT_TRUE(SendWindowCloseRequest(xid));
  ASSERT_TRUE(PumpUntil([&] { return quitAsks > 0; }, 2.0));
  PumpUntil([] { return false; }, 0.3);  // whatever else the close brought
  EXPECT_EQ(quitAsks, 1);
  EXPECT_FALSE(Director::getInstance()->isEnded());
}

TEST_F(WindowTest, FocusAndMinimisingAreBackgroundAndForeground) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  // Losing the focus and being minimised both mean background; the second event must not call the
  // hook again.
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);  // already in the background
  PumpUntil([&] { return backgrounds > 0; }, 2.0);
  EXPECT_TRUE(window->isInBackground());
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  // The same the other way round: focus and restoring together are one return to the foreground.
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  PumpUntil([&] { return foregrounds > 0; }, 2.0);
  EXPECT_FALSE(window->isInBackground());
  EXPECT_EQ(backgrounds, 1);
  EXPECT_EQ(foregrounds, 1);
}

TEST_F(WindowTest, TypedAndComposedTextGoesToTheEditBox) {
  auto box = EditBox::create(Size(600, 100), nullptr);
  box->setPosition(200, 900);
  box->setInputMode(EditBoxInputMode::SingleLine);
  box->setFont(std::string(VARNOK_SOURCE_DIR) + "/assets/fonts/NanumBarunGothicBold.ttf", 40);
  scene->addChild(box.get());
  // Starts editing; the frame after it lets the window switch SDL's text input on.
  box->openKeyboard();
  Frame();
  EXPECT_TRUE(SDL_IsTextInputActive());
  SDL_Event edit{};
  edit.type = SDL_TEXTEDITING;
  edit.edit.windowID = window->sdlWindowId();
  SDL_strlcpy(edit.edit.text, "\xED\x95\x9C", sizeof edit.edit.text);  // 한, being composed
  Push(edit);
  PumpUntil([&] { return !box->getComposingText().empty(); }, 2.0);
  // Text still being composed appears in the label but is not yet part of the box's value.
  EXPECT_EQ(box->getText(), "");
  EXPECT_EQ(box->getTextLabel()->getString(), "\xED\x95\x9C");
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  typed.text.windowID = window->sdlWindowId();
  SDL_strlcpy(typed.text.text, "\xED\x95\x9C\xEA\xB8\x80", sizeof typed.text.text);  // 한글
  Push(typed);
  PumpUntil([&] { return !box->getText().empty(); }, 2.0);
  // The committed text takes the place of the composed one instead of being added to it, so the
  // first syllable stands there once.
  EXPECT_EQ(box->getText(), "\xED\x95\x9C\xEA\xB8\x80");
  EXPECT_EQ(box->getComposingText(), "");
  PushKey(SDLK_BACKSPACE);  // deletes while editing, is not the Back key
  // Each syllable is 3 bytes in UTF-8: 6 bytes before, 3 after. Removing a single byte would leave
  // broken text.
  PumpUntil([&] { return box->getText().size() == 3; }, 2.0);
  EXPECT_EQ(box->getText(), "\xED\x95\x9C");
  PushKey(SDLK_RETURN);
  PumpUntil([&] { return !box->isEditing(); }, 2.0);
  EXPECT_FALSE(box->isEditing());
  // One more frame, in which the window notices that editing is over and stops SDL's text input.
  Frame();
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(WindowTest, TheWheelScrollsTheScrollViewUnderThePointer) {
  auto view = ScrollView::create(Size(600, 400));
  view->setPosition(240, 800);
  view->setDirection(ScrollDirection::Vertical);
  view->setContainerSize(Size(600, 2000));
  // The lowest offset, 400 - 2000 = -1600, shows the top of the content.
  view->setContentOffset(Vec2(0, -1600));  // the top of the list
  scene->addChild(view.get());
  Frame();
  SDL_Window* sdlWindow = SDL_GetWindowFromID(window->sdlWindowId());
  const Vec2 over = window->designToWindow(Vec2(540, 1000));
  SDL_WarpMouseInWindow(sdlWindow, static_cast<int>(over.x), static_cast<int>(over.y));
  // The warp takes effect only when the X server reports it. The wheel event below sets no
  // position, so the pointer must be over the list before it is pushed.
  PumpUntil([&] {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return std::abs(x - static_cast<int>(over.x)) <= 1 && std::abs(y - static_cast<int>(over.y)) <= 1;
  }, 2.0);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = window->sdlWindowId();
  wheel.wheel.y = -2;  // towards the person: further down the list
  Push(wheel);
  PumpUntil([&] { return view->getContentOffset().y != -1600; }, 2.0);
  // Two wheel steps move the list 160 points, 80 for each.
  EXPECT_FLOAT_EQ(view->getContentOffset().y, -1600 + 160);
  // Fifty steps would be 4000 points, far beyond the 160 there are to go back, so the offset has
  // to stop at -1600.
  wheel.wheel.y = 50;  // far up: stops at the top
  Push(wheel);
  PumpUntil([&] { return view->getContentOffset().y == -1600; }, 2.0);
  EXPECT_FLOAT_EQ(view->getContentOffset().y, -1600);
}

TEST_F(WindowTest, ResizingRefitsTheFrameAndTheOrientationTurnsTheView) {
  SDL_Window* sdlWindow = SDL_GetWindowFromID(window->sdlWindowId());
  SDL_SetWindowSize(sdlWindow, 450, 800);
  // The new size comes back as an event from the X server, so frames are run until the renderer
  // has followed it.
  EXPECT_TRUE(PumpUntil([&] { return window->renderer()->frame().width == 450; }, 3.0));
  EXPECT_EQ(window->renderer()->frame().height, 800);
  // Exact fit: the design's centre is the window's centre.
  EXPECT_NEAR(window->designToWindow(Vec2(540, 960)).x, 225, 1);
  // Landscape: frame and design size swap their sides together, so the layout is turned and not
  // squeezed.
  window->setOrientation(false);
  FrameView* v = Director::getInstance()->getView();
  EXPECT_EQ(v->getFrameSize(), Size(1920, 1080));
  EXPECT_EQ(v->getDesignResolutionSize(), Size(1920, 1080));
  // The view has turned at once, but the window's own size changes only after the X server has
  // answered.
  PumpUntil([&] { return window->windowSize().width > window->windowSize().height; }, 3.0);
  EXPECT_GT(window->windowSize().width, window->windowSize().height);
  window->setOrientation(true);
  EXPECT_EQ(v->getFrameSize(), Size(1080, 1920));
  EXPECT_EQ(v->getDesignResolutionSize(), Size(1080, 1920));
}

}  // namespace
