/*
 * Implements the scene tree: ownership of children, draw order, transforms, and the link to the
 * director's scheduler, action manager and event dispatcher. A parent holds a counted reference to
 * each child, while the child keeps a plain pointer back. Adding a child to a running node enters
 * it at once; otherwise it waits until the parent's onEnter passes down. Removal runs the exit
 * hook, the optional cleanup and the detaching, in that order. Setters only mark the local
 * transform dirty, and it is rebuilt when next asked for.
 */
#include "platform/scene/Node.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/Action.h"
#include "platform/scene/Director.h"
#include "platform/scene/Touch.h"

namespace varnok::scene {

namespace {
std::atomic<int> g_liveNodes{0};
// Shared by all parents and increased on each insertion, so a larger number means a later arrival.
unsigned g_arrival = 0;
// Goes up whenever a child list changes through insertion or detaching, so a caller can compare
// two readings to notice a change.
uint64_t g_treeVersion = 0;
}  // namespace

uint64_t Node::TreeVersion() { return g_treeVersion; }

Poco::AutoPtr<Node> Node::create() { return Adopt(new Node()); }

Node::Node() { ++g_liveNodes; }

Node::~Node() {
  --g_liveNodes;
  // Children can outlive this node when someone else holds a reference, so their back pointers
  // must not be left dangling.
  for (auto& c : children_) c->parent_ = nullptr;
  if (Director* d = Director::existing()) {
    d->getActionManager()->removeAllActionsFromTarget(this);
    d->getScheduler()->unscheduleAllForTarget(this);
    d->getEventDispatcher()->removeEventListenersForTarget(this, false);
  }
}

int Node::LiveCount() { return g_liveNodes.load(); }

void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

// A child that already has a parent is refused, not moved; remove it from the old parent first.
// The child is in the list and has its parent set before onEnter runs, so the hook can already use
// both.
void Node::addChild(Node* child, int localZOrder) {
  if (!child || child == this || child->parent_) {
    VLOG("refused child %p (%s)", static_cast<void*>(child),
         !child ? "null" : child == this ? "self" : "already has a parent");
    return;
  }
  insertChild(child, localZOrder);
  child->setParent(this);
  if (running_ && child->parent_ == this) child->onEnter();
}

void Node::addChild(Node* child, int localZOrder, int tag) {
  if (child) child->tag_ = tag;
  addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
  if (child) child->name_ = name;
  addChild(child, localZOrder);
}

// Keeps children_ sorted by z-order, which the binary search depends on. With z-orders 0, 0, 5, a
// new child of z 0 goes to index 2, before the 5.
void Node::insertChild(Node* child, int z) {
  child->zOrder_ = z;
  child->arrival_ = ++g_arrival;
  ++g_treeVersion;
  // After every child of a lower or equal z-order: equal z-orders keep arrival order.
  auto it = std::upper_bound(children_.begin(), children_.end(), z,
                             [](int zz, const NodePtr& c) { return zz < c->zOrder_; });
  // The true makes the pointer take a reference of its own, leaving the caller's reference
  // untouched.
  children_.insert(it, NodePtr(child, true));
}

void Node::setParent(Node* parent) {
  parent_ = parent;
  transformDirty_ = true;
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child) return;
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) {
      detachChildAt(i, cleanup);
      return;
    }
  }
}

void Node::detachChildAt(size_t index, bool cleanupChild) {
  // This reference keeps the child alive through its hooks and the erase, even if the list held
  // the last other one.
  NodePtr keep = children_[index];
  if (keep->running_) keep->onExit();
  if (cleanupChild) keep->cleanup();
  // The hook may add or remove siblings (a modal layer removes its dim layer), so find the
  // child again afterwards instead of trusting the index.
  keep->setParent(nullptr);
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const NodePtr& c) { return c.get() == keep.get(); });
  if (it != children_.end()) children_.erase(it);
  ++g_treeVersion;
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
  if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

