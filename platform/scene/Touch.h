#pragma once
// One finger on the screen, in world (design-resolution) points.
#include "platform/scene/Geometry.h"

namespace varnok::scene {

class Touch {
 public:
  Touch(int id, const Vec2& start) : id_(id), start_(start), previous_(start), location_(start) {}
  int getId() const { return id_; }
  // Where the finger is now.
  const Vec2& getLocation() const { return location_; }
  // Where it was before the last move.
  const Vec2& getPreviousLocation() const { return previous_; }
  // Where it went down.
  const Vec2& getStartLocation() const { return start_; }
  // The last move.
  Vec2 getDelta() const { return location_ - previous_; }
  // Records a new location (the dispatcher does this).
  void moveTo(const Vec2& p) { previous_ = location_; location_ = p; }

 private:
  int id_;
  Vec2 start_;
  Vec2 previous_;
  Vec2 location_;
};

// Keys the app reacts to; everything else is Other.
enum class KeyCode { Back, Menu, Enter, Other };

}  // namespace varnok::scene
