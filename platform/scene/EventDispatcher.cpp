/*
 * Keeps one list of listeners and turns touches and keys into callbacks on them. For each
 * dispatch, ordered() builds a sorted snapshot of counted pointers for one listener type, so
 * callbacks may add or remove listeners while it is walked. The beginning of a touch records which
 * one-by-one listeners claimed it, and its later phases go to those claimers, then to the
 * all-at-once listeners unless a claimer swallows. Nodes are plain pointers here, so a node's
 * listeners have to be removed before the node is destroyed.
 */
#include "platform/scene/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "platform/scene/Node.h"

namespace varnok::scene {

// A new object starts with a count of one, which the returned pointer takes over without adding
// another.
Poco::AutoPtr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create() {
  return Poco::AutoPtr<EventListenerTouchOneByOne>(new EventListenerTouchOneByOne());
}
Poco::AutoPtr<EventListenerTouchAllAtOnce> EventListenerTouchAllAtOnce::create() {
  return Poco::AutoPtr<EventListenerTouchAllAtOnce>(new EventListenerTouchAllAtOnce());
}
Poco::AutoPtr<EventListenerKeyboard> EventListenerKeyboard::create() {
  return Poco::AutoPtr<EventListenerKeyboard>(new EventListenerKeyboard());
}

// Clears the registered mark on listeners that are still held elsewhere, so they can be registered
// again.
EventDispatcher::~EventDispatcher() { removeAllEventListeners(); }

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
  if (!listener || !node || listener->registered_) {
    VLOG("refused listener %p for node %p", static_cast<void*>(listener), static_cast<void*>(node));
    return;
  }
  listener->registered_ = true;
  listener->node_ = node;
  listener->fixedPriority_ = 0;
  // Takes the node's state at this moment; later changes arrive through the pause and resume
  // calls.
  listener->paused_ = !node->isRunning();
  // Grows with each registration, so ordered() can tell which of two equal listeners is newer.
  listener->serial_ = ++serial_;
  // The true adds a reference, so the caller keeps its own.
  listeners_.emplace_back(listener, true);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
  // Zero is refused because the sign decides whether a fixed listener runs before or after the
  // node listeners.
  if (!listener || listener->registered_ || priority == 0) {
    VLOG("refused listener %p with priority %d", static_cast<void*>(listener), priority);
    return;
  }
  listener->registered_ = true;
  // A null node is what marks the listener as fixed for ordered().
  listener->node_ = nullptr;
  listener->fixedPriority_ = priority;
  listener->paused_ = false;
  listener->serial_ = ++serial_;
  listeners_.emplace_back(listener, true);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
  if (!listener) return;
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const EventListenerPtr& l) { return l.get() == listener; });
  if (it == listeners_.end()) return;
  // Erasing may drop the last reference, and the listener is still written to below.
  EventListenerPtr keep = *it;
  listeners_.erase(it);
  keep->registered_ = false;
  keep->node_ = nullptr;
  // Claims are withdrawn too, so touches already under way no longer reach the removed listener.
  for (auto& [id, t] : touches_) {
    auto& c = t.claimedBy;
    c.erase(std::remove_if(c.begin(), c.end(),
                           [&](const EventListenerPtr& l) { return l.get() == listener; }),
            c.end());
  }
}

namespace {
void CollectSubtree(const Node* node, bool recursive, std::unordered_set<const Node*>& out) {
  out.insert(node);
  if (!recursive) return;
  for (const auto& c : node->getChildren()) CollectSubtree(c.get(), true, out);
}
}  // namespace

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
  if (!node) return;
  std::unordered_set<const Node*> nodes;
  CollectSubtree(node, recursive, nodes);
  // Collected first, because removeEventListener erases from listeners_ and would invalidate a
  // loop over it.
  std::vector<EventListener*> doomed;
  for (auto& l : listeners_)
    if (l->node_ && nodes.count(l->node_)) doomed.push_back(l.get());
  for (EventListener* l : doomed) removeEventListener(l);
}

void EventDispatcher::removeAllEventListeners() {
  for (auto& l : listeners_) {
    l->registered_ = false;
    l->node_ = nullptr;
  }
  listeners_.clear();
  // Active touches are forgotten without a cancel callback; dispatchTouch notices this by looking
  // up the id again.
  touches_.clear();
}

