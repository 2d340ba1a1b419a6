// The SDL audio engine: WAV effects and music mixed into the output, sound names of the code
// resolved to WAV files, the effect setting respected, and silence (never an error) without a
// device.
#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/KeyValueStore.h"
#include "platform/scene/Audio.h"
#include "platform/window/SdlAudio.h"
#include "settings/AppUserInfo.h"
#include "ui/SoundHelpers.h"

using varnok::window::SdlAudio;

namespace {

// Feeds generated WAV files to the sound engine and measures what comes out. The helpers build
// each file byte by byte, the fixture writes them to a temporary directory and points the shared
// Assets at it, and the tests pull frames out of the mixer by hand. Pulling frames also moves
// playback on, so the order and size of the reads decide what each check hears.
void PutLe(std::string& out, uint32_t v, int bytes) {
  // Low byte first, as WAV wants it: 441 (0x01B9) in two bytes is B9 01.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A mono 16-bit WAV of a 440 Hz tone.
std::string ToneWav(int rate, int samples) {
  std::string data;
  // The amplitude of 12000 is what the tests' "louder than 8000" rests on. A negative sample
  // passes through int16_t to uint16_t, so -1 is written as FF FF.
  for (int i = 0; i < samples; ++i)
    PutLe(data, static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(i * 2 * M_PI * 440 / rate))), 2);
  std::string out = "RIFF";
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36. With 441 samples the field is 36 + 882 = 918.
  PutLe(out, static_cast<uint32_t>(36 + data.size()), 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, static_cast<uint32_t>(rate), 4);
  // Bytes per second, then bytes per frame, then bits per sample; one mono frame is 2 bytes.
  PutLe(out, static_cast<uint32_t>(rate * 2), 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, static_cast<uint32_t>(data.size()), 4);
  return out + data;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Poco::TemporaryFile::tempName();
    Poco::File(dir_ + "/sound").createDirectories();
    Poco::File(dir_ + "/sounds").createDirectories();
    std::ofstream(dir_ + "/sound/02.wav", std::ios::binary) << ToneWav(22050, 2205);  // 0.1 s
    std::ofstream(dir_ + "/sounds/music.wav", std::ios::binary) << ToneWav(44100, 441);
    std::ofstream(dir_ + "/sound/broken.wav", std::ios::binary) << "RIFF....WAVEjunk";
    // Assets is shared by the whole process, so its root and paths are kept here and put back in
    // TearDown.
    auto& a = varnok::platform::Assets::Shared();
    oldRoot_ = a.Root();
    oldPaths_ = a.SearchPaths();
    a.SetRoot(dir_);
    // With no search paths, sounds can only be found under the temporary root.
    a.SetSearchPaths({});
  }
  void TearDown() override {
    varnok::scene::InstallAudio(nullptr);
    auto& a = varnok::platform::Assets::Shared();
    a.SetRoot(oldRoot_);
    a.SetSearchPaths(oldPaths_);
    Poco::File(dir_).remove(true);
  }
  // The loudest sample of the next n frames.
  static int Peak(SdlAudio& audio, int frames) {
    // The mixer writes two samples per frame, left and right.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    audio.mix(out.data(), frames);
    int peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
  }

  std::string dir_;
  std::string oldRoot_;
  std::vector<std::string> oldPaths_;
};

TEST_F(AudioTest, SoundNamesOfTheCodeResolveToWavFiles) {
  // The extension gives way to .wav, and sound/ and sounds/ stand in for each other; a name found
  // in neither gives an empty string.
  EXPECT_EQ(SdlAudio::ResolveSound("sound/02.ogg"), dir_ + "/sound/02.wav");
  EXPECT_EQ(SdlAudio::ResolveSound("sounds/02.wav"), dir_ + "/sound/02.wav");
  EXPECT_EQ(SdlAudio::ResolveSound("sound/music.mp3"), dir_ + "/sounds/music.wav");
  EXPECT_EQ(SdlAudio::ResolveSound("sound/none.ogg"), "");
  EXPECT_EQ(SdlAudio::ResolveSound(""), "");
}

TEST_F(AudioTest, EffectsAndMusicAreMixedUntilTheyEndOrStop) {
  SdlAudio audio(false);
  EXPECT_EQ(Peak(audio, 512), 0);
  audio.playEffect("sound/02.ogg", false, 1, 0, 1);
  EXPECT_EQ(audio.playingEffects(), 1u);
  EXPECT_GT(Peak(audio, 512), 8000);
  // 0.1 s at 22.05 kHz becomes 4410 frames at 44.1 kHz; then the effect is over.
  Peak(audio, 4410);
  // The first read took 512 of the 4410 frames, so the second one ran 512 frames past the end.
  EXPECT_EQ(audio.playingEffects(), 0u);
  EXPECT_EQ(Peak(audio, 512), 0);
  audio.setEffectsVolume(0);
  audio.playEffect("sound/02.ogg", false, 1, 0, 1);
  EXPECT_EQ(Peak(audio, 512), 0);
  audio.setEffectsVolume(1);
  // The muted effect has most of its frames left and would be heard at volume 1, hiding whether
  // the music plays.
  audio.stopAllEffects();
  audio.playBackgroundMusic("sound/music.ogg", true);
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  EXPECT_GT(Peak(audio, 44100), 8000);  // a looping track outlasts its 441 frames
  EXPECT_GT(Peak(audio, 512), 8000);
  audio.pauseBackgroundMusic();
  EXPECT_EQ(Peak(audio, 512), 0);
  audio.resumeBackgroundMusic();
  EXPECT_GT(Peak(audio, 512), 8000);
  audio.stopBackgroundMusic(true);
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  EXPECT_EQ(Peak(audio, 512), 0);
}

TEST_F(AudioTest, MissingOrBrokenSoundsAreSilent) {
  SdlAudio audio(false);
  // A missing effect still gets a non-zero id, but does not count as playing.
  EXPECT_NE(audio.playEffect("sound/none.ogg", false, 1, 0, 1), 0u);
  audio.playEffect("sound/broken.wav", false, 1, 0, 1);
  audio.playBackgroundMusic("sound/none.ogg", true);
  EXPECT_EQ(Peak(audio, 512), 0);
  EXPECT_EQ(audio.playingEffects(), 0u);
}

TEST_F(AudioTest, TheStoneSoundFollowsTheEffectSetting) {
  auto audio = std::make_shared<SdlAudio>(false);
  varnok::scene::InstallAudio(audio);
  AppUserInfo::getInstance()->ConfigByte = 0x00;  // effects off
  SoundPutDol();
  EXPECT_EQ(audio->playingEffects(), 0u);
  AppUserInfo::getInstance()->ConfigByte = 0x01;  // effects on
  SoundPutDol();
  EXPECT_EQ(audio->playingEffects(), 1u);
  // A loud peak also shows that the name SoundPutDol asks for was found among the fixture's files.
  EXPECT_GT(Peak(*audio, 512), 8000);
}

TEST_F(AudioTest, WithoutADeviceTheEngineIsSilentNotAnError) {
  // CI machines have no sound card: opening the device may fail, playing must not.
  SdlAudio audio(true);
  audio.playEffect("sound/02.ogg", false, 1, 0, 1);
  audio.playBackgroundMusic("sound/music.ogg", true);
  // The playing state holds whether or not a device was opened.
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  audio.stopBackgroundMusic(false);
  audio.stopAllEffects();
  EXPECT_EQ(audio.playingEffects(), 0u);
}

}  // namespace
