/*
 * Builds buttons from nine-slice pictures and swaps the pictures of buttons that already exist.
 * One path takes a picture name per state, with the shorter overloads forwarding to the four-name
 * one; the other loads a single picture and lets FillStates copy it, plain or tinted, into the
 * states. The list buttons and the two image-changing functions share FillStates, so a rule
 * changed there reaches them too. A picture that cannot be loaded is noticed before a button is
 * made or altered.
 */
#include "ui/ControlButtons.h"

#include "platform/core/Log.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

namespace {

// The tint goes on a clone, so base keeps its own colour and can be copied again for the next
// state.
Scale9SpritePtr Tinted(const Scale9Sprite& base, const Color3B& tint) {
  Scale9SpritePtr copy = base.clone();
  copy->setColor(tint);
  return copy;
}

// Puts an image into every state: plain copies, or the common tints.
void FillStates(ControlButton* button, const Scale9Sprite& normal, bool tinted) {
  const Size size = normal.getOriginalSize();
  Scale9SpritePtr n = normal.clone();
  n->setPreferredSize(size);
  button->setBackgroundSpriteForState(n, ControlState::Normal);
  struct S {
    ControlState state;
    Color3B tint;
  };
  for (S s : {S{ControlState::Highlighted, ButtonTint::Highlighted},
              S{ControlState::Selected, ButtonTint::Selected},
              S{ControlState::Disabled, ButtonTint::Disabled}}) {
    // The untinted case still fills these three states, so a button that showed another picture or
    // tints before does not keep them when pressed, selected or disabled.
    Scale9SpritePtr copy = tinted ? Tinted(*n, s.tint) : n->clone();
    button->setBackgroundSpriteForState(copy, s.state);
  }
  // The button follows its new picture: one of 80 x 40 given a picture of 100 x 50 becomes 100 x
  // 50, which can shift a layout around it.
  button->setPreferredSize(size);
}

}  // namespace

Poco::AutoPtr<ControlButton> MakeControlButton(const std::string& normal,
                                               const std::string& highlighted,
                                               const std::string& selected,
                                               const std::string& disabled) {
  Scale9SpritePtr bg = createScale9Sprite(normal);
  // Only the normal picture is required, since its size becomes the button's size.
  if (!bg) {
    VLOG("button image missing: %s", normal.c_str());
    return Poco::AutoPtr<ControlButton>();
  }
  const Size size = bg->getOriginalSize();
  bg->setPreferredSize(size);
  auto button = ControlButton::create(bg);
  button->setZoomOnTouchDown(false);
  button->setMinimumTouchSize(kFingerTouchSize);
  button->setPreferredSize(size);
  struct S {
    const std::string* name;
    ControlState state;
  };
  for (S s : {S{&highlighted, ControlState::Highlighted}, S{&selected, ControlState::Selected},
              S{&disabled, ControlState::Disabled}}) {
    // A name equal to normal is cloned instead of loaded again: names (a, b, a, a) load a and b
    // once each and clone a twice.
    Scale9SpritePtr sprite = *s.name == normal ? bg->clone() : createScale9Sprite(*s.name);
    if (!sprite) continue;  // that state shows the normal image
    // A state picture of 120 x 40 on a normal one of 100 x 40 is drawn at 100 x 40, so the button
    // does not change size between states.
    sprite->setPreferredSize(size);
    button->setBackgroundSpriteForState(sprite, s.state);
  }
  return button;
}

Poco::AutoPtr<ControlButton> MakeControlButton(const std::string& a) {
  return MakeControlButton(a, a, a, a);
}

Poco::AutoPtr<ControlButton> MakeControlButton(const std::string& a, const std::string& b) {
  return MakeControlButton(a, b, a, a);
}

// The second name is the selected picture here but the highlighted one in the two-name overload,
// so adding a third name to a call moves b to another state.
Poco::AutoPtr<ControlButton> MakeControlButton(const std::string& a, const std::string& b,
                                               const std::string& c) {
  return MakeControlButton(a, a, b, c);
}

Poco::AutoPtr<ControlButton> MakeControlButton2(const std::string& name) {
  Scale9SpritePtr bg = createScale9Sprite(name);
  if (!bg) {
    VLOG("button image missing: %s", name.c_str());
    return Poco::AutoPtr<ControlButton>();
  }
  bg->setPreferredSize(bg->getOriginalSize());
  auto button = ControlButton::create(bg);
  button->setZoomOnTouchDown(false);
  button->setMinimumTouchSize(kFingerTouchSize);
  FillStates(button, *bg, true);
  return button;
}

Poco::AutoPtr<ControlButton> ButtonOrStandIn(const std::string& name, const Size& standIn,
                                             std::function<void()> onPress) {
  Poco::AutoPtr<ControlButton> button = MakeControlButton2(name);
  if (!button) {
    button = ControlButton::create(nullptr);
    button->setPreferredSize(standIn);
    button->setZoomOnTouchDown(false);
  }
  button->setAnchorPoint(Vec2(0.5f, 0.5f));
  // The handler keeps onPress for later presses, so whatever it captures must stay valid as long
  // as the button can be pressed. It is called unchecked; an empty function would throw.
  button->addTargetWithActionForControlEvents(
      nullptr, [onPress = std::move(onPress)](Node*, ControlEvent) { onPress(); }, kControlEventTouchUpInside);
  return button;
}

namespace {
Poco::AutoPtr<ScrollableButton> MakeScroll(const std::string& name, ScrollView* view, bool tinted) {
  Scale9SpritePtr bg = createScale9Sprite(name);
  if (!bg) {
    VLOG("button image missing: %s", name.c_str());
    return Poco::AutoPtr<ScrollableButton>();
  }
  bg->setPreferredSize(bg->getOriginalSize());
  auto button = ScrollableButton::create(bg, view);
  button->setZoomOnTouchDown(false);
  button->setMinimumTouchSize(kFingerTouchSize);
  FillStates(button, *bg, tinted);
  return button;
}
}  // namespace

Poco::AutoPtr<ScrollableButton> MakeScrollButton(const std::string& name, ScrollView* scrollView) {
  return MakeScroll(name, scrollView, false);
}

Poco::AutoPtr<ScrollableButton> MakeScrollButton2(const std::string& name, ScrollView* scrollView) {
  return MakeScroll(name, scrollView, true);
}

bool ChangeImageToControlButtonAll(ControlButton* button, const std::string& name) {
  if (!button) return false;
  Scale9SpritePtr bg = createScale9Sprite(name);
  // Returning before FillStates leaves the button with its old pictures and size.
  if (!bg) return false;
  FillStates(button, *bg, false);
  return true;
}

bool ChangeImageToControlButtonAll2(ControlButton* button, const std::string& name) {
  if (!button) return false;
  Scale9SpritePtr bg = createScale9Sprite(name);
  if (!bg) return false;
  FillStates(button, *bg, true);
  return true;
}