// The list is tested afresh each round because an exit hook may add or remove siblings.
void Node::removeAllChildrenWithCleanup(bool cleanupChildren) {
  while (!children_.empty()) detachChildAt(children_.size() - 1, cleanupChildren);
}

// The parent may have held the last reference, so this node may no longer exist when the call
// returns.
void Node::removeFromParentAndCleanup(bool cleanupSelf) {
  if (parent_) parent_->removeChild(this, cleanupSelf);
}

// Looks at direct children only; among equal tags the one earliest in draw order wins.
Node* Node::getChildByTag(int tag) const {
  for (const auto& c : children_)
    if (c->tag_ == tag) return RawPtr(c);
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return RawPtr(c);
  return nullptr;
}

// The child gets a new arrival number and moves behind siblings of equal z, even when z is
// unchanged. It is not exited or entered again.
void Node::reorderChild(Node* child, int localZOrder) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const NodePtr& c) { return c.get() == child; });
  if (it == children_.end()) return;
  // Without this reference the erase could destroy the child before it is inserted again.
  NodePtr keep = *it;
  children_.erase(it);
  insertChild(keep.get(), localZOrder);
}

// An attached node goes through its parent, since writing zOrder_ directly would break the sorted
// order of the list.
void Node::setLocalZOrder(int z) {
  if (parent_) parent_->reorderChild(this, z);
  else zOrder_ = z;
}

