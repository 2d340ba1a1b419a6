/*
 * Holds the one audio engine of the process and implements the silent engine, which plays nothing
 * and appends each request to a list. Audio() reads the shared slot and InstallAudio replaces what
 * is in it.
 */
#include "platform/scene/Audio.h"

#include <algorithm>

namespace varnok::scene {

// Pitch and pan are not recorded. Ids start at 1 and grow by one per effect, so the first two
// calls return 1 and 2.
unsigned SilentAudio::playEffect(const std::string& file, bool loop, float, float, float gain) {
  calls_.push_back({"playEffect", file, loop, gain});
  return nextId_++;
}
// The id is ignored: the record shows that a stop was asked for, not which effect it meant.
void SilentAudio::stopEffect(unsigned) { calls_.push_back({"stopEffect", "", false, 0}); }
void SilentAudio::stopAllEffects() { calls_.push_back({"stopAllEffects", "", false, 0}); }
void SilentAudio::preloadEffect(const std::string& file) {
  calls_.push_back({"preloadEffect", file, false, 0});
}
void SilentAudio::playBackgroundMusic(const std::string& file, bool loop) {
  musicPlaying_ = true;
  calls_.push_back({"playBackgroundMusic", file, loop, 0});
}
void SilentAudio::stopBackgroundMusic(bool releaseData) {
  musicPlaying_ = false;
  calls_.push_back({"stopBackgroundMusic", "", releaseData, 0});
}
void SilentAudio::pauseBackgroundMusic() { calls_.push_back({"pauseBackgroundMusic", "", false, 0}); }
void SilentAudio::resumeBackgroundMusic() {
  calls_.push_back({"resumeBackgroundMusic", "", false, 0});
}
void SilentAudio::setBackgroundMusicVolume(float volume) {
  musicVolume_ = volume;
  calls_.push_back({"setBackgroundMusicVolume", "", false, volume});
}
void SilentAudio::setEffectsVolume(float volume) {
  effectsVolume_ = volume;
  calls_.push_back({"setEffectsVolume", "", false, volume});
}

size_t SilentAudio::count(const std::string& what) const {
  return static_cast<size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.what == what; }));
}

namespace {
// A function-local static is built on first use, so the slot holds an engine even when called
// during static initialisation.
std::shared_ptr<AudioEngine>& Installed() {
  static std::shared_ptr<AudioEngine> engine = std::make_shared<SilentAudio>();
  return engine;
}
}  // namespace

// Don't keep this reference across InstallAudio: the replaced engine is destroyed there unless
// someone else shares ownership.
AudioEngine& Audio() { return *Installed(); }

void InstallAudio(std::shared_ptr<AudioEngine> engine) {
  Installed() = engine ? std::move(engine) : std::make_shared<SilentAudio>();
}

SilentAudio* SilentAudioOrNull() { return dynamic_cast<SilentAudio*>(Installed().get()); }

}  // namespace varnok::scene
