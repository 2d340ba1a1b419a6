#pragma once
// A control button inside a scrolling list that tells a tap from a drag: a touch must begin
// inside the list's visible rectangle, and once it has moved more than 25 points from where it
// began the press fires nothing.
#include "platform/scene/ControlButton.h"
#include "platform/scene/ScrollView.h"

class ScrollableButton : public varnok::scene::ControlButton {
 public:
  // Distance in points beyond which a touch counts as a drag.
  static constexpr float kDragDistance = 25.f;

  // A button over the background living in the scroll view (not owned; may be null).
  static Poco::AutoPtr<ScrollableButton> create(varnok::scene::Scale9Sprite* background,
                                                varnok::scene::ScrollView* scrollView);
  ScrollableButton() = default;

  varnok::scene::ScrollView* GetScrollView() const { return m_ScrollView; }
  void SetScrollView(varnok::scene::ScrollView* view) { m_ScrollView = view; }
  bool IsDragged() const { return m_Dragged; }

  bool isTouchInside(const varnok::scene::Touch* touch) const override;
  bool onTouchBegan(varnok::scene::Touch* touch, varnok::scene::Event* event) override;
  void onTouchMoved(varnok::scene::Touch* touch, varnok::scene::Event* event) override;
  void onTouchEnded(varnok::scene::Touch* touch, varnok::scene::Event* event) override;
  void onTouchCancelled(varnok::scene::Touch* touch, varnok::scene::Event* event) override;
  std::string describe() const override { return "ScrollableButton"; }

 private:
  // The list this button scrolls with; it contains the button, so it outlives it.
  varnok::scene::ScrollView* m_ScrollView = nullptr;
  bool m_Dragged = false;
};
