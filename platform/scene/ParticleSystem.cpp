/*
 * Keeps the clock of a particle effect: entering the scene schedules a per-frame update, which
 * adds up elapsed time and detaches the node once emission has ended and one more particle life
 * has passed.
 */
#include "platform/scene/ParticleSystem.h"

#include <algorithm>

#include "platform/scene/ImageCache.h"

namespace varnok::scene {

Poco::AutoPtr<ParticleSystem> ParticleSystem::createPreset(ParticlePreset preset) {
  return Adopt(new ParticleSystem(preset));
}

ParticleSystem::ParticleSystem(ParticlePreset preset) : preset_(preset) {
  setAnchorPoint(Vec2(0.5f, 0.5f));
  // The two looks differ in how many particles live and for how long.
  if (preset == ParticlePreset::Flower) {
    total_ = 250;
    life_ = 4.f;
  } else {
    total_ = 350;
    life_ = 1.f;
  }
}

void ParticleSystem::setTexture(const std::string& file) {
  texture_ = file;
  ImageCache::Shared().lookup(file);  // logs a missing picture once per lookup
}

bool ParticleSystem::isActive() const {
  if (stopped_) return false;
  return duration_ < 0 || elapsed_ < duration_;
}

int ParticleSystem::getParticleCount() const {
  const float emitEnd = stopped_ ? stoppedAt_ : (duration_ < 0 ? elapsed_ : std::min(elapsed_, duration_));
  const float rate = static_cast<float>(total_) / life_;
  const float emitted = rate * emitEnd;
  // Deaths trail births by one life: with 350 particles, life 1, emission ended at 2 s and 2.5 s
  // elapsed, 700 - 525 = 175 remain.
  const float died = rate * std::max(0.f, elapsed_ - life_);
  return std::clamp(static_cast<int>(emitted - died), 0, total_);
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void ParticleSystem::update(float dt) {
  elapsed_ += dt;
  if (!isActive() && autoRemove_) {
    const float emitEnd = stopped_ ? stoppedAt_ : duration_;
    if (elapsed_ >= emitEnd + life_) {
      unscheduleUpdate();
      // The parent may hold the last reference, so no member may be touched after this call.
      removeFromParentAndCleanup(true);
    }
  }
}

}  // namespace varnok::scene
