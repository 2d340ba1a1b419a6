#pragma once
// The stone sound and the background-music hooks of start-up and the app delegate. The app
// has no music track: "playing" music only makes sure none is left running.

// Plays "sound/02.ogg" once when effect sound is on in the user's configuration byte.
void SoundPutDol();
// Logs "LoadScene::playBackgroundMusic" and, unless music is off, stops the engine's
// background music (keeping its data).
void playBackgroundMusic();
// Nothing when music is off; otherwise stores the track in AppIni and calls the above.
void playBackgroundMusic(int track);
// Stops the background music (keeping its data).
void stopBackgroundMusic();
