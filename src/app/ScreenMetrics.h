#pragma once
// The screen's shape and class, the content scale factor and the image directories chosen
// from it. Every function reads the engine's view anew; nothing is cached.
#include <string>

#include "platform/scene/Geometry.h"

// One row of the resolution resource table: a screen size and its picture directory.
struct ResolutionResource {
  varnok::scene::Size size;
  std::string directory;
};
// The four rows: portrait large 1080x1920 and small 540x960, landscape large 1920x1080 and
// small 960x540; directories "large" and "small".
extern const ResolutionResource kPortraitLarge;
extern const ResolutionResource kPortraitSmall;
extern const ResolutionResource kLandscapeLarge;
extern const ResolutionResource kLandscapeSmall;

// True when the view's frame is taller than wide (a square frame counts as landscape).
bool CheckPortraitScreen();
// Frame width / frame height.
float GetScreenRate();
// Design width / design height.
float GetDesignResolutionRate();
// GetScreenRate() + 1 - GetDesignResolutionRate(): 1 for a screen of the design's shape,
// more for a wider one.
float GetDesignScreenRate();
// True for the large class: portrait frames at least 1080 wide, landscape frames at least
// 1080 high.
bool IsLargeScreenClass();
// The table row of the device's orientation and class.
const ResolutionResource& PickResolutionResource();
// Sets the content scale factor: the larger of row height / design height and row width /
// design width (1.0 large, 0.5 small); logs the frame size and type.
void SetDesignResolutionSize();
// Stores AppIni::ResolutionType: 1 for the large class, 0 for the small one.
void setResolutionType();
// Chooses the resource directory and the asset search paths, the default font, the image
// directory, and stores the device language in "Language" when none is stored.
void determinResolution();
// The phone type of account requests: always 0 (defined with the requests, net/Requests.cpp).
int GetPhonetype();
// Asks the device for portrait (true) or landscape (false).
void ChangeWindowResolution(bool portrait);
