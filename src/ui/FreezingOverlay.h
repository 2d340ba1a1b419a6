#pragma once
// Dialogs and the waiting indicator freeze the listeners of the node they are attached to.
// Several may sit on one screen at once (a box over a wait, a box over a box): only the newest
// is live, and closing one hands the touches to the newest still attached, never to the
// screen beneath while any of them is up.
#include <cstdint>

namespace varnok::scene {
class Node;
}

class FreezingOverlay {
 public:
  virtual ~FreezingOverlay() = default;

 protected:
  // Freezes the subtree of parent, which now holds self (the overlay's own node).
  void FreezeBeneath(varnok::scene::Node* parent);
  // Thaws the subtree of the former parent, then freezes again under every overlay still
  // attached inside it, oldest first, so the newest one alone stays live.
  void ReleaseBeneath(varnok::scene::Node* former, const varnok::scene::Node* self);

 private:
  uint64_t order_ = 0;  // when it was attached; 0 while detached
};
