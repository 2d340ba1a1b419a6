#pragma once
// Input listeners: touches one by one (optionally swallowing), touches all at once, keys.
// A listener is attached to a node (paused and resumed with it) or has a fixed priority.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include "platform/scene/Ref.h"

#include <functional>
#include <vector>

#include "platform/scene/Touch.h"

namespace varnok::scene {

class Node;

// What a listener callback is told besides the touch or key.
class Event {
 public:
  // The node the listener is attached to (null for fixed-priority listeners).
  Node* getCurrentTarget() const { return target_; }
  // Ends the dispatch of this event after the current listener.
  void stopPropagation() { stopped_ = true; }
  bool isStopped() const { return stopped_; }
  void setCurrentTarget(Node* node) { target_ = node; }

 private:
  Node* target_ = nullptr;
  bool stopped_ = false;
};

class EventListener : public Poco::RefCountedObject {
 public:
  enum class Type { TouchOneByOne, TouchAllAtOnce, Keyboard };
  Type getType() const { return type_; }
  // A disabled listener gets nothing.
  void setEnabled(bool on) { enabled_ = on; }
  bool isEnabled() const { return enabled_; }
  bool isPaused() const { return paused_; }
  bool isRegistered() const { return registered_; }
  // The node it is attached to, null for fixed priority.
  Node* getAssociatedNode() const { return node_; }
  int getFixedPriority() const { return fixedPriority_; }

 protected:
  explicit EventListener(Type type) : type_(type) {}
  ~EventListener() override = default;

 private:
  friend class EventDispatcher;
  Type type_;
  bool enabled_ = true;
  bool paused_ = false;
  bool registered_ = false;
  Node* node_ = nullptr;
  int fixedPriority_ = 0;
  unsigned serial_ = 0;
};

class EventListenerTouchOneByOne : public EventListener {
 public:
  static Poco::AutoPtr<EventListenerTouchOneByOne> create();
  EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
  // Returning true claims the touch: its moves, end or cancel come to this listener.
  std::function<bool(Touch*, Event*)> onTouchBegan;
  std::function<void(Touch*, Event*)> onTouchMoved;
  std::function<void(Touch*, Event*)> onTouchEnded;
  std::function<void(Touch*, Event*)> onTouchCancelled;
  // A swallowing listener that claims a touch hides its beginning from later listeners.
  void setSwallowTouches(bool on) { swallow_ = on; }
  bool isSwallowTouches() const { return swallow_; }
  // When set, the listener is asked before the listeners of its node's descendants (a scroll
  // view that must see drags begun on its buttons).
  void setBeforeDescendants(bool on) { beforeDescendants_ = on; }
  bool isBeforeDescendants() const { return beforeDescendants_; }

 private:
  bool swallow_ = false;
  bool beforeDescendants_ = false;
};

class EventListenerTouchAllAtOnce : public EventListener {
 public:
  static Poco::AutoPtr<EventListenerTouchAllAtOnce> create();
  EventListenerTouchAllAtOnce() : EventListener(Type::TouchAllAtOnce) {}
  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
  std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;
};

class EventListenerKeyboard : public EventListener {
 public:
  static Poco::AutoPtr<EventListenerKeyboard> create();
  EventListenerKeyboard() : EventListener(Type::Keyboard) {}
  std::function<void(KeyCode, Event*)> onKeyPressed;
  std::function<void(KeyCode, Event*)> onKeyReleased;
};

using EventListenerPtr = Poco::AutoPtr<EventListener>;

}  // namespace varnok::scene
