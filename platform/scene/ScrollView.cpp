/*
 * Scrolls by moving a container node inside a clipped view: the content offset is the container's
 * position. setContentOffset() limits an offset, applies it at once or as a glide, and tells the
 * delegate. The touch methods follow one touch at a time: touchBegan() claims its id, touchMoved()
 * adds its motion to the offset, and touchEnded() brings an overshoot back into range. While a
 * bounceable view is dragged the limits are off, so dragging_ must be cleared before that return
 * is requested.
 */
#include "platform/scene/ScrollView.h"

#include <algorithm>

#include "platform/scene/Actions.h"
#include "platform/scene/Director.h"

namespace varnok::scene {

namespace {
// Marks the glide action so that it can be stopped without touching other actions on the
// container.
constexpr int kRelocateTag = 0x5C011;
// Moves shorter than this do not start a drag (a tap stays a tap).
constexpr float kDragThreshold = 7.f;
}  // namespace

Poco::AutoPtr<ScrollView> ScrollView::create(const Size& viewSize, Node* container) {
  auto v = Adopt(new ScrollView());
  v->setViewSize(viewSize);
  if (container) v->setContainer(container);
  return v;
}

ScrollView::ScrollView() {
  // There is a container from the start, and setContainer() refuses null, so the other methods use
  // it without a check.
  container_ = Layer::create();
  container_->setContentSize(Size());
  addChild(container_.get());
}

void ScrollView::setViewSize(const Size& size) { Layer::setContentSize(size); }
void ScrollView::setContentSize(const Size& size) { Layer::setContentSize(size); }

void ScrollView::setContainer(Node* container) {
  if (!container || container == container_.get()) return;
  if (container_) removeChild(container_.get(), true);
  // The `true` takes a reference of the view's own, beside the one the caller holds.
  container_ = NodePtr(container, true);
  // The range computed in minContainerOffset() relies on the container's lower-left corner lying
  // at its position, hence the zero anchor.
  container->setAnchorPoint(Vec2(0, 0));
  container->setPosition(Vec2(0, 0));
  addChild(container);
}

void ScrollView::setContainerSize(const Size& size) {
  container_->setContentSize(size);
  // Setting the same offset again pulls it into the new range; it also notifies the delegate.
  setContentOffset(getContentOffset());
}

Size ScrollView::getContainerSize() const { return container_->getContentSize(); }

Vec2 ScrollView::getContentOffset() const { return container_->getPosition(); }

Vec2 ScrollView::minContainerOffset() const {
  const Size c = getContainerSize();
  const Size v = getViewSize();
  // A view 400 high over a container 1000 high gives -600; with the container scaled to 0.5 it
  // gives -100. A container smaller than the view gives 0, which leaves no room to scroll. The
  // result never exceeds the maximum of 0, as std::clamp requires.
  return Vec2(std::min(0.f, v.width - c.width * container_->getScaleX()),
              std::min(0.f, v.height - c.height * container_->getScaleY()));
}

Vec2 ScrollView::maxContainerOffset() const { return Vec2(0, 0); }

Vec2 ScrollView::clamp(const Vec2& o) const {
  const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
  return Vec2(std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y));
}

void ScrollView::notify() {
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
  const Vec2 target = bounceable_ && dragging_ ? offset : clamp(offset);
  // A glide still running would otherwise carry the container on to its old target.
  container_->stopActionByTag(kRelocateTag);
  if (animated) {
    // An animated move notifies the delegate once, on arrival, and not for the positions in
    // between.
    auto glide = Sequence::create({MoveTo::create(0.15f, target),
                                   CallFunc::create([this] { notify(); })});
    glide->setTag(kRelocateTag);
    container_->runAction(glide);
    return;
  }
  container_->setPosition(target);
  notify();
}

bool ScrollView::isWorldPointVisible(const Vec2& world) const {
  const Node* parent = getParent();
  // The bounding box is in the parent's space, so the point has to be converted there and not into
  // this view's own space.
  const Vec2 p = parent ? parent->convertToNodeSpace(world) : world;
  return getBoundingBox().containsPoint(p);
}

void ScrollView::setTouchEnabled(bool on) {
  touchEnabled_ = on;
  // The touch id is kept, so the end of that touch still reaches touchEnded() and an overshoot is
  // brought back.
  if (!on) dragging_ = false;
}

void ScrollView::onEnter() {
  if (!listener_) {
    listener_ = EventListenerTouchOneByOne::create();
    // It must see drags that begin on its buttons, and let them see the touch too.
    listener_->setSwallowTouches(false);
    listener_->setBeforeDescendants(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    listener_->onTouchCancelled = [this](Touch* t, Event*) { touchEnded(t); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener_.get(), this);
  }
  Layer::onEnter();
}

void ScrollView::onExit() {
  if (listener_) {
    if (Director* d = Director::existing()) d->getEventDispatcher()->removeEventListener(listener_.get());
    listener_ = nullptr;
  }
  dragging_ = false;
  // A leftover id would make touchBegan() refuse new touches after the view enters again.
  touchId_ = -1;
  Layer::onExit();
}

bool ScrollView::touchBegan(Touch* touch) {
  // An id of 0 or more means a touch is already being followed, so a second finger is turned away.
  if (!touchEnabled_ || !isVisibleInTree() || touchId_ >= 0) return false;
  if (!isWorldPointVisible(touch->getLocation())) return false;
  touchId_ = touch->getId();
  touchMovedFlag_ = false;
  dragging_ = true;
  // Touching a gliding view stops it where it is.
  container_->stopActionByTag(kRelocateTag);
  return true;
}

void ScrollView::touchMoved(Touch* touch) {
  if (touch->getId() != touchId_ || !dragging_) return;
  if (!touchMovedFlag_) {
    // Measured from the start until it is passed once; then the flag stays set, even if the finger
    // returns. The skipped distance is not made up: for touches at 0, 5 and 8 the content moves by
    // 3.
    if (touch->getLocation().distance(touch->getStartLocation()) < kDragThreshold) return;
    touchMovedFlag_ = true;
  }
  // The move in this view's space (the view may be scaled).
  const Vec2 now = convertToNodeSpace(touch->getLocation());
  const Vec2 before = convertToNodeSpace(touch->getPreviousLocation());
  Vec2 delta = now - before;
  if (direction_ == ScrollDirection::Horizontal) delta.y = 0;
  if (direction_ == ScrollDirection::Vertical) delta.x = 0;
  if (direction_ == ScrollDirection::None) return;
  setContentOffset(getContentOffset() + delta, false);
}

void ScrollView::touchEnded(Touch* touch) {
  if (touch->getId() != touchId_) return;
  touchId_ = -1;
  dragging_ = false;
  const Vec2 offset = getContentOffset();
  const Vec2 inside = clamp(offset);
  // An offset within range starts no glide, so a plain tap leaves the content still. An offset
  // dragged to 40 glides back to 0.
  if (!(inside == offset)) setContentOffset(inside, true);
}

}  // namespace varnok::scene
