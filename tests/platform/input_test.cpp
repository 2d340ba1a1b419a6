// Touch and key dispatch: order, swallowing, fixed priorities, pausing with a subtree.
#include <gtest/gtest.h>

#include "platform/scene/Layer.h"
#include "platform/scene/SceneTestKit.h"

using namespace varnok::scene;

namespace {

// Collects what named listeners hear in one common log, so that the order across nodes can be
// compared. The scene and the dispatcher are taken from h, which must therefore be declared before
// them.
struct Fixture {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  EventDispatcher* d = h.director()->getEventDispatcher();
  std::vector<std::string> log;

  // A one-by-one listener on the node that claims touches and records what it hears.
  Poco::AutoPtr<EventListenerTouchOneByOne> listen(Node* node, const std::string& name,
                                                   bool swallow, bool claim = true) {
    auto l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(swallow);
    // The returned value decides whether the listener claims the touch; without a claim it hears
    // no move or end. The name is copied into the lambdas because they outlive this call.
    l->onTouchBegan = [this, name, claim](Touch*, Event*) { log.push_back(name + " began"); return claim; };
    l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + " moved"); };
    l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + " ended"); };
    d->addEventListenerWithSceneGraphPriority(l, node);
    return l;
  }
};

TEST(Input, FrontMostNodeFirstAndSwallowingHidesTheTouch) {
  Fixture f;
  auto back = Node::create(), front = Node::create(), top = Node::create();
  f.scene->addChild(back, 0);
  f.scene->addChild(front, 1);
  front->addChild(top, -1);  // below its parent
  f.listen(back, "back", false);
  f.listen(front, "front", false);
  f.listen(top, "top", false);
  // Front has the higher z order and hears before back. Top is a child at -1, beneath its parent,
  // so it comes after front but still ahead of back, which lies under the whole front subtree.
  f.d->touchBegan(1, Vec2(5, 5));
  f.d->touchEnded(1, Vec2(5, 5));
  EXPECT_EQ(f.log, (std::vector<std::string>{"front began", "top began", "back began",
                                             "front ended", "top ended", "back ended"}));
  f.log.clear();
  f.d->removeAllEventListeners();
  f.listen(back, "back", false);
  f.listen(front, "front", true);
  // Front claims and swallows the touch, so back misses the beginning and therefore gets no move
  // or end either.
  f.d->touchBegan(1, Vec2(5, 5));
  f.d->touchMoved(1, Vec2(6, 5));
  f.d->touchEnded(1, Vec2(6, 5));
  EXPECT_EQ(f.log, (std::vector<std::string>{"front began", "front moved", "front ended"}));
}

TEST(Input, UnclaimedTouchesGoOnAndFixedPrioritiesFrame) {
  Fixture f;
  auto n = Node::create();
  f.scene->addChild(n);
  // Swallowing takes effect only together with a claim, so this listener lets the touch go on to
  // the later ones.
  f.listen(n, "node", true, /*claim=*/false);
  auto early = EventListenerTouchOneByOne::create();
  early->onTouchBegan = [&](Touch*, Event*) { f.log.push_back("fixed -5"); return false; };
  f.d->addEventListenerWithFixedPriority(early, -5);
  auto late = EventListenerTouchOneByOne::create();
  late->onTouchBegan = [&](Touch*, Event*) { f.log.push_back("fixed 3"); return false; };
  f.d->addEventListenerWithFixedPriority(late, 3);
  auto all = EventListenerTouchAllAtOnce::create();
  all->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) {
    f.log.push_back("all " + std::to_string(ts.size()));
  };
  // Priority 1 would come before the 3 of late, yet this listener is heard last: all-at-once
  // listeners get their turn after the one-by-one listeners, and here nothing swallowed the touch.
  f.d->addEventListenerWithFixedPriority(all, 1);
  f.d->touchBegan(7, Vec2(1, 1));
  EXPECT_EQ(f.log, (std::vector<std::string>{"fixed -5", "node began", "fixed 3", "all 1"}));
}

TEST(Input, ListenersPauseWithASubtreeAndWithLeavingTheScene) {
  Fixture f;
  auto layer = Layer::create();
  auto child = Node::create();
  f.scene->addChild(layer);
  layer->addChild(child);
  f.listen(child, "child", true);
  // The listener belongs to child, not to layer, so it falls silent only because the true carries
  // the pause down the subtree.
  f.d->pauseEventListenersForTarget(layer, true);
  f.d->touchBegan(1, Vec2());
  f.d->touchEnded(1, Vec2());
  EXPECT_TRUE(f.log.empty());
  f.d->resumeEventListenersForTarget(layer, true);
  f.d->touchBegan(1, Vec2());
  f.d->touchEnded(1, Vec2());
  EXPECT_EQ(f.log.size(), 2u);
  f.log.clear();
  // The local pointers keep both nodes alive, so the silence that follows comes from leaving the
  // scene and not from destroyed nodes.
  layer->removeFromParent();
  f.d->touchBegan(1, Vec2());
  EXPECT_TRUE(f.log.empty());
}

TEST(Input, ListenerRemovedDuringDispatchAndStrayEventsAreSafe) {
  Fixture f;
  auto a = Node::create(), b = Node::create();
  f.scene->addChild(a, 0);
  f.scene->addChild(b, 1);
  auto la = f.listen(a, "a", false);
  auto lb = EventListenerTouchOneByOne::create();
  // b is in front, so this runs first and takes away a listener whose turn is still to come, and
  // then its own node. Only a's listener writes to the log, so the empty log at the end shows that
  // it was not called after its removal.
  lb->onTouchBegan = [&](Touch*, Event*) {
    f.d->removeEventListener(la);
    b->removeFromParent();
    return true;
  };
  f.d->addEventListenerWithSceneGraphPriority(lb, b);
  f.d->touchBegan(1, Vec2());
  f.d->touchMoved(1, Vec2(3, 3));
  f.d->touchEnded(1, Vec2(3, 3));
  f.d->touchMoved(42, Vec2(1, 1));  // never began: dropped
  f.d->touchEnded(42, Vec2(1, 1));
  EXPECT_TRUE(f.log.empty());
}

TEST(Input, KeysReachListenersInOrderUntilStopped) {
  Fixture f;
  auto a = Node::create(), b = Node::create();
  f.scene->addChild(a, 0);
  f.scene->addChild(b, 1);
  auto ka = EventListenerKeyboard::create();
  ka->onKeyReleased = [&](KeyCode k, Event*) { f.log.push_back(k == KeyCode::Back ? "a back" : "a other"); };
  auto kb = EventListenerKeyboard::create();
  kb->onKeyReleased = [&](KeyCode k, Event* e) {
    f.log.push_back(k == KeyCode::Menu ? "b menu" : "b back");
    // Stopping the event keeps Menu from a, which lies behind b. Back is let through and so
    // appears twice in the log.
    if (k == KeyCode::Menu) e->stopPropagation();
  };
  f.d->addEventListenerWithSceneGraphPriority(ka, a);
  f.d->addEventListenerWithSceneGraphPriority(kb, b);
  testkit::PressKey(KeyCode::Back);
  testkit::PressKey(KeyCode::Menu);
  EXPECT_EQ(f.log, (std::vector<std::string>{"b back", "a back", "b menu"}));
}

}  // namespace
