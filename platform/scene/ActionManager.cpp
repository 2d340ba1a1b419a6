/*
 * Steps the actions of each unpaused node once per update(), while those actions may themselves
 * add or remove actions. byTarget_ finds a node's entry, order_ fixes the stepping order, and both
 * share the same Entry objects. A single removed action leaves a null slot and a dropped entry a
 * null target, which update() sweeps up later. An action's own target_ tells whether it runs, so
 * stop() is called only while that is set.
 */
#include "platform/scene/ActionManager.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Node.h"

namespace varnok::scene {

ActionManager::~ActionManager() { removeAllActions(); }

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  if (action->getTarget()) {
    // One action object keeps the progress of one run; sharing it would corrupt both.
    VLOG("refused action %p: it is already running", static_cast<void*>(action));
    return;
  }
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) {
    auto e = std::make_shared<Entry>();
    e->target = target;
    // The paused argument counts only for a node without an entry; a node that has one keeps its
    // present state.
    e->paused = paused;
    it = byTarget_.emplace(target, e).first;
    order_.push_back(e);
  }
  // update() rereads the list size, so an action added to the node being stepped can get its first
  // step in the same frame.
  it->second->actions.push_back(ActionPtr(action, true));
  action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  for (auto& [node, e] : byTarget_) {
    for (auto& a : e->actions) {
      if (a.get() == action) {
        // keep holds the action until stop() returns. The slot is emptied, not erased, so the
        // index of a running update() stays valid.
        ActionPtr keep = a;
        a = ActionPtr();
        if (keep->getTarget()) keep->stop();
        return;
      }
    }
  }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return;
  for (auto& a : it->second->actions) {
    if (a && a->getTag() == tag) {
      ActionPtr keep = a;
      a = ActionPtr();
      if (keep->getTarget()) keep->stop();
      return;
    }
  }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return;
  std::shared_ptr<Entry> e = it->second;
  std::vector<ActionPtr> actions;
  actions.swap(e->actions);
  // The entry goes before any stop() runs, so code called from there finds the node without
  // actions and may start new ones.
  dropEntry(target);
  for (auto& a : actions)
    if (a && a->getTarget()) a->stop();
}

void ActionManager::dropEntry(const Node* target) {
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return;
  // The null target tells a running update() that this entry is dead. order_ itself is left alone
  // then, because the loop walks it by index up to a count taken at its start.
  it->second->target = nullptr;
  byTarget_.erase(it);
  if (!updating_) {
    order_.erase(std::remove_if(order_.begin(), order_.end(),
                                [](const std::shared_ptr<Entry>& e) { return !e->target; }),
                 order_.end());
  }
}

void ActionManager::removeAllActions() {
  std::vector<Node*> targets;
  // The nodes are collected first because each removal erases from byTarget_.
  for (auto& [node, e] : byTarget_) targets.push_back(e->target);
  for (Node* t : targets) removeAllActionsFromTarget(t);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return nullptr;
  for (const auto& a : it->second->actions)
    if (a && a->getTag() == tag) return RawPtr(a);
  return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return 0;
  return static_cast<size_t>(std::count_if(it->second->actions.begin(), it->second->actions.end(),
                                           [](const ActionPtr& a) { return !a.isNull(); }));
}

void ActionManager::pauseTarget(Node* target) {
  auto it = byTarget_.find(target);
  if (it != byTarget_.end()) it->second->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  auto it = byTarget_.find(target);
  if (it != byTarget_.end()) it->second->paused = false;
}

size_t ActionManager::totalActions() const {
  size_t n = 0;
  for (const auto& [node, e] : byTarget_) n += getNumberOfRunningActionsInTarget(node);
  return n;
}

void ActionManager::update(int64_t dtMicros) {
  updating_ = true;
  const size_t count = order_.size();  // targets added during the frame start next frame
  for (size_t i = 0; i < count; ++i) {
    // Counted copies of the entry and of the action are needed: a step may add nodes or actions,
    // and the growing vectors would leave references dangling.
    std::shared_ptr<Entry> e = order_[i];
    if (!e->target || e->paused) continue;
    // Keep the node alive while its actions run: one may remove it from its parent.
    NodePtr hold(e->target, true);
    for (size_t k = 0; k < e->actions.size(); ++k) {
      ActionPtr a = e->actions[k];
      if (!a) continue;
      a->step(dtMicros);
      if (a->isDone()) {
        if (a->getTarget()) a->stop();
        // The step may have emptied or replaced the list, so the slot is cleared only if it still
        // holds this action.
        if (k < e->actions.size() && e->actions[k].get() == a.get()) e->actions[k] = ActionPtr();
      }
      if (!e->target || e->paused) break;
    }
    if (e->target) {
      auto& v = e->actions;
      v.erase(std::remove_if(v.begin(), v.end(), [](const ActionPtr& p) { return p.isNull(); }),
              v.end());
      if (v.empty()) {
        Node* t = e->target;
        e->target = nullptr;
        byTarget_.erase(t);
      }
    }
  }
  updating_ = false;
  order_.erase(std::remove_if(order_.begin(), order_.end(),
                              [](const std::shared_ptr<Entry>& e) { return !e->target; }),
               order_.end());
}

}  // namespace varnok::scene
