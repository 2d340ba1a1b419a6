#pragma once
// Particle effects as nodes: a preset look, a texture, a duration after which emission stops,
// and removal from the parent once the last particle has died (optional).
#include <string>

#include "platform/scene/Node.h"

namespace varnok::scene {

enum class ParticlePreset { Flower, Sun };

class ParticleSystem : public Node {
 public:
  // A running effect of the preset.
  static Poco::AutoPtr<ParticleSystem> createPreset(ParticlePreset preset);
  explicit ParticleSystem(ParticlePreset preset);

  ParticlePreset getPreset() const { return preset_; }
  // The particle image (an asset name; a missing file is logged and draws nothing).
  void setTexture(const std::string& file);
  const std::string& getTexture() const { return texture_; }
  // Seconds of emission; -1 emits until stopped.
  void setDuration(float seconds) { duration_ = seconds; }
  float getDuration() const { return duration_; }
  // Seconds a particle lives.
  float getLife() const { return life_; }
  int getTotalParticles() const { return total_; }
  // Particles alive now (an estimate from emission rate and life).
  int getParticleCount() const;
  // True while it still emits.
  bool isActive() const;
  void stopSystem() { stopped_ = true; stoppedAt_ = elapsed_; }
  void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
  bool isAutoRemoveOnFinish() const { return autoRemove_; }
  float getElapsed() const { return elapsed_; }

  void onEnter() override;
  void update(float dt) override;
  std::string describe() const override { return "ParticleSystem"; }

 private:
  ParticlePreset preset_;
  std::string texture_;
  float duration_ = -1;
  float life_ = 1;
  int total_ = 100;
  float elapsed_ = 0;
  bool stopped_ = false;
  float stoppedAt_ = 0;
  bool autoRemove_ = true;
};

using ParticleSystemPtr = Poco::AutoPtr<ParticleSystem>;

}  // namespace varnok::scene
