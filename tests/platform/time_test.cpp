// The director, scheduler and actions in virtual time.
#include <gtest/gtest.h>

#include "platform/scene/Actions.h"
#include "platform/scene/SceneTestKit.h"

using namespace varnok::scene;

namespace {

// The swap waits for the next frame, so right after replaceScene the old scene is still the
// running one.
TEST(Director, ReplacesSceneAtTheNextFrameAndStopsTheLoop) {
  testkit::Harness h;
  Scene* first = h.runEmptyScene();
  EXPECT_TRUE(first->isRunning());
  auto second = Scene::create();
  h.director()->replaceScene(second);
  EXPECT_EQ(h.director()->getRunningScene(), first);
  h.frames(1);
  EXPECT_EQ(h.director()->getRunningScene(), second.get());
  EXPECT_TRUE(second->isRunning());

  int calls = 0;
  // With interval 0 the callback fires once a frame, so calls counts the frames in which the
  // scheduler ran: 3 after three frames, still 3 after five stopped ones, 4 after the tick that
  // follows the restart.
  second->schedule([&](float) { ++calls; }, 0.f, "count");
  h.frames(3);
  EXPECT_EQ(calls, 3);
  h.director()->stopAnimation();
  h.frames(5);
  EXPECT_EQ(calls, 3);
  h.director()->startAnimation();
  h.clock().Advance(10'000'000);  // ten seconds away: the first frame back has dt 0
  h.director()->tick();
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(h.director()->getDeltaTime(), 0.f);
  // Ending the director must also silence the scheduled callback and take the scene out of its
  // running state, so calls stays at 4 through the next two frames.
  h.director()->end();
  h.frames(2);
  EXPECT_EQ(calls, 4);
  EXPECT_FALSE(second->isRunning());
}

TEST(Director, MainLoopTicksOnItsClockAndViewMapsWindowPoints) {
  // The window size comes first, the design size second: a 540 x 960 window shows 1080 x 1920
  // points, which gives the scale 540 / 1080 = 0.5 checked below.
  testkit::Harness h(Size(540, 960), Size(1080, 1920));
  Scene* scene = h.runEmptyScene();
  int seconds = 0;
  // The callback of the third second ends the director from inside the loop, so runMainLoop has to
  // cope with being stopped while timers are running.
  scene->schedule([&](float) {
    if (++seconds == 3) Director::getInstance()->end();
  }, 1.f, "clock");
  // The manual clock moves as the loop sleeps, so this runs in virtual time.
  h.director()->runMainLoop(1000);
  EXPECT_EQ(seconds, 3);
  EXPECT_TRUE(h.director()->isEnded());
  // Fewer than 200 frames in three virtual seconds is at most about 66 a second, so a loop that
  // ticks without sleeping between frames fails here.
  EXPECT_LT(h.director()->getTotalFrames(), 200u);
  FrameView* view = h.director()->getView();
  EXPECT_EQ(view->getScaleX(), 0.5f);
  // Window y counts down from the top and design y up from the bottom, so y 0 becomes 1920, while
  // x is 270 / 0.5 = 540. designToFrame must undo both steps.
  const Vec2 p = view->frameToDesign(Vec2(270, 0));  // top edge of the window, middle
  EXPECT_EQ(p, Vec2(540, 1920));
  EXPECT_EQ(view->designToFrame(p), Vec2(270, 0));
}

TEST(Scheduler, IntervalsOneShotsAndPauseInVirtualTime) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  int seconds = 0, once = 0, tenths = 0;
  scene->schedule([&](float) { ++seconds; }, 1.0f, "second");
  scene->scheduleOnce([&](float) { ++once; }, 0.1f, "once");
  // A timer with a repeat count ends by itself: one second in it has stopped at 3, where an
  // endless timer of 0.1 s would be near 10.
  scene->schedule([&](float) { ++tenths; }, 0.1f, 2, 0.f, "three tenths");
  // 0.09 s falls just short of the one-shot's 0.1 s delay; the next 0.02 s brings the total to
  // 0.11 s and past it.
  h.advance(0.09f);
  EXPECT_EQ(once, 0);
  h.advance(0.02f);
  EXPECT_EQ(once, 1);
  h.advance(0.89f);  // exactly 1.0 s in
  EXPECT_EQ(seconds, 1);
  EXPECT_EQ(tenths, 3);  // the first run and two repeats
  EXPECT_FALSE(scene->isScheduled("once"));
  // Time that passes during the pause must not be made up after resume: one more second gives one
  // more firing, 2 in all and not 7.
  scene->pause();
  h.advance(5.f);
  EXPECT_EQ(seconds, 1);
  scene->resume();
  h.advance(1.f);
  EXPECT_EQ(seconds, 2);
  EXPECT_EQ(once, 1);
}

