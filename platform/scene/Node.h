#pragma once
// The scene-graph node: hierarchy ordered by z-order then arrival, geometry, colour, lazily
// cached transforms, enter/exit notifications, actions and scheduled callbacks.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Geometry.h"
#include "platform/scene/Ref.h"

namespace varnok::scene {

class Action;
class Node;
class Touch;
using NodePtr = Poco::AutoPtr<Node>;

class Node : public Poco::RefCountedObject {
 public:
  // A new empty node (count 1, held by the returned pointer).
  static Poco::AutoPtr<Node> create();
  Node();

  // ---- hierarchy ----
  // Adds a child at its current z-order; the parent keeps a reference. A child that already
  // has a parent, a null child or the node itself is refused with a log line.
  void addChild(Node* child);
  void addChild(Node* child, int localZOrder);
  void addChild(Node* child, int localZOrder, int tag);
  void addChild(Node* child, int localZOrder, const std::string& name);
  // Detaches the child; with cleanup its actions and callbacks stop for good.
  virtual void removeChild(Node* child, bool cleanup = true);
  // Detaches the first child with this tag (nothing when none has it).
  void removeChildByTag(int tag, bool cleanup = true);
  void removeChildByName(const std::string& name, bool cleanup = true);
  // Detaches every child.
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  // Detaches this node from its parent (no effect without one).
  void removeFromParentAndCleanup(bool cleanup);
  void removeFromParent() { removeFromParentAndCleanup(true); }
  // The first child with the tag or name, else null.
  Node* getChildByTag(int tag) const;
  Node* getChildByName(const std::string& name) const;
  // Children in drawing order: z-order ascending, equal z-orders by arrival.
  const std::vector<NodePtr>& getChildren() const { return children_; }
  size_t getChildrenCount() const { return children_.size(); }
  Node* getParent() const { return parent_; }
  // The parent-setting hook, called with the new parent when the node is added and with null
  // when it is removed (after it left the running scene). Overrides must call the base.
  virtual void setParent(Node* parent);
  // Moves a child to a new z-order (it counts as newly arrived among equals).
  void reorderChild(Node* child, int localZOrder);
  void setLocalZOrder(int z);
  int getLocalZOrder() const { return zOrder_; }
  // True when this node is in the subtree of `ancestor` (or is it).
  bool isDescendantOf(const Node* ancestor) const;

  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::string& getName() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  void* getUserData() const { return userData_; }
  void setUserData(void* data) { userData_ = data; }

  // ---- geometry (positions are in the parent's space, sizes in points) ----
  virtual void setPosition(const Vec2& p);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return position_; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  // The anchor as a fraction of the content size (0,0 lower-left .. 1,1 upper-right).
  virtual void setAnchorPoint(const Vec2& anchor);
  const Vec2& getAnchorPoint() const { return anchor_; }
  Vec2 getAnchorPointInPoints() const {
    return Vec2(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
  }
  virtual void setContentSize(const Size& size);
  const Size& getContentSize() const { return contentSize_; }
  virtual void setScale(float s);
  void setScale(float sx, float sy) { setScaleX(sx); setScaleY(sy); }
  virtual void setScaleX(float s);
  virtual void setScaleY(float s);
  // The x scale (the common scale when both are equal).
  float getScale() const { return scaleX_; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  // Rotation in degrees, clockwise.
  virtual void setRotation(float degrees);
  float getRotation() const { return rotation_; }
  virtual void setVisible(bool visible) { visible_ = visible; }
  bool isVisible() const { return visible_; }
  // True when this node and every ancestor are visible.
  bool isVisibleInTree() const;

  // ---- colour ----
  virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
  uint8_t getOpacity() const { return opacity_; }
  // The opacity after the ancestors' opacities (each node's cascade flag decides whether its
  // own opacity reaches its children; on by default).
  uint8_t getDisplayedOpacity() const;
  void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  virtual void setColor(const Color3B& color) { color_ = color; }
  const Color3B& getColor() const { return color_; }
  // The tint after the ancestors' tints that cascade (off by default).
  Color3B getDisplayedColor() const;
  void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }

  // ---- transforms ----
  // Node space -> parent space (cached until position, anchor, size, scale or rotation change).
  const Affine& getNodeToParentTransform() const;
  // Node space -> world space.
  Affine getNodeToWorldTransform() const;
  Affine getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }
  // A world point in this node's space (origin at the lower-left of the content).
  Vec2 convertToNodeSpace(const Vec2& world) const;
  // A point of this node's space in world space.
  Vec2 convertToWorldSpace(const Vec2& local) const;
  // As above, relative to the anchor point.
  Vec2 convertToNodeSpaceAR(const Vec2& world) const;
  Vec2 convertToWorldSpaceAR(const Vec2& local) const;
  // The touch's location in this node's space.
  Vec2 convertTouchToNodeSpace(const Touch* touch) const;
  // The content rectangle in the parent's space (axis-aligned around any rotation).
  Rect getBoundingBox() const;

  // ---- life cycle ----
  // Called when the node joins a running scene; resumes its callbacks, actions and listeners.
  virtual void onEnter();
  // Called when the node leaves the running scene; pauses them.
  virtual void onExit();
  // Stops actions and callbacks of this node and its subtree for good.
  virtual void cleanup();
  bool isRunning() const { return running_; }
  // Pauses or resumes this node's callbacks, actions and touch/key listeners (not children's).
  void pause();
  void resume();

  // ---- actions ----
  // Starts the action on this node; returns it. Null is ignored.
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t getNumberOfRunningActions() const;

  // ---- scheduled callbacks (main thread; paused while the node is not running) ----
  // Calls update(dt) every frame.
  void scheduleUpdate();
  void unscheduleUpdate();
  // Per-frame work of scheduleUpdate(); dt in seconds.
  virtual void update(float dt);
  // Calls fn every `interval` seconds (0 = every frame) until unscheduled; the key names it.
  void schedule(std::function<void(float)> fn, float interval, const std::string& key);
  // Calls fn after `delay`, then `repeat` more times every `interval` seconds.
  void schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay,
                const std::string& key);
  // Calls fn once after `delay` seconds.
  void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key);
  void unschedule(const std::string& key);
  void unscheduleAllCallbacks();
  bool isScheduled(const std::string& key) const;

  // True when drawing of the subtree is limited to this node's content rectangle.
  virtual bool clipsChildren() const { return false; }

  // A short description for logs and renderers ("Node", "Sprite", ...).
  virtual std::string describe() const { return "Node"; }

  // Live node objects in the process (leak checks in tests).
  static int LiveCount();
  // A counter that changes whenever any child is added, removed or reordered anywhere, so
  // drawing-order caches know when to rebuild.
  static uint64_t TreeVersion();

 protected:
  ~Node() override;
  void markTransformDirty() { transformDirty_ = true; }

 private:
  void insertChild(Node* child, int z);
  void detachChildAt(size_t index, bool cleanup);

  std::vector<NodePtr> children_;
  Node* parent_ = nullptr;
  int zOrder_ = 0;
  unsigned arrival_ = 0;
  int tag_ = -1;
  std::string name_;
  void* userData_ = nullptr;
  Vec2 position_;
  Vec2 anchor_;
  Size contentSize_;
  float scaleX_ = 1.f;
  float scaleY_ = 1.f;
  float rotation_ = 0.f;
  bool visible_ = true;
  bool running_ = false;
  uint8_t opacity_ = 255;
  bool cascadeOpacity_ = true;
  bool cascadeColor_ = false;
  Color3B color_;
  mutable Affine transform_;
  mutable bool transformDirty_ = true;
};

}  // namespace varnok::scene
