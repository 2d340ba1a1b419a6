#include "ui/FreezingOverlay.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/scene/Node.h"
#include "ui/NodeHelpers.h"

using namespace varnok::scene;

namespace {
uint64_t g_nextOrder = 0;
}  // namespace

void FreezingOverlay::FreezeBeneath(Node* parent) {
  order_ = ++g_nextOrder;
  setParantTouchEnable(false, parent);
}

void FreezingOverlay::ReleaseBeneath(Node* former, const Node* self) {
  order_ = 0;
  setParantTouchEnable(true, former);

  // The overlays still attached inside the former parent (the leaving one and what it holds
  // are skipped: they go with it), replayed in the order they came.
  std::vector<std::pair<uint64_t, Node*>> still;
  std::function<void(Node*)> collect = [&](Node* node) {
    for (const NodePtr& child : node->getChildren()) {
      Node* c = RawPtr(child);
      if (c == self) continue;
      if (auto* overlay = dynamic_cast<FreezingOverlay*>(c); overlay && overlay->order_ != 0)
        still.emplace_back(overlay->order_, c);
      collect(c);
    }
  };
  collect(former);
  std::sort(still.begin(), still.end());
  for (const auto& [order, node] : still) {
    setParantTouchEnable(false, node->getParent());
    setParantTouchEnable(true, node);
  }
}
