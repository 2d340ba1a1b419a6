/*
 * Plays WAV sounds by mixing one music voice and a list of effect voices into SDL's output buffer.
 * load resolves a name, converts the file to 44100 Hz 16-bit stereo and caches the samples, which
 * voices share by pointer. The device calls mix on its own thread while the program changes voices
 * and volumes, so both sides take mutex_. The mutex is not recursive: load locks it itself and has
 * to be called before the caller locks.
 */
#include "platform/window/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace varnok::window {

namespace {
constexpr int kRate = 44100;
constexpr size_t kMaxSamples = static_cast<size_t>(kRate) * 2 * 600;  // ten minutes of stereo

void Callback(void* self, Uint8* stream, int bytes) {
  // A stereo frame is two 16-bit samples, four bytes: a 4096-byte buffer asks for 1024 frames.
  static_cast<SdlAudio*>(self)->mix(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

std::string WithExtension(const std::string& name, const std::string& ext) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/click" becomes "a.b/click.wav", while
  // "a/click.mp3" becomes "a/click.wav".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
  return name.substr(0, dot) + ext;
}
}  // namespace

SdlAudio::SdlAudio(bool withDevice) {
  if (!withDevice) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    VLOG("no audio: %s; sounds are silent", SDL_GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = Callback;
  want.userdata = this;
  // The final 0 allows no change to the requested format, so SDL converts for the device and mix
  // can rely on 16-bit stereo.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    VLOG("no audio device: %s; sounds are silent", SDL_GetError());
    // device_ stays 0 here and the destructor then skips its own quit, so the subsystem is
    // released once.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // SDL opens devices paused; this starts the callbacks.
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) {
    // Closing waits for a running callback, so mix cannot touch the members once they are being
    // destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

std::string SdlAudio::ResolveSound(const std::string& name) {
  if (name.empty()) return std::string();
  auto& assets = platform::Assets::Shared();
  std::vector<std::string> tries = {name, WithExtension(name, ".wav")};
  // Iterates over a copy, since push_back on the list being walked could invalidate the iterators.
  // "sound/a.mp3" leads to "sound/a.wav" and then "sounds/a.wav"; entries not ending in .wav are
  // passed over below.
  for (const std::string& n : std::vector<std::string>(tries)) {
    if (n.rfind("sound/", 0) == 0) tries.push_back("sounds/" + n.substr(6));
    else if (n.rfind("sounds/", 0) == 0) tries.push_back("sound/" + n.substr(7));
  }
  for (const std::string& n : tries) {
    const size_t dot = n.find_last_of('.');
    if (dot == std::string::npos || n.substr(dot) != ".wav") continue;
    if (assets.Exists(n)) return assets.FullPath(n);
  }
  return std::string();
}

SdlAudio::Samples SdlAudio::load(const std::string& file) {
  {
    // Held only for the lookup, so decoding a file does not block the audio callback. Two threads
    // may decode the same file at once; the later result is kept in the cache.
    std::lock_guard<std::mutex> lock(mutex_);
    auto hit = decoded_.find(file);
    if (hit != decoded_.end()) return hit->second;
  }
  Samples result;
  const std::string path = ResolveSound(file);
  if (path.empty()) {
    VLOG("sound not found, silent: %s", file.c_str());
  } else {
    SDL_AudioSpec form{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &form, &buf, &len)) {
      VLOG("sound %s cannot be read: %s", path.c_str(), SDL_GetError());
    } else {
      SDL_AudioCVT cvt;
      // SDL converts in place and needs len * len_mult bytes of room, and the limit is applied to
      // that buffer. One second of 22050 Hz 16-bit mono grows from 44100 to 176400 bytes.
      if (SDL_BuildAudioCVT(&cvt, form.format, form.channels, form.freq, AUDIO_S16SYS, 2, kRate) < 0 ||
          static_cast<size_t>(len) * static_cast<size_t>(std::max(1, cvt.len_mult)) > kMaxSamples * 2) {
        VLOG("sound %s has a form that cannot be played", path.c_str());
      } else {
        std::vector<Uint8> work(static_cast<size_t>(len) * static_cast<size_t>(std::max(1, cvt.len_mult)));
        std::memcpy(work.data(), buf, len);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(len);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
          VLOG("sound %s cannot be converted: %s", path.c_str(), SDL_GetError());
        } else {
          const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
          // Clearing the lowest bit keeps whole left-right pairs: 14 bytes hold 7 samples, of
          // which 6 are kept. mix depends on this even length.
          auto samples = std::make_shared<std::vector<int16_t>>(bytes / 2 & ~static_cast<size_t>(1));
          std::memcpy(samples->data(), work.data(), samples->size() * 2);
          result = samples;
        }
      }
      SDL_FreeWAV(buf);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // A null result is cached as well, so a bad file is logged once rather than at each play.
  decoded_[file] = result;
  return result;
}

void SdlAudio::mix(int16_t* out, int frames) {
  // Voices are summed in 32 bits and limited to the 16-bit range only at the end, so loud overlaps
  // flatten instead of wrapping round.
  std::vector<int32_t> acc(static_cast<size_t>(std::max(0, frames)) * 2, 0);
  std::lock_guard<std::mutex> lock(mutex_);
  auto play = [&](Voice& v, float volume) {
    if (!v.samples || v.samples->empty()) return false;
    const auto& s = *v.samples;
    for (size_t i = 0; i < acc.size(); i += 2) {
      if (v.at + 1 >= s.size()) {
        // False means the voice has ended and is to be dropped; what it added earlier in this
        // buffer is still heard.
        if (!v.loop) return false;
        v.at = 0;
      }
      acc[i] += static_cast<int32_t>(static_cast<float>(s[v.at]) * volume * v.left);
      acc[i + 1] += static_cast<int32_t>(static_cast<float>(s[v.at + 1]) * volume * v.right);
      v.at += 2;
    }
    return true;
  };
  // Paused music is not advanced and resumes where it stopped. A missing sound clears
  // musicPlaying_ on its first mix.
  if (musicPlaying_ && !musicPaused_ && !play(music_, musicVolume_)) musicPlaying_ = false;
  effects_.erase(std::remove_if(effects_.begin(), effects_.end(),
                                [&](Voice& v) { return !play(v, effectsVolume_); }),
                 effects_.end());
  for (size_t i = 0; i < acc.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
}

unsigned SdlAudio::playEffect(const std::string& file, bool loop, float, float pan, float gain) {
  Samples s = load(file);
  std::lock_guard<std::mutex> lock(mutex_);
  // A silent sound gets an id too, and stopping it later simply finds nothing.
  const unsigned id = nextId_++;
  if (!s) return id;
  Voice v;
  v.id = id;
  v.samples = s;
  v.loop = loop;
  const float g = std::clamp(gain, 0.f, 1.f), p = std::clamp(pan, -1.f, 1.f);
  // The centre leaves both sides at full gain and panning lowers only the far side: gain 1 with
  // pan 0.5 gives left 0.5 and right 1.
  v.left = g * std::min(1.f, 1.f - p);
  v.right = g * std::min(1.f, 1.f + p);
  effects_.push_back(v);
  return id;
}

void SdlAudio::stopEffect(unsigned id) {
  std::lock_guard<std::mutex> lock(mutex_);
  effects_.erase(std::remove_if(effects_.begin(), effects_.end(), [&](const Voice& v) { return v.id == id; }),
                 effects_.end());
}

void SdlAudio::stopAllEffects() {
  std::lock_guard<std::mutex> lock(mutex_);
  effects_.clear();
}

void SdlAudio::preloadEffect(const std::string& file) { load(file); }

void SdlAudio::playBackgroundMusic(const std::string& file, bool loop) {
  Samples s = load(file);
  std::lock_guard<std::mutex> lock(mutex_);
  music_ = Voice();
  music_.samples = s;
  music_.loop = loop;
  musicFile_ = file;
  musicPlaying_ = true;
  musicPaused_ = false;
}

void SdlAudio::stopBackgroundMusic(bool releaseData) {
  std::lock_guard<std::mutex> lock(mutex_);
  musicPlaying_ = false;
  musicPaused_ = false;
  music_.at = 0;
  if (releaseData) {
    // Effects still playing the same file hold their own pointer to the samples, so they are not
    // cut off.
    decoded_.erase(musicFile_);
    music_.samples.reset();
  }
}

void SdlAudio::pauseBackgroundMusic() {
  std::lock_guard<std::mutex> lock(mutex_);
  musicPaused_ = true;
}

void SdlAudio::resumeBackgroundMusic() {
  std::lock_guard<std::mutex> lock(mutex_);
  musicPaused_ = false;
}

bool SdlAudio::isBackgroundMusicPlaying() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return musicPlaying_ && !musicPaused_;
}

void SdlAudio::setBackgroundMusicVolume(float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  musicVolume_ = std::clamp(volume, 0.f, 1.f);
}

void SdlAudio::setEffectsVolume(float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  effectsVolume_ = std::clamp(volume, 0.f, 1.f);
}

size_t SdlAudio::playingEffects() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A finished effect is counted until the mix that reaches its end removes it.
  return effects_.size();
}

}  // namespace varnok::window