TEST(Scheduler, CallbackMayUnscheduleItselfAndOthers) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  int a = 0, b = 0;
  // The callback removes its own timer while the scheduler is running it, then still uses the
  // captured scene, so the function must stay alive until it returns. It also removes the other
  // timer before that one's turn in the same frame, hence the 0 below.
  scene->schedule([&](float) { ++a; scene->unschedule("a"); scene->unschedule("b"); }, 0.f, "a");
  scene->schedule([&](float) { ++b; }, 0.f, "b");
  h.frames(3);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
}

TEST(Scheduler, TimersOfANodeOutsideTheSceneWait) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto n = Node::create();
  int fired = 0;
  // The timer is accepted while the node has no parent, but a whole second passes without firing
  // it. It is not lost either: once the node joins the running scene, 0.1 s is enough.
  n->scheduleOnce([&](float) { ++fired; }, 0.1f, "x");
  h.advance(1.f);
  EXPECT_EQ(fired, 0);
  scene->addChild(n);
  h.advance(0.1f);
  EXPECT_EQ(fired, 1);
}

TEST(Scheduler, MainThreadQueueRunsOnTheNextFrame) {
  testkit::Harness h;
  h.runEmptyScene();
  int ran = 0;
  // The call comes from the very thread that drives the frames, and still the function is queued
  // and not run on the spot.
  h.director()->getScheduler()->performInMainThread([&] { ++ran; });
  EXPECT_EQ(ran, 0);
  h.frames(1);
  EXPECT_EQ(ran, 1);
}

TEST(Actions, SequenceRunsToItsEndInVirtualTime) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto n = Node::create();
  scene->addChild(n);
  std::vector<std::string> steps;
  // The steps add up to 1.0 s: 0.5 moving, 0.25 waiting, 0.25 scaling. The two CallFunc steps take
  // no time, so each runs in the frame that finishes the step before it.
  n->runAction(Sequence::create(
      {MoveTo::create(0.5f, Vec2(100, 0)), CallFunc::create([&] { steps.push_back("moved"); }),
       DelayTime::create(0.25f), ScaleTo::create(0.25f, 2.f),
       CallFunc::create([&] { steps.push_back("done"); })}));
  h.advance(0.25f);
  EXPECT_NEAR(n->getPositionX(), 50, 1e-3);
  EXPECT_TRUE(steps.empty());
  h.advance(0.25f);
  EXPECT_EQ(n->getPositionX(), 100);
  EXPECT_EQ(steps, (std::vector<std::string>{"moved"}));
  h.advance(0.5f);
  EXPECT_EQ(n->getScale(), 2.f);
  EXPECT_EQ(steps, (std::vector<std::string>{"moved", "done"}));
  // A finished action is dropped from its node and not kept in a done state.
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST(Actions, EndPointsAreExact) {
  struct Case {
    const char* name;
    // A factory and not a ready action, so that each action is created inside its loop pass, while
    // that pass's harness exists.
    std::function<Poco::AutoPtr<Action>()> make;
    Vec2 position;
    float scale;
    int opacity;
  };
  // Each node starts at (10, 10), so relative actions add to that: MoveBy (5, -5) ends at (15, 5).
  // A jump's height and count leave no trace at its end, and a Bezier's last point is its end: an
  // offset for BezierBy, giving (30, 10), but a position for BezierTo.
  const Case cases[] = {
      {"MoveBy", [] { return ActionPtr(MoveBy::create(0.3f, Vec2(5, -5))); }, {15, 5}, 1, 255},
      {"JumpBy", [] { return ActionPtr(JumpBy::create(0.4f, Vec2(30, 0), 50, 3)); }, {40, 10}, 1, 255},
      {"JumpTo", [] { return ActionPtr(JumpTo::create(0.4f, Vec2(0, 0), 50, 1)); }, {0, 0}, 1, 255},
      {"BezierBy", [] { return ActionPtr(BezierBy::create(0.5f, {{0, 40}, {20, 40}, {20, 0}})); }, {30, 10}, 1, 255},
      {"BezierTo", [] { return ActionPtr(BezierTo::create(0.5f, {{0, 40}, {20, 40}, {1, 2}})); }, {1, 2}, 1, 255},
      {"ScaleBy", [] { return ActionPtr(ScaleBy::create(0.2f, 3)); }, {10, 10}, 3, 255},
      {"FadeOut", [] { return ActionPtr(FadeOut::create(0.2f)); }, {10, 10}, 1, 0},
      {"FadeTo", [] { return ActionPtr(FadeTo::create(0.2f, 100)); }, {10, 10}, 1, 100},
      {"Spawn", [] { return ActionPtr(Spawn::create({MoveBy::create(0.2f, Vec2(1, 1)), FadeOut::create(0.4f)})); }, {11, 11}, 1, 0},
      {"Repeat", [] { return ActionPtr(Repeat::create(MoveBy::create(0.1f, Vec2(1, 0)), 3)); }, {13, 10}, 1, 255},
  };
  for (const Case& c : cases) {
    testkit::Harness h;
    Scene* scene = h.runEmptyScene();
    auto n = Node::create();
    n->setPosition(10, 10);
    scene->addChild(n);
    n->runAction(c.make());
    // One second outlasts the longest action, which takes 0.5 s, so an action that ran on past its
    // end would miss the values below.
    h.advance(1.f);
    EXPECT_NEAR(n->getPositionX(), c.position.x, 1e-3) << c.name;
    EXPECT_NEAR(n->getPositionY(), c.position.y, 1e-3) << c.name;
    EXPECT_NEAR(n->getScale(), c.scale, 1e-5) << c.name;
    EXPECT_EQ(n->getOpacity(), c.opacity) << c.name;
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << c.name;
  }
}

