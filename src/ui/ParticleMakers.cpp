/*
 * Both effects go through one helper, so they differ only in preset, texture and scale.
 */
#include "ui/ParticleMakers.h"

using namespace varnok::scene;

namespace {
Poco::AutoPtr<ParticleSystem> Make(ParticlePreset preset, const char* texture, float scale,
                                   float duration) {
  auto p = ParticleSystem::createPreset(preset);
  p->setTexture(texture);
  p->setScale(scale);
  p->setDuration(duration);
  p->setAutoRemoveOnFinish(true);
  // Both effects get the same tag, so a lookup by tag alone cannot tell a flower from a sun.
  p->setTag(kParticleTag);
  return p;
}
}  // namespace

Poco::AutoPtr<ParticleSystem> MakeParticleFlower(float duration) {
  return Make(ParticlePreset::Flower, "snow.png", 1.f, duration);
}

Poco::AutoPtr<ParticleSystem> MakeParticleSun(float duration) {
  return Make(ParticlePreset::Sun, "fire.png", 2.f, duration);
}
