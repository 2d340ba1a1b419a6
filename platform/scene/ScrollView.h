#pragma once
// A scrolling view: a visible rectangle (its content size) over a larger container that is
// dragged in the allowed direction, with optional bounce, reporting to a delegate.
#include "platform/scene/EventListener.h"
#include "platform/scene/Layer.h"

namespace varnok::scene {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  // The content offset changed.
  virtual void scrollViewDidScroll(ScrollView* view) = 0;
  virtual void scrollViewDidZoom(ScrollView*) {}
};

enum class ScrollDirection { None, Horizontal, Vertical, Both };

class ScrollView : public Layer {
 public:
  // A view of the visible size over the container (null: a new empty layer).
  static Poco::AutoPtr<ScrollView> create(const Size& viewSize, Node* container = nullptr);
  ScrollView();

  // The visible size (also the content size and thus the bounding box).
  void setViewSize(const Size& size);
  const Size& getViewSize() const { return getContentSize(); }
  void setContainer(Node* container);
  Node* getContainer() const { return RawPtr(container_); }
  // The scrolled area's size (the container's content size).
  void setContainerSize(const Size& size);
  Size getContainerSize() const;
  // The container's position; clamped to the scroll range unless bouncing is on. With
  // `animated` it glides there in 0.15 s.
  void setContentOffset(const Vec2& offset, bool animated = false);
  Vec2 getContentOffset() const;
  // The lowest and highest offsets of the scroll range.
  Vec2 minContainerOffset() const;
  Vec2 maxContainerOffset() const;
  void setDirection(ScrollDirection d) { direction_ = d; }
  ScrollDirection getDirection() const { return direction_; }
  // Whether the content may be dragged past its ends (it springs back on release).
  void setBounceable(bool on) { bounceable_ = on; }
  bool isBounceable() const { return bounceable_; }
  void setTouchEnabled(bool on);
  bool isTouchEnabled() const { return touchEnabled_; }
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
  ScrollViewDelegate* getDelegate() const { return delegate_; }
  // True while a touch drags the content.
  bool isDragging() const { return dragging_; }
  // True when the point of world space lies inside the visible rectangle.
  bool isWorldPointVisible(const Vec2& world) const;

  void setContentSize(const Size& size) override;
  // The list is drawn only inside its visible rectangle.
  bool clipsChildren() const override { return true; }
  void onEnter() override;
  void onExit() override;
  std::string describe() const override { return "ScrollView"; }

 private:
  bool touchBegan(Touch* touch);
  void touchMoved(Touch* touch);
  void touchEnded(Touch* touch);
  Vec2 clamp(const Vec2& offset) const;
  void notify();

  NodePtr container_;
  Poco::AutoPtr<EventListenerTouchOneByOne> listener_;
  ScrollViewDelegate* delegate_ = nullptr;
  ScrollDirection direction_ = ScrollDirection::Both;
  bool bounceable_ = true;
  bool touchEnabled_ = true;
  bool dragging_ = false;
  bool touchMovedFlag_ = false;
  int touchId_ = -1;
};

using ScrollViewPtr = Poco::AutoPtr<ScrollView>;

}  // namespace varnok::scene
