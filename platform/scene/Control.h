#pragma once
// The base of touchable controls: enabled, selected and highlighted states, a swallowing
// one-by-one touch listener while running, and events sent to registered handlers.
#include <functional>
#include <vector>

#include "platform/scene/EventListener.h"
#include "platform/scene/Layer.h"

namespace varnok::scene {

// Control events (bit flags, may be combined when registering).
enum ControlEvent : unsigned {
  kControlEventTouchDown = 1u << 0,
  kControlEventTouchDragInside = 1u << 1,
  kControlEventTouchDragOutside = 1u << 2,
  kControlEventTouchDragEnter = 1u << 3,
  kControlEventTouchDragExit = 1u << 4,
  kControlEventTouchUpInside = 1u << 5,
  kControlEventTouchUpOutside = 1u << 6,
  kControlEventTouchCancel = 1u << 7,
  kControlEventValueChanged = 1u << 8,
};

enum class ControlState { Normal, Highlighted, Disabled, Selected };

class Control : public Layer {
 public:
  using Handler = std::function<void(Node* sender, ControlEvent event)>;
  Control();

  // Registers a handler for the events; `target` identifies it for removal (may be null).
  void addTargetWithActionForControlEvents(const void* target, Handler handler, unsigned events);
  // Removes the target's handlers for the events.
  void removeTargetWithActionForControlEvents(const void* target, unsigned events);
  // Calls every handler registered for each of the events.
  void sendActionsForControlEvents(unsigned events);

  virtual void setEnabled(bool on);
  bool isEnabled() const { return enabled_; }
  virtual void setSelected(bool on);
  bool isSelected() const { return selected_; }
  virtual void setHighlighted(bool on);
  bool isHighlighted() const { return highlighted_; }
  // The state shown: Disabled, else Highlighted, else Selected, else Normal.
  ControlState getState() const;
  // True when the touch lies inside the bounding box (in the parent's space), or inside the
  // touch area around it (see setMinimumTouchSize) but on no other control.
  virtual bool isTouchInside(const Touch* touch) const;
  // The least size, in design points on the screen, of the area that takes the control's
  // touches: a smaller control also takes the touches around its picture up to that size,
  // centred on it, except where another visible control lies. (0, 0): its box only.
  void setMinimumTouchSize(const Size& points) { minimumTouch_ = points; }
  const Size& getMinimumTouchSize() const { return minimumTouch_; }
  // The area that takes touches, in world points: the box on screen grown to the minimum.
  Rect getTouchArea() const;
  // True when every ancestor is visible.
  bool hasVisibleParents() const;

  void onEnter() override;
  void onExit() override;

  // Touch handling; subclasses refine it.
  virtual bool onTouchBegan(Touch* touch, Event* event);
  virtual void onTouchMoved(Touch* touch, Event* event);
  virtual void onTouchEnded(Touch* touch, Event* event);
  virtual void onTouchCancelled(Touch* touch, Event* event);
  // The control's own listener (present while running).
  EventListenerTouchOneByOne* getTouchListener() const { return RawPtr(listener_); }

  std::string describe() const override { return "Control"; }

 protected:
  // Called after the state changed, to show it.
  virtual void needsLayout() {}
  // Whether the current touch is inside (tracked between began and ended).
  bool touchInside_ = false;

 private:
  struct Registration {
    const void* target;
    Handler handler;
    unsigned events;
  };
  std::vector<Registration> handlers_;
  Poco::AutoPtr<EventListenerTouchOneByOne> listener_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  Size minimumTouch_;
};

}  // namespace varnok::scene
