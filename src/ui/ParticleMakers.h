#pragma once
// The two celebration effects of the result screens. The caller adds and places them; they
// stop emitting after `duration` seconds and remove themselves when their last particle dies.
#include "platform/scene/ParticleSystem.h"

// The tag both effects carry.
constexpr int kParticleTag = 4100;

// A flower-style burst with the texture "snow.png", scale 1.
Poco::AutoPtr<varnok::scene::ParticleSystem> MakeParticleFlower(float duration);
// A sun-style effect with the texture "fire.png", scale 2.
Poco::AutoPtr<varnok::scene::ParticleSystem> MakeParticleSun(float duration);
