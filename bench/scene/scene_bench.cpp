// One frame over a scene of 2 000 nodes with running actions, and a touch hit-tested through
// it: dispatched to the listeners of 200 buttons among the nodes, and a plain front-to-back
// hit test of every node.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/scene/Actions.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/SceneTestKit.h"

using namespace varnok::scene;

namespace {

constexpr int kLayers = 20;
constexpr int kPerLayer = 100;  // 20 x 100 = 2 000 nodes (plus layers and scene)

struct BigScene {
  testkit::Harness harness;
  Scene* scene = nullptr;
  std::vector<Node*> nodes;
  int presses = 0;

  explicit BigScene(bool withButtons) {
    scene = harness.runEmptyScene();
    for (int l = 0; l < kLayers; ++l) {
      auto layer = Layer::create();
      layer->setPosition(static_cast<float>(l % 4) * 10, static_cast<float>(l / 4) * 10);
      scene->addChild(layer, l);
      for (int i = 0; i < kPerLayer; ++i) {
        NodePtr n;
        // Every tenth node is a button, so 200 touch listeners are registered.
        if (withButtons && i % 10 == 0) {
          auto b = ControlButton::create(nullptr);
          b->setPreferredSize(Size(80, 40));
          b->addTargetWithActionForControlEvents(
              this, [this](Node*, ControlEvent) { ++presses; }, kControlEventTouchUpInside);
          n = b;
        } else {
          n = Node::create();
          n->setContentSize(Size(60, 60));
          n->setAnchorPoint(Vec2(0.5f, 0.5f));
        }
        n->setPosition(static_cast<float>((i * 53) % 1000) + 40, static_cast<float>((i * 97 + l * 31) % 1800) + 40);
        layer->addChild(n, i % 3);
        // Each node keeps two actions running for ever.
        n->runAction(RepeatForever::create(Sequence::create(
            {MoveBy::create(0.5f, Vec2(10, 0)), MoveBy::create(0.5f, Vec2(-10, 0))})));
        n->runAction(RepeatForever::create(Sequence::create(
            {ScaleTo::create(0.7f, 1.1f), ScaleTo::create(0.7f, 1.0f)})));
        nodes.push_back(n.get());
      }
    }
    harness.frames(1);
  }
};

void BM_FrameTick2000NodesWithActions(benchmark::State& state) {
  BigScene s(false);
  const int64_t step = std::llround(s.harness.director()->getAnimationInterval() * 1e6);
  for (auto _ : state) {
    s.harness.clock().Advance(step);
    s.harness.director()->tick();
  }
  state.counters["nodes"] = static_cast<double>(s.nodes.size());
  state.counters["actions"] =
      static_cast<double>(s.harness.director()->getActionManager()->totalActions());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.nodes.size()));
}
BENCHMARK(BM_FrameTick2000NodesWithActions)->Unit(benchmark::kMicrosecond);

void BM_TouchDispatchThrough2000Nodes(benchmark::State& state) {
  BigScene s(true);
  EventDispatcher* d = s.harness.director()->getEventDispatcher();
  // A point on one of the buttons of the front-most layer.
  Node* target = s.nodes.back();
  for (Node* n : s.nodes)
    if (dynamic_cast<ControlButton*>(n) && n->getParent() == s.nodes.back()->getParent()) target = n;
  const Vec2 p = testkit::WorldCentre(target);
  for (auto _ : state) {
    d->touchBegan(1, p);
    d->touchEnded(1, p);
  }
  state.counters["listeners"] = static_cast<double>(d->listenerCount());
  state.counters["presses"] = static_cast<double>(s.presses);
}
BENCHMARK(BM_TouchDispatchThrough2000Nodes)->Unit(benchmark::kMicrosecond);

// The front-most node under a point, walking the tree in reverse drawing order.
Node* HitTest(Node* node, const Vec2& world) {
  const auto& children = node->getChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!(*it)->isVisible()) continue;
    if (Node* hit = HitTest(RawPtr(*it), world)) return hit;
  }
  if (node->getContentSize().width <= 0) return nullptr;
  const Vec2 local = node->convertToNodeSpace(world);
  const Size s = node->getContentSize();
  return (local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height) ? node : nullptr;
}

void BM_HitTestWalk2000Nodes(benchmark::State& state) {
  BigScene s(false);
  const Vec2 miss(1079, 1);  // a point no node covers: every node is tested
  for (auto _ : state) benchmark::DoNotOptimize(HitTest(s.scene, miss));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.nodes.size()));
}
BENCHMARK(BM_HitTestWalk2000Nodes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
