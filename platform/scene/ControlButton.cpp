/*
 * Builds a button from a background per state and a title, and grows it while pressed. Changes to
 * backgrounds, titles, size or state run needsLayout, which works out the size, shows the
 * background for the current state and writes its title. Lookups fall back to the Normal entry, so
 * a state without its own looks like Normal.
 */
#include "platform/scene/ControlButton.h"

namespace varnok::scene {

Poco::AutoPtr<ControlButton> ControlButton::create(Scale9Sprite* background) {
  return create(nullptr, background);
}

Poco::AutoPtr<ControlButton> ControlButton::create(Label* title, Scale9Sprite* background) {
  auto b = Adopt(new ControlButton());
  if (title) {
    b->title_ = LabelPtr(title, true);
    // needsLayout rewrites the label from titles_, so its text must be stored here first or the
    // label would be blanked.
    b->titles_[ControlState::Normal] = title->getString();
    b->addChild(title, 1);
  }
  if (background) b->setBackgroundSpriteForState(background, ControlState::Normal);
  b->needsLayout();
  return b;
}

ControlButton::ControlButton() = default;

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, ControlState state) {
  auto it = backgrounds_.find(state);
  if (it != backgrounds_.end() && it->second) {
    // Setting the same sprite again must stop here, or the next step would remove and clean up the
    // sprite that is meant to stay.
    if (it->second.get() == sprite) return;
    removeChild(it->second.get(), true);
  }
  if (!sprite) {
    backgrounds_.erase(state);
  } else {
    // The map takes its reference before the sprite leaves its old parent, which may have held the
    // last one.
    backgrounds_[state] = Scale9SpritePtr(sprite, true);
    if (sprite->getParent()) sprite->removeFromParentAndCleanup(false);
    addChild(sprite, -1);
  }
  needsLayout();
}

Scale9Sprite* ControlButton::getBackgroundSpriteForState(ControlState state) const {
  auto it = backgrounds_.find(state);
  if (it != backgrounds_.end() && it->second) return RawPtr(it->second);
  auto n = backgrounds_.find(ControlState::Normal);
  return n != backgrounds_.end() ? RawPtr(n->second) : nullptr;
}

Scale9Sprite* ControlButton::getBackgroundSprite() const {
  return getBackgroundSpriteForState(getState());
}

void ControlButton::setTitleForState(const std::string& title, ControlState state) {
  titles_[state] = title;
  needsLayout();
}

std::string ControlButton::getTitleForState(ControlState state) const {
  auto it = titles_.find(state);
  // Being in the map decides, not the text: an empty title set for a state is returned as it is
  // and does not fall back to Normal.
  if (it != titles_.end()) return it->second;
  auto n = titles_.find(ControlState::Normal);
  return n != titles_.end() ? n->second : std::string();
}

void ControlButton::setPreferredSize(const Size& size) {
  preferred_ = size;
  needsLayout();
}

void ControlButton::setHighlighted(bool on) {
  const bool was = isHighlighted();
  Control::setHighlighted(on);
  // Only a real change scales. From scale 1 a press gives 1.1; without the check a second
  // setHighlighted(true) would save 1.1 and grow to 1.21, and release would no longer return to 1.
  if (zoomOnTouchDown_ && on != was) {
    if (on) {
      scaleBeforeZoom_ = getScale();
      setScale(scaleBeforeZoom_ * 1.1f);
    } else {
      setScale(scaleBeforeZoom_);
    }
  }
}

void ControlButton::needsLayout() {
  Size size = preferred_;
  Scale9Sprite* normal = getBackgroundSpriteForState(ControlState::Normal);
  // One missing dimension drops the whole preferred size, so (120, 0) counts as unset. The
  // fallback takes the larger value per axis: an 80x30 background with a 100x20 title gives
  // 100x30.
  if (size.width <= 0 || size.height <= 0) {
    size = normal ? normal->getOriginalSize() : Size();
    if (title_) {
      const Size t = title_->getContentSize();
      size.width = std::max(size.width, t.width);
      size.height = std::max(size.height, t.height);
    }
  }
  setContentSize(size);
  const ControlState state = getState();
  Scale9Sprite* shown = getBackgroundSpriteForState(state);
  for (auto& [s, sprite] : backgrounds_) {
    if (!sprite) continue;
    if (adjustBackground_) sprite->setPreferredSize(size);
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    sprite->setPosition(Vec2(size.width / 2, size.height / 2));
    // Backgrounds of other states stay children and are only hidden, so a state change needs no
    // adding or removing.
    sprite->setVisible(sprite.get() == shown);
  }
  if (title_) {
    title_->setString(getTitleForState(state));
    title_->setAnchorPoint(Vec2(0.5f, 0.5f));
    title_->setPosition(Vec2(size.width / 2, size.height / 2));
  }
}

bool ControlButton::onTouchBegan(Touch* touch, Event* event) {
  return Control::onTouchBegan(touch, event);
}

void ControlButton::onTouchMoved(Touch* touch, Event* event) {
  // A button disabled in mid-touch ignores moves, but ended and cancelled still pass through and
  // clear the highlight.
  if (!isEnabled()) return;
  Control::onTouchMoved(touch, event);
}

void ControlButton::onTouchEnded(Touch* touch, Event* event) {
  Control::onTouchEnded(touch, event);
}

void ControlButton::onTouchCancelled(Touch* touch, Event* event) {
  Control::onTouchCancelled(touch, event);
}

}  // namespace varnok::scene
