/*
 * Wraps the audio engine behind the user's settings, which are read anew on each call that depends
 * on them.
 */
#include "ui/SoundHelpers.h"

#include "platform/core/Log.h"
#include "platform/scene/Audio.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"

void SoundPutDol() {
  if (CheckEffectSound(AppUserInfo::getInstance()->ConfigByte))
    varnok::scene::Audio().playEffect("sound/02.ogg", false, 1.0f, 0.0f, 1.0f);
}

void playBackgroundMusic() {
  varnok::platform::LogText("LoadScene::playBackgroundMusic", "");
  if (!AppIni::getInstance()->GetMusicOff()) varnok::scene::Audio().stopBackgroundMusic(false);
}

void playBackgroundMusic(int track) {
  // With music off, the stored track number stays as it was.
  if (AppIni::getInstance()->GetMusicOff()) return;
  AppIni::getInstance()->BackgroundMusicTrack = track;
  playBackgroundMusic();
}

// Unlike the hooks above, this does not consult the music setting.
void stopBackgroundMusic() { varnok::scene::Audio().stopBackgroundMusic(false); }
