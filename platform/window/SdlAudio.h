#pragma once
// Sound effects and background music through plain SDL2 audio: WAV files decoded by SDL,
// converted to 44.1 kHz 16-bit stereo and mixed in the device callback. Without an audio
// device (CI, a machine without sound) the engine keeps its state and stays silent.
//
// A sound named with another extension (the code names "sound/02.ogg") is looked up as the
// WAV file of the same name, in "sound/" and in "sounds/".
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/scene/Audio.h"

namespace varnok::window {

class SdlAudio : public scene::AudioEngine {
 public:
  // Opens the default output device; without one the engine is silent (logged once).
  // `withDevice` false never opens one (tests mix by hand).
  explicit SdlAudio(bool withDevice = true);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool hasDevice() const { return device_ != 0; }
  // Mixes the next `frames` stereo frames of what plays into `out` (2 samples a frame); the
  // device callback uses it, and tests call it directly.
  void mix(int16_t* out, int frames);
  // The WAV file a sound name resolves to (empty when none is found).
  static std::string ResolveSound(const std::string& name);

  unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
  void stopEffect(unsigned id) override;
  void stopAllEffects() override;
  void preloadEffect(const std::string& file) override;
  void playBackgroundMusic(const std::string& file, bool loop) override;
  void stopBackgroundMusic(bool releaseData) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  bool isBackgroundMusicPlaying() const override;
  void setBackgroundMusicVolume(float volume) override;
  void setEffectsVolume(float volume) override;
  // Effects playing now.
  size_t playingEffects() const;

 private:
  using Samples = std::shared_ptr<const std::vector<int16_t>>;  // interleaved stereo
  struct Voice {
    unsigned id = 0;
    Samples samples;
    size_t at = 0;  // next sample index
    bool loop = false;
    float left = 1, right = 1;
  };
  Samples load(const std::string& file);

  mutable std::mutex mutex_;  // the device callback runs on SDL's audio thread
  uint32_t device_ = 0;
  std::map<std::string, Samples> decoded_;
  std::vector<Voice> effects_;
  Voice music_;
  std::string musicFile_;
  bool musicPlaying_ = false;
  bool musicPaused_ = false;
  float musicVolume_ = 1.f;
  float effectsVolume_ = 1.f;
  unsigned nextId_ = 1;
};

}  // namespace varnok::window