// A node counts as its own descendant, since the walk starts at this.
bool Node::isDescendantOf(const Node* ancestor) const {
  for (const Node* n = this; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

void Node::setPosition(const Vec2& p) { position_ = p; transformDirty_ = true; }
void Node::setAnchorPoint(const Vec2& a) { anchor_ = a; transformDirty_ = true; }
void Node::setContentSize(const Size& s) { contentSize_ = s; transformDirty_ = true; }
void Node::setScale(float s) { scaleX_ = scaleY_ = s; transformDirty_ = true; }
void Node::setScaleX(float s) { scaleX_ = s; transformDirty_ = true; }
void Node::setScaleY(float s) { scaleY_ = s; transformDirty_ = true; }
void Node::setRotation(float d) { rotation_ = d; transformDirty_ = true; }

bool Node::isVisibleInTree() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

// Multiplies the opacities upwards and stops at the first ancestor that does not cascade, so
// nothing above it counts either. Each step rounds down: 128 under a cascading parent of 128 gives
// 16384 / 255 = 64.
uint8_t Node::getDisplayedOpacity() const {
  unsigned value = opacity_;
  for (const Node* p = parent_; p; p = p->parent_) {
    if (!p->cascadeOpacity_) break;
    value = value * p->opacity_ / 255;
  }
  return static_cast<uint8_t>(value);
}

// Works like getDisplayedOpacity, per channel, but follows the separate colour cascade flag.
Color3B Node::getDisplayedColor() const {
  unsigned r = color_.r, g = color_.g, b = color_.b;
  for (const Node* p = parent_; p; p = p->parent_) {
    if (!p->cascadeColor_) break;
    r = r * p->color_.r / 255;
    g = g * p->color_.g / 255;
    b = b * p->color_.b / 255;
  }
  return Color3B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

const Affine& Node::getNodeToParentTransform() const {
  if (transformDirty_) {
    // translate(position) * rotate(clockwise) * scale * translate(-anchor)
    const float rad = -rotation_ * 3.14159265358979f / 180.f;
    // With rotation_ at 90, cs is 0 and sn is -1, so local +x maps to (0, -1): a clockwise turn
    // where y points up.
    const float cs = std::cos(rad), sn = std::sin(rad);
    const Vec2 ap = getAnchorPointInPoints();
    Affine t;
    t.a = cs * scaleX_;
    t.b = sn * scaleX_;
    t.c = -sn * scaleY_;
    t.d = cs * scaleY_;
    // Chosen so that the anchor lands exactly on position_. With no rotation, scale 2, anchor (50,
    // 25) and position (200, 100), tx is 100 and ty is 50, and the anchor maps back to (200, 100).
    t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
    t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
    transform_ = t;
    transformDirty_ = false;
  }
  return transform_;
}

Affine Node::getNodeToWorldTransform() const {
  Affine t = getNodeToParentTransform();
  // Each ancestor goes on the left, so a point passes through this node's own transform first and
  // the root's last.
  for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
  return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& world) const {
  return getWorldToNodeTransform().apply(world);
}

Vec2 Node::convertToWorldSpace(const Vec2& local) const {
  return getNodeToWorldTransform().apply(local);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& world) const {
  return convertToNodeSpace(world) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& local) const {
  return convertToWorldSpace(local + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
  return touch ? convertToNodeSpace(touch->getLocation()) : Vec2();
}

// The box is in the parent's space, not the world's.
Rect Node::getBoundingBox() const {
  return getNodeToParentTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

void Node::onEnter() {
  running_ = true;
  resume();
  // Children may be added or removed by an onEnter; walk a copy.
  std::vector<NodePtr> copy = children_;
  // A child that an earlier hook removed or already entered is skipped, so none is entered twice.
  for (auto& c : copy)
    if (c->parent_ == this && !c->running_) c->onEnter();
}

// Only pauses timers, actions and listeners; they stay registered and resume if the node enters
// again. Dropping actions and timers is left to cleanup().
void Node::onExit() {
  pause();
  // Cleared before the children exit, so a child added here by one of their hooks is not entered.
  running_ = false;
  std::vector<NodePtr> copy = children_;
  for (auto& c : copy)
    if (c->running_) c->onExit();
}

// Covers the whole subtree, but leaves event listeners registered; the destructor removes those.
void Node::cleanup() {
  stopAllActions();
  unscheduleAllCallbacks();
  std::vector<NodePtr> copy = children_;
  for (auto& c : copy) c->cleanup();
}

void Node::pause() {
  Director* d = Director::existing();
  if (!d) return;
  d->getScheduler()->pauseTarget(this);
  d->getActionManager()->pauseTarget(this);
  d->getEventDispatcher()->pauseEventListenersForTarget(this, false);
}

void Node::resume() {
  Director* d = Director::existing();
  if (!d) return;
  d->getScheduler()->resumeTarget(this);
  d->getActionManager()->resumeTarget(this);
  d->getEventDispatcher()->resumeEventListenersForTarget(this, false);
}

// While the node is not running, !running_ is true and the action waits for the resume() in
// onEnter.
Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  Director::getInstance()->getActionManager()->addAction(action, this, !running_);
  return action;
}

void Node::stopAllActions() {
  if (Director* d = Director::existing()) d->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
  Director::getInstance()->getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
  Director::getInstance()->getActionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
  return Director::getInstance()->getActionManager()->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
  return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

// The lambda holds a bare this, which is valid because the destructor unschedules everything
// registered for the node.
void Node::scheduleUpdate() {
  Director::getInstance()->getScheduler()->scheduleUpdate([this](float dt) { update(dt); }, this,
                                                          0, !running_);
}

void Node::unscheduleUpdate() { Director::getInstance()->getScheduler()->unscheduleUpdate(this); }

void Node::update(float) {}

void Node::schedule(std::function<void(float)> fn, float interval, const std::string& key) {
  Director::getInstance()->getScheduler()->schedule(std::move(fn), this, interval,
                                                    Scheduler::kRepeatForever, 0.f, !running_, key);
}

void Node::schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay,
                    const std::string& key) {
  Director::getInstance()->getScheduler()->schedule(std::move(fn), this, interval, repeat, delay,
                                                    !running_, key);
}

// A repeat count of 0 means no run after the first, so only the delay matters.
void Node::scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
  Director::getInstance()->getScheduler()->schedule(std::move(fn), this, 0.f, 0, delay, !running_,
                                                    key);
}

void Node::unschedule(const std::string& key) {
  Director::getInstance()->getScheduler()->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
  if (Director* d = Director::existing()) d->getScheduler()->unscheduleAllForTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
  return Director::getInstance()->getScheduler()->isScheduled(key, this);
}

}  // namespace varnok::scene