void EventDispatcher::setPausedForTarget(Node* node, bool recursive, bool paused) {
  if (!node) return;
  if (!recursive) {
    for (auto& l : listeners_)
      if (l->node_ == node) l->paused_ = paused;
    return;
  }
  // Gathering the subtree once leaves a single set lookup for each listener.
  std::unordered_set<const Node*> nodes;
  CollectSubtree(node, true, nodes);
  for (auto& l : listeners_)
    if (l->node_ && nodes.count(l->node_)) l->paused_ = paused;
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
  setPausedForTarget(node, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
  setPausedForTarget(node, recursive, false);
}

std::vector<EventListener*> EventDispatcher::listenersForTarget(const Node* node) const {
  std::vector<EventListener*> out;
  for (const auto& l : listeners_)
    if (l->node_ == node) out.push_back(RawPtr(l));
  return out;
}

namespace {
// Drawing order of the running scene: children below z 0, the node, then the others.
template <class Rank>
int RankTree(const Node* node, int next, std::unordered_map<const Node*, Rank>& out) {
  // Takes the first free rank and returns the next free one. It relies on children being sorted by
  // z order, as the first loop stops at the first child that isn't negative. With next = 0, a node
  // with childless children at z -1 and z 0 gives them ranks 0 and 2, takes 1 itself with
  // subtreeMax 2, and returns 3.
  const auto& children = node->getChildren();
  size_t i = 0;
  for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
    next = RankTree(RawPtr(children[i]), next, out);
  const int self = next++;
  for (; i < children.size(); ++i) next = RankTree(RawPtr(children[i]), next, out);
  out[node] = Rank{self, next - 1};
  return next;
}
}  // namespace

const std::unordered_map<const Node*, EventDispatcher::DrawRank>& EventDispatcher::ranks() const {
  const Director* d = Director::existing();
  const Node* scene = d ? d->getRunningScene() : nullptr;
  // The version catches changes within the tree and the pointer a switch of scene; while both
  // match, the tree isn't walked again.
  if (scene != ranksScene_ || Node::TreeVersion() != ranksVersion_) {
    ranks_.clear();
    if (scene) RankTree(scene, 0, ranks_);
    ranksScene_ = scene;
    ranksVersion_ = Node::TreeVersion();
  }
  return ranks_;
}

std::vector<EventListenerPtr> EventDispatcher::ordered(EventListener::Type type) const {
  struct Item {
    EventListenerPtr listener;
    int group;   // 0 negative fixed, 1 scene graph, 2 positive fixed
    double key;  // ascending within the group
    unsigned serial;
  };
  std::vector<Item> items;
  // Ranks are fetched only when a listener of this type has a node, so fixed listeners alone cost
  // no tree walk.
  bool needRanks = false;
  for (const auto& l : listeners_) {
    if (l->type_ != type) continue;
    if (l->node_) needRanks = true;
  }
  static const std::unordered_map<const Node*, DrawRank> kNone;
  const auto& ranks = needRanks ? this->ranks() : kNone;
  for (const auto& l : listeners_) {
    if (l->type_ != type) continue;
    if (l->node_) {
      auto it = ranks.find(l->node_);
      if (it == ranks.end()) continue;  // not in the running scene
      double rank = it->second.self;
      // Half a step above the last descendant puts the listener ahead of its whole subtree but
      // behind whatever is drawn next. With self 1 and subtreeMax 4 it gets 4.5, between ranks 4
      // and 5.
      if (type == EventListener::Type::TouchOneByOne &&
          static_cast<EventListenerTouchOneByOne*>(RawPtr(l))->isBeforeDescendants())
        rank = it->second.subtreeMax + 0.5;
      // Negated because the sort ascends: ranks 3 and 7 become -3 and -7, so the front-most node
      // comes first.
      items.push_back({l, 1, -rank, l->serial_});
    } else {
      items.push_back({l, l->fixedPriority_ < 0 ? 0 : 2, static_cast<double>(l->fixedPriority_),
                       l->serial_});
    }
  }
  // Groups are compared first, so keys of fixed and node listeners never meet. Equal fixed
  // priorities also fall through to the serial.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.key != b.key) return a.key < b.key;
    // Among listeners of one node the one added last goes first.
    return a.serial > b.serial;
  });
  std::vector<EventListenerPtr> out;
  out.reserve(items.size());
  for (auto& i : items) out.push_back(i.listener);
  return out;
}

namespace {
// Tested just before delivery, not when the snapshot is made, since an earlier callback may have
// disabled, paused or removed the listener.
bool Live(const EventListener& l) { return l.isRegistered() && l.isEnabled() && !l.isPaused(); }
}  // namespace

