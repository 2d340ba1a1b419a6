#pragma once
// Sound effects and background music as an interface; the default is silent and records
// what it was asked so tests can see it.
#include <memory>
#include <string>
#include <vector>

namespace varnok::scene {

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;
  // Plays an effect; returns its id.
  virtual unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                              float gain) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void stopAllEffects() = 0;
  virtual void preloadEffect(const std::string& file) = 0;
  virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
  // Stops the music; releaseData also frees the decoded track.
  virtual void stopBackgroundMusic(bool releaseData) = 0;
  virtual void pauseBackgroundMusic() = 0;
  virtual void resumeBackgroundMusic() = 0;
  virtual bool isBackgroundMusicPlaying() const = 0;
  virtual void setBackgroundMusicVolume(float volume) = 0;
  virtual void setEffectsVolume(float volume) = 0;
};

// The silent engine: remembers every request in order.
class SilentAudio : public AudioEngine {
 public:
  struct Call {
    std::string what;  // "playEffect", "stopBackgroundMusic", ...
    std::string file;
    bool flag = false;  // loop or releaseData
    float value = 0;    // gain or volume
  };
  unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                      float gain) override;
  void stopEffect(unsigned id) override;
  void stopAllEffects() override;
  void preloadEffect(const std::string& file) override;
  void playBackgroundMusic(const std::string& file, bool loop) override;
  void stopBackgroundMusic(bool releaseData) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  bool isBackgroundMusicPlaying() const override { return musicPlaying_; }
  void setBackgroundMusicVolume(float volume) override;
  void setEffectsVolume(float volume) override;

  const std::vector<Call>& calls() const { return calls_; }
  // How many recorded calls have this name.
  size_t count(const std::string& what) const;
  void clear() { calls_.clear(); }
  float musicVolume() const { return musicVolume_; }
  float effectsVolume() const { return effectsVolume_; }

 private:
  std::vector<Call> calls_;
  unsigned nextId_ = 1;
  bool musicPlaying_ = false;
  float musicVolume_ = 1.f;
  float effectsVolume_ = 1.f;
};

// The installed audio engine (a SilentAudio until another is installed).
AudioEngine& Audio();
// Installs an engine; null restores a fresh SilentAudio.
void InstallAudio(std::shared_ptr<AudioEngine> engine);
// The installed engine as a SilentAudio, or null when another kind is installed.
SilentAudio* SilentAudioOrNull();

}  // namespace varnok::scene
