#pragma once
// Delivers touches and keys to listeners. Order: fixed priorities below 0 (lowest first),
// then node listeners from the front-most node backwards (drawing order reversed), then
// fixed priorities above 0. A window backend or a test feeds it, on the main thread.
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/scene/EventListener.h"

namespace varnok::scene {

class EventDispatcher {
 public:
  EventDispatcher() = default;
  ~EventDispatcher();
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  // Attaches the listener to the node; it is paused while the node is not running. A listener
  // can be registered once; a second registration is refused with a log line.
  void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
  // Registers a listener with a fixed priority (0 is refused with a log line).
  void addEventListenerWithFixedPriority(EventListener* listener, int priority);
  void removeEventListener(EventListener* listener);
  // Removes the listeners attached to the node (and its subtree when recursive).
  void removeEventListenersForTarget(Node* node, bool recursive = false);
  void removeAllEventListeners();
  void pauseEventListenersForTarget(Node* node, bool recursive = false);
  void resumeEventListenersForTarget(Node* node, bool recursive = false);
  // Listeners attached to the node (not its subtree).
  std::vector<EventListener*> listenersForTarget(const Node* node) const;
  // While disabled nothing is delivered.
  void setEnabled(bool on) { enabled_ = on; }
  bool isEnabled() const { return enabled_; }

  // A finger went down, moved, lifted or was cancelled at a world point.
  void touchBegan(int id, const Vec2& world);
  void touchMoved(int id, const Vec2& world);
  void touchEnded(int id, const Vec2& world);
  void touchCancelled(int id, const Vec2& world);
  void keyPressed(KeyCode key);
  void keyReleased(KeyCode key);

  // Registered listeners (tests and benchmarks).
  size_t listenerCount() const { return listeners_.size(); }

 private:
  enum class Phase { Began, Moved, Ended, Cancelled };
  struct ActiveTouch {
    std::shared_ptr<Touch> touch;
    std::vector<EventListenerPtr> claimedBy;
  };
  std::vector<EventListenerPtr> ordered(EventListener::Type type) const;
  void dispatchTouch(Phase phase, int id, const Vec2& world);
  void dispatchKey(bool pressed, KeyCode key);
  void setPausedForTarget(Node* node, bool recursive, bool paused);

  struct DrawRank {
    int self = 0;
    int subtreeMax = 0;
  };
  // Drawing ranks of the running scene's nodes, rebuilt when the tree or the scene changes.
  const std::unordered_map<const Node*, DrawRank>& ranks() const;
  mutable std::unordered_map<const Node*, DrawRank> ranks_;
  mutable uint64_t ranksVersion_ = ~0ull;
  mutable const Node* ranksScene_ = nullptr;

  std::vector<EventListenerPtr> listeners_;
  std::map<int, ActiveTouch> touches_;
  unsigned serial_ = 0;
  bool enabled_ = true;
};

}  // namespace varnok::scene
