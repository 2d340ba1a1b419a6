/*
 * Turns touches and state changes of a scene node into events for registered handlers. While the
 * node is entered, a touch listener feeds the four touch methods, which test the position, update
 * touchInside_ and the highlight, and then send one event. Handlers run synchronously inside that
 * send, so state has to be settled before it.
 */
#include "platform/scene/Control.h"

#include <algorithm>

#include "platform/scene/Director.h"

namespace varnok::scene {

Control::Control() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Size());
}

void Control::addTargetWithActionForControlEvents(const void* target, Handler handler,
                                                  unsigned events) {
  // An empty std::function would throw when called, and a zero mask would match no event.
  if (!handler || events == 0) return;
  handlers_.push_back({target, std::move(handler), events});
}

void Control::removeTargetWithActionForControlEvents(const void* target, unsigned events) {
  // Only the given bits are cleared: a handler registered for TouchDown and TouchUpInside (1 | 32
  // = 33) keeps 32 when 1 is removed. Passing null affects every handler registered with a null
  // target.
  for (auto& r : handlers_)
    if (r.target == target) r.events &= ~events;
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                 [](const Registration& r) { return r.events == 0; }),
                  handlers_.end());
}

void Control::sendActionsForControlEvents(unsigned events) {
  // A handler may remove this control or change the handlers: keep both alive and stable.
  NodePtr hold(this, true);
  // A handler removed during the send still gets its remaining events, and one added waits for the
  // next send.
  std::vector<Registration> copy = handlers_;
  // Events go out in ascending bit order, with registration order inside each. A flag added above
  // ValueChanged needs this bound raised.
  for (unsigned bit = 1; bit <= kControlEventValueChanged; bit <<= 1) {
    if (!(events & bit)) continue;
    for (auto& r : copy)
      if (r.events & bit) r.handler(this, static_cast<ControlEvent>(bit));
  }
}

void Control::setEnabled(bool on) {
  enabled_ = on;
  needsLayout();
}

void Control::setSelected(bool on) {
  selected_ = on;
  needsLayout();
}

void Control::setHighlighted(bool on) {
  highlighted_ = on;
  needsLayout();
}

ControlState Control::getState() const {
  if (!enabled_) return ControlState::Disabled;
  if (highlighted_) return ControlState::Highlighted;
  if (selected_) return ControlState::Selected;
  return ControlState::Normal;
}

namespace {

Rect WorldBox(const Node& n) {
  const Size cs = n.getContentSize();
  return n.getNodeToWorldTransform().apply(Rect(0, 0, cs.width, cs.height));
}

bool Shown(const Control& c) { return c.isRunning() && c.isVisible() && c.hasVisibleParents(); }

// Whether a visible control other than `self` has the world point inside its own box: the
// margin around a small control never takes a touch meant for a neighbour's picture.
bool OnAnotherControl(const Node& node, const Control& self, const Vec2& world) {
  // Controls nested inside self count as others too, since the walk also enters self's children.
  const auto* c = dynamic_cast<const Control*>(&node);
  if (c && c != &self && Shown(*c) && WorldBox(*c).containsPoint(world)) return true;
  for (const auto& child : node.getChildren())
    if (OnAnotherControl(*child, self, world)) return true;
  return false;
}

}  // namespace

bool Control::isTouchInside(const Touch* touch) const {
  if (!touch) return false;
  const Node* parent = getParent();
  // The bounding box is in the parent's space, while the touch area below is in world space.
  const Vec2 p = parent ? parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
  // A direct hit wins even where another control overlaps; only the margin yields to others.
  if (getBoundingBox().containsPoint(p)) return true;
  if (minimumTouch_.width <= 0 && minimumTouch_.height <= 0) return false;
  if (!getTouchArea().containsPoint(touch->getLocation())) return false;
  const Node* root = this;
  while (root->getParent()) root = root->getParent();
  return !OnAnotherControl(*root, *this, touch->getLocation());
}

Rect Control::getTouchArea() const {
  const Rect box = WorldBox(*this);
  // Each axis grows separately: a 20 x 60 box with a 44 x 44 minimum gives 44 x 60, reaching 12
  // further left and right.
  const float w = std::max(box.size.width, minimumTouch_.width);
  const float h = std::max(box.size.height, minimumTouch_.height);
  return Rect(box.getMidX() - w / 2, box.getMidY() - h / 2, w, h);
}

bool Control::hasVisibleParents() const {
  for (const Node* p = getParent(); p; p = p->getParent())
    if (!p->isVisible()) return false;
  return true;
}

void Control::onEnter() {
  // The check prevents a second registration, and the callbacks hold a plain this, which onExit()
  // unregisters.
  if (!listener_) {
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener_.get(), this);
  }
  Layer::onEnter();
}

void Control::onExit() {
  if (listener_) {
    // Without a director there is no dispatcher to leave, so only the reference is dropped.
    if (Director* d = Director::existing()) d->getEventDispatcher()->removeEventListener(listener_.get());
    listener_ = nullptr;
  }
  Layer::onExit();
}

bool Control::onTouchBegan(Touch* touch, Event*) {
  if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
  touchInside_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(kControlEventTouchDown);
  return true;
}

void Control::onTouchMoved(Touch* touch, Event*) {
  const bool inside = isTouchInside(touch);
  // Crossing the edge sends Enter or Exit in place of the Inside or Outside event for that move.
  if (inside && !touchInside_) {
    touchInside_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(kControlEventTouchDragEnter);
  } else if (!inside && touchInside_) {
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(kControlEventTouchDragExit);
  } else {
    sendActionsForControlEvents(inside ? kControlEventTouchDragInside : kControlEventTouchDragOutside);
  }
}

void Control::onTouchEnded(Touch* touch, Event*) {
  touchInside_ = false;
  setHighlighted(false);
  // The release point is tested afresh, so the result doesn't depend on the last move.
  sendActionsForControlEvents(isTouchInside(touch) ? kControlEventTouchUpInside
                                                   : kControlEventTouchUpOutside);
}

void Control::onTouchCancelled(Touch*, Event*) {
  touchInside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(kControlEventTouchCancel);
}

}  // namespace varnok::scene