void EventDispatcher::dispatchTouch(Phase phase, int id, const Vec2& world) {
  if (!enabled_) return;
  if (phase == Phase::Began) {
    // An id can still be active here, for instance if its end came while dispatch was disabled.
    // Its claimers get a cancel at the last known position before the new touch starts.
    if (touches_.count(id)) dispatchTouch(Phase::Cancelled, id, touches_[id].touch->getLocation());
    ActiveTouch& active = touches_[id];
    active.touch = std::make_shared<Touch>(id, world);
    Touch* touch = active.touch.get();
    bool swallowed = false;
    for (auto& l : ordered(EventListener::Type::TouchOneByOne)) {
      if (!Live(*l)) continue;
      auto* one = static_cast<EventListenerTouchOneByOne*>(l.get());
      if (!one->onTouchBegan) continue;
      Event event;
      event.setCurrentTarget(l->getAssociatedNode());
      const bool claimed = one->onTouchBegan(touch, &event);
      // Also keeps touches_[id] below from creating an empty entry.
      if (!touches_.count(id)) return;  // a callback cancelled everything
      // A listener that removed itself in its callback can't claim, since removeEventListener has
      // already done its clean-up.
      if (claimed && l->isRegistered()) {
        touches_[id].claimedBy.push_back(l);
        // A claim without swallowing lets the loop go on, so several listeners can hold the same
        // touch.
        if (one->isSwallowTouches()) {
          swallowed = true;
          break;
        }
      }
      // Ends this pass alone; whether the all-at-once listeners hear the touch depends on
      // swallowed.
      if (event.isStopped()) break;
    }
    if (!swallowed) {
      // Holds just the touch that changed, even when other fingers are down.
      std::vector<Touch*> ts{touch};
      for (auto& l : ordered(EventListener::Type::TouchAllAtOnce)) {
        if (!Live(*l)) continue;
        auto* all = static_cast<EventListenerTouchAllAtOnce*>(l.get());
        Event event;
        event.setCurrentTarget(l->getAssociatedNode());
        if (all->onTouchesBegan) all->onTouchesBegan(ts, &event);
        if (event.isStopped() || !touches_.count(id)) break;
      }
    }
    return;
  }

  auto it = touches_.find(id);
  if (it == touches_.end()) return;  // a move or end without a beginning is dropped
  // Keep the touch alive even if a callback starts a new touch with the same id.
  std::shared_ptr<Touch> touch = it->second.touch;
  // A copy, because the entry may be erased below and removeEventListener edits the stored list
  // during callbacks.
  std::vector<EventListenerPtr> claimed = it->second.claimedBy;
  // Erased before the callbacks, so one of them may begin a new touch with the same id.
  if (phase == Phase::Ended || phase == Phase::Cancelled) touches_.erase(it);
  touch->moveTo(world);
  for (auto& l : claimed) {
    // Pausing isn't tested here: a paused claimer misses moves but still hears the end or cancel,
    // so it can leave its pressed state.
    if (!l->isRegistered() || !l->isEnabled()) continue;
    auto* one = static_cast<EventListenerTouchOneByOne*>(l.get());
    Event event;
    event.setCurrentTarget(l->getAssociatedNode());
    switch (phase) {
      case Phase::Moved:
        if (one->onTouchMoved && !l->isPaused()) one->onTouchMoved(touch.get(), &event);
        break;
      case Phase::Ended:
        if (one->onTouchEnded) one->onTouchEnded(touch.get(), &event);
        break;
      case Phase::Cancelled:
        if (one->onTouchCancelled) one->onTouchCancelled(touch.get(), &event);
        break;
      case Phase::Began:
        break;
    }
  }
  // Uses the copied claims, so a swallowing claimer removed by the callbacks just above still
  // hides this phase.
  bool swallowed = false;
  for (auto& l : claimed)
    if (static_cast<EventListenerTouchOneByOne*>(l.get())->isSwallowTouches()) swallowed = true;
  if (!swallowed) {
    std::vector<Touch*> ts{touch.get()};
    // These listeners hold no claims, so one added in mid-touch can receive a move or end without
    // its beginning.
    for (auto& l : ordered(EventListener::Type::TouchAllAtOnce)) {
      if (!Live(*l)) continue;
      auto* all = static_cast<EventListenerTouchAllAtOnce*>(l.get());
      Event event;
      event.setCurrentTarget(l->getAssociatedNode());
      if (phase == Phase::Moved && all->onTouchesMoved) all->onTouchesMoved(ts, &event);
      if (phase == Phase::Ended && all->onTouchesEnded) all->onTouchesEnded(ts, &event);
      if (phase == Phase::Cancelled && all->onTouchesCancelled) all->onTouchesCancelled(ts, &event);
      if (event.isStopped()) break;
    }
  }
}

void EventDispatcher::touchBegan(int id, const Vec2& world) { dispatchTouch(Phase::Began, id, world); }
void EventDispatcher::touchMoved(int id, const Vec2& world) { dispatchTouch(Phase::Moved, id, world); }
void EventDispatcher::touchEnded(int id, const Vec2& world) { dispatchTouch(Phase::Ended, id, world); }
void EventDispatcher::touchCancelled(int id, const Vec2& world) {
  dispatchTouch(Phase::Cancelled, id, world);
}

void EventDispatcher::dispatchKey(bool pressed, KeyCode key) {
  if (!enabled_) return;
  // Keys have no claims or swallowing; each live listener is told in turn until one stops the
  // event.
  for (auto& l : ordered(EventListener::Type::Keyboard)) {
    if (!Live(*l)) continue;
    auto* k = static_cast<EventListenerKeyboard*>(l.get());
    Event event;
    event.setCurrentTarget(l->getAssociatedNode());
    if (pressed && k->onKeyPressed) k->onKeyPressed(key, &event);
    if (!pressed && k->onKeyReleased) k->onKeyReleased(key, &event);
    if (event.isStopped()) break;
  }
}

void EventDispatcher::keyPressed(KeyCode key) { dispatchKey(true, key); }
void EventDispatcher::keyReleased(KeyCode key) { dispatchKey(false, key); }

}  // namespace varnok::scene