TEST(Actions, NestedSequencesSpawnsAndRepeatsKeepTheirTimes) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto n = Node::create();
  scene->addChild(n);
  std::vector<int> marks;
  // m is captured by value because the inner function runs long after this call has returned;
  // marks is captured by reference and must outlive the action.
  auto mark = [&](int m) { return CallFunc::create([&marks, m] { marks.push_back(m); }); };
  // The Spawn lasts as long as its longest part, so it fills 0 to 0.4 s, the inner sequence 0.4 to
  // 0.6 s and the three repeats 0.6 to 0.9 s. The advances below stop at 0.2, 0.4, 0.5, 0.6 and
  // 0.9 s.
  n->runAction(Sequence::create(
      {Spawn::create({MoveBy::create(0.2f, Vec2(10, 0)), FadeOut::create(0.4f)}), mark(1),
       Sequence::create({DelayTime::create(0.1f), MoveBy::create(0.1f, Vec2(0, 10)), mark(2)}),
       Repeat::create(Sequence::create({MoveBy::create(0.1f, Vec2(1, 0)), mark(3)}), 3)}));
  h.advance(0.2f);
  EXPECT_EQ(n->getPositionX(), 10);
  EXPECT_GT(n->getOpacity(), 0);
  EXPECT_TRUE(marks.empty());
  h.advance(0.2f);
  EXPECT_EQ(n->getOpacity(), 0);
  EXPECT_EQ(marks, (std::vector<int>{1}));
  h.advance(0.1f);
  EXPECT_EQ(n->getPositionY(), 0);
  h.advance(0.1f);
  EXPECT_EQ(n->getPositionY(), 10);
  EXPECT_EQ(marks, (std::vector<int>{1, 2}));
  h.advance(0.3f);
  EXPECT_NEAR(n->getPositionX(), 13, 1e-4);
  EXPECT_EQ(marks, (std::vector<int>{1, 2, 3, 3, 3}));
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST(Actions, ARunningActionIsNotSharedAndAFinishedOneRunsAgain) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto a = Node::create(), b = Node::create();
  scene->addChild(a);
  scene->addChild(b);
  auto move = MoveBy::create(0.1f, Vec2(5, 0));
  a->runAction(move);
  // The action is still running on the first node, so the second must turn it down. Once it has
  // finished, the same object works there and moves that node by 5 from its own start.
  b->runAction(move);
  EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
  h.advance(0.1f);
  EXPECT_EQ(a->getPositionX(), 5);
  b->runAction(move);
  h.advance(0.1f);
  EXPECT_EQ(b->getPositionX(), 5);
}

TEST(Actions, RepeatForeverKeepsGoingAndStopsWithItsNode) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  auto n = Node::create();
  scene->addChild(n);
  int laps = 0;
  n->runAction(RepeatForever::create(Sequence::create(
      {DelayTime::create(0.1f), CallFunc::create([&] { ++laps; })})));
  h.advance(1.0f);
  EXPECT_EQ(laps, 10);
  // The local pointer still holds the node, so it is the cleanup, and not the node's destruction,
  // that must end an action with no end of its own.
  n->removeFromParent();  // with cleanup
  h.advance(1.0f);
  EXPECT_EQ(laps, 10);
  EXPECT_EQ(h.director()->getActionManager()->totalActions(), 0u);
}

TEST(Actions, PausedWhileTheNodeIsOffTheSceneAndRemoveSelfFreesIt) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  // Taken after the scene exists, so the scene's own nodes are part of the count and only the
  // child can change it.
  const int before = Node::LiveCount();
  {
    auto n = Node::create();
    scene->addChild(n);
    // The node is removed from within its own running action. When the block closes, the local
    // pointer is gone, so nothing in the test keeps the node alive, and the count below returns to
    // its start only if the scene and the action let go of it too.
    n->runAction(Sequence::create({DelayTime::create(0.2f), RemoveSelf::create()}));
  }
  h.advance(0.1f);
  EXPECT_EQ(scene->getChildrenCount(), 1u);
  h.advance(0.1f);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  EXPECT_EQ(Node::LiveCount(), before);
}

}  // namespace
