/*
 * Filters touches before the base button handles them. One flag, cleared when a touch begins,
 * records that the finger has travelled too far; from then on the inside test fails, and lifting
 * the finger bypasses the base handler.
 */
#include "ui/ScrollableButton.h"

using namespace varnok::scene;

Poco::AutoPtr<ScrollableButton> ScrollableButton::create(Scale9Sprite* background,
                                                         ScrollView* scrollView) {
  auto b = Adopt(new ScrollableButton());
  b->m_ScrollView = scrollView;
  if (background) b->setBackgroundSpriteForState(background, ControlState::Normal);
  return b;
}

bool ScrollableButton::isTouchInside(const Touch* touch) const {
  if (m_Dragged) return false;
  return ControlButton::isTouchInside(touch);
}

bool ScrollableButton::onTouchBegan(Touch* touch, Event* event) {
  m_Dragged = false;
  // Without a scroll view, or with one that has no parent, the visible-area test is skipped. The
  // touch is converted to the parent's space because the bounding box is expressed there.
  if (m_ScrollView && m_ScrollView->getParent()) {
    const Vec2 p = m_ScrollView->getParent()->convertToNodeSpace(touch->getLocation());
    if (!m_ScrollView->getBoundingBox().containsPoint(p)) return false;
  }
  return ControlButton::onTouchBegan(touch, event);
}

void ScrollableButton::onTouchMoved(Touch* touch, Event* event) {
  // The flag latches: moving exactly 25 points is still a tap, 26 is a drag, and coming back does
  // not undo it. It is set before the base call so that the inside test already fails there.
  if (!m_Dragged && touch->getLocation().distance(touch->getStartLocation()) > kDragDistance)
    m_Dragged = true;
  ControlButton::onTouchMoved(touch, event);
}

void ScrollableButton::onTouchEnded(Touch* touch, Event* event) {
  // The base handler is skipped here, so the pressed state has to be reset by hand.
  if (m_Dragged) {
    m_Dragged = false;
    touchInside_ = false;
    setHighlighted(false);
    return;
  }
  ControlButton::onTouchEnded(touch, event);
}

void ScrollableButton::onTouchCancelled(Touch* touch, Event* event) {
  ControlButton::onTouchCancelled(touch, event);
  m_Dragged = false;
}
