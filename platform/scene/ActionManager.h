#pragma once
// Runs every node's actions once per frame; actions of a paused node wait.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/scene/Action.h"

namespace varnok::scene {

class ActionManager {
 public:
  ActionManager() = default;
  ~ActionManager();
  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;

  // Starts the action on the node (keeps a reference to the action, not to the node). An
  // action already running (on any node) is refused with a log line.
  void addAction(Action* action, Node* target, bool paused);
  // Stops and drops actions.
  void removeAction(Action* action);
  void removeActionByTag(int tag, Node* target);
  void removeAllActionsFromTarget(Node* target);
  void removeAllActions();
  Action* getActionByTag(int tag, const Node* target) const;
  size_t getNumberOfRunningActionsInTarget(const Node* target) const;
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  // Steps every action of every unpaused target by dtMicros; finished actions are dropped.
  void update(int64_t dtMicros);
  // Actions running over all targets.
  size_t totalActions() const;

 private:
  struct Entry {
    Node* target = nullptr;  // null once the target's actions were removed
    bool paused = false;
    std::vector<ActionPtr> actions;
  };
  std::unordered_map<const Node*, std::shared_ptr<Entry>> byTarget_;
  std::vector<std::shared_ptr<Entry>> order_;
  bool updating_ = false;
  void dropEntry(const Node* target);
};

}  // namespace varnok::scene
