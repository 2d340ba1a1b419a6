// The node tree: ordering, geometry, colour, life cycle and the parent-setting hook.
#include <gtest/gtest.h>

#include "platform/scene/Layer.h"
#include "platform/scene/SceneTestKit.h"
#include "platform/scene/Sprite.h"

using namespace varnok::scene;

namespace {

// Lists the tags in the order the node keeps its children, so a whole ordering can be compared at
// once.
std::vector<int> Tags(const Node& n) {
  std::vector<int> out;
  for (const auto& c : n.getChildren()) out.push_back(c->getTag());
  return out;
}

TEST(SceneGraph, ChildrenOrderedByZThenArrival) {
  testkit::Harness h;
  auto root = Node::create();
  struct Add { int z; int tag; };
  for (Add a : {Add{0, 1}, Add{-1, 2}, Add{0, 3}, Add{5, 4}, Add{-1, 5}, Add{0, 6}})
    root->addChild(Node::create(), a.z, a.tag);
  // Tags 2 and 5 share z -1, then 1, 3 and 6 share z 0, and 4 is last at z 5; within each group
  // the order of adding holds.
  EXPECT_EQ(Tags(*root), (std::vector<int>{2, 5, 1, 3, 6, 4}));
  root->reorderChild(root->getChildByTag(1), 0);  // counts as newly arrived among equals
  EXPECT_EQ(Tags(*root), (std::vector<int>{2, 5, 3, 6, 1, 4}));
  root->getChildByTag(4)->setLocalZOrder(-2);
  EXPECT_EQ(Tags(*root), (std::vector<int>{4, 2, 5, 3, 6, 1}));
}

TEST(SceneGraph, RefusesSecondParentSelfAndNull) {
  testkit::Harness h;
  auto a = Node::create(), b = Node::create(), c = Node::create();
  // The first parent wins. The three calls that follow are ignored without an error, and adding a
  // node to itself would otherwise make the tree a cycle.
  a->addChild(c);
  b->addChild(c);
  a->addChild(a);
  a->addChild(nullptr);
  EXPECT_EQ(c->getParent(), a.get());
  EXPECT_EQ(b->getChildrenCount(), 0u);
  EXPECT_EQ(a->getChildrenCount(), 1u);
}

TEST(SceneGraph, TransformsAndConversions) {
  testkit::Harness h;
  auto parent = Node::create();
  parent->setPosition(100, 200);
  parent->setScale(2);
  auto child = Node::create();
  child->setContentSize(Size(50, 20));
  child->setAnchorPoint(Vec2(0.5f, 0.5f));
  child->setPosition(10, 10);
  parent->addChild(child);
  // The child's centre sits at (10,10) in the parent, i.e. (120, 220) in the world.
  Vec2 w = child->convertToWorldSpace(Vec2(25, 10));
  EXPECT_NEAR(w.x, 120, 1e-4);
  EXPECT_NEAR(w.y, 220, 1e-4);
  Vec2 back = child->convertToNodeSpace(Vec2(120, 220));
  EXPECT_NEAR(back.x, 25, 1e-4);
  EXPECT_NEAR(back.y, 10, 1e-4);
  // The bounding box is in the parent's space, so the parent's scale of 2 is left out: 10 - 25 =
  // -15 and 10 + 10 = 20.
  Rect box = child->getBoundingBox();
  EXPECT_NEAR(box.getMinX(), -15, 1e-4);
  EXPECT_NEAR(box.getMaxY(), 20, 1e-4);
  // A cached transform follows later changes.
  child->setPosition(0, 0);
  EXPECT_NEAR(child->convertToWorldSpaceAR(Vec2()).x, 100, 1e-4);
  child->setRotation(90);  // clockwise: the local +x axis points down
  // Measured from the anchor. The turn takes (10, 0) to (0, -10), the parent's scale makes it (0,
  // -20), and the parent's position puts it at (100, 180).
  Vec2 r = child->convertToWorldSpaceAR(Vec2(10, 0));
  EXPECT_NEAR(r.x, 100, 1e-3);
  EXPECT_NEAR(r.y, 200 - 20, 1e-3);
}

TEST(SceneGraph, OpacityCascadesTintDoesNotByDefault) {
  testkit::Harness h;
  auto a = Node::create(), b = Node::create();
  a->addChild(b);
  a->setOpacity(128);
  b->setOpacity(128);
  // Opacities multiply as fractions of 255: 128 * 128 / 255 is about 64.
  EXPECT_EQ(b->getDisplayedOpacity(), 64);
  a->setCascadeOpacityEnabled(false);
  // Turning the cascade off must refresh children already attached, leaving b with its own 128.
  EXPECT_EQ(b->getDisplayedOpacity(), 128);
  a->setColor(Color3B(100, 100, 100));
  EXPECT_EQ(b->getDisplayedColor(), Color3B(255, 255, 255));
  a->setCascadeColorEnabled(true);
  EXPECT_EQ(b->getDisplayedColor(), Color3B(100, 100, 100));
}

// Writes its line before calling the base method, so a parent's line comes ahead of those its
// children write from within that call.
struct Recorder : Node {
  // Not owned: the vector has to outlive every enter and exit of the node.
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void onEnter() override { log->push_back("enter " + getName()); Node::onEnter(); }
  void onExit() override { log->push_back("exit " + getName()); Node::onExit(); }
};

TEST(SceneGraph, EnterExitFollowTheRunningScene) {
  testkit::Harness h;
  std::vector<std::string> log;
  Scene* scene = h.runEmptyScene();
  auto a = Adopt(new Recorder(&log));
  a->setName("a");
  auto b = Adopt(new Recorder(&log));
  b->setName("b");
  a->addChild(b);
  // Building a tree outside the running scene enters nothing; attaching its root to the scene
  // does.
  EXPECT_TRUE(log.empty());
  scene->addChild(a);
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter b"}));
  EXPECT_TRUE(b->isRunning());
  // Detaching also matters for lifetime: h is declared before log and outlives it, so the scene
  // must not still hold recorders then.
  a->removeFromParent();
  EXPECT_EQ(log.back(), "exit b");
  EXPECT_FALSE(a->isRunning());
}

// A layer that, like a modal dialog, puts a sibling under itself when attached and takes it
// away when detached.
struct DimmingLayer : Layer {
  NodePtr dim;
  Node* formerParent = nullptr;
  void setParent(Node* parent) override {
    // Read before the base call replaces it; on detaching, the argument is null and this is the
    // one way left to reach the sibling.
    Node* old = getParent();
    Layer::setParent(parent);
    if (parent) {
      dim = Node::create();
      // Changes the parent's child list while the parent is still attaching this layer, so
      // addChild and removal must tolerate a list that changes under them.
      parent->addChild(dim, 290, 8000);
    } else if (old && dim) {
      formerParent = old;
      old->removeChild(dim);
      dim = nullptr;
    }
  }
};

TEST(SceneGraph, ParentHookMayAddAndRemoveSiblings) {
  testkit::Harness h;
  Scene* scene = h.runEmptyScene();
  scene->addChild(Node::create(), 0, 1);
  auto modal = Adopt(new DimmingLayer());
  scene->addChild(modal, 300, 2021);
  // The sibling's z of 290 puts it right below the modal at 300, whichever of the two entered the
  // list first.
  EXPECT_EQ(Tags(*scene), (std::vector<int>{1, 8000, 2021}));
  EXPECT_TRUE(scene->getChildByTag(8000)->isRunning());
  modal->removeFromParent();
  EXPECT_EQ(Tags(*scene), (std::vector<int>{1}));
  EXPECT_EQ(modal->formerParent, scene);
}

TEST(SceneGraph, NodesAreFreedWithTheirLastHolder) {
  // Compared with a count taken beforehand, so nodes alive from elsewhere do not matter. The inner
  // block ends the harness and the local handle before the second count.
  const int before = Node::LiveCount();
  {
    testkit::Harness h;
    Scene* scene = h.runEmptyScene();
    auto n = Node::create();
    n->addChild(Sprite::create());
    scene->addChild(n);
    // The clock is not advanced, so the callback is still pending when the node is removed. A
    // pending timer must not keep its node alive.
    n->scheduleOnce([](float) {}, 1.f, "later");
    n->removeFromParent();
  }
  EXPECT_EQ(Node::LiveCount(), before);
}

}  // namespace
