/*
 * Derives the screen's orientation, size class and ratios from the director's view, and sets up
 * scaling and asset folders from them. The frame size picks one of four table rows; the row gives
 * the content scale factor and the picture directory. SetDesignResolutionSize needs the view's
 * design size to be set beforehand, while determinResolution stores the class in AppIni and adds
 * the search paths.
 */
#include "app/ScreenMetrics.h"

#include <algorithm>

#include "device/DeviceServices.h"
#include "platform/core/Assets.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "settings/Language.h"

using namespace varnok::scene;

const ResolutionResource kPortraitLarge{Size(1080, 1920), "large"};
const ResolutionResource kPortraitSmall{Size(540, 960), "small"};
const ResolutionResource kLandscapeLarge{Size(1920, 1080), "large"};
const ResolutionResource kLandscapeSmall{Size(960, 540), "small"};

namespace {
FrameView* View() {
  FrameView* v = Director::getInstance()->getView();
  if (!v) {
    // Screen questions before the view exists get the design portrait answer.
    static FrameView fallback("Varnok", Size(1080, 1920));
    // The fallback is static, so the pointer stays valid after the return.
    return &fallback;
  }
  return v;
}
}  // namespace

bool CheckPortraitScreen() {
  const Size f = View()->getFrameSize();
  return f.width < f.height;
}

float GetScreenRate() {
  const Size f = View()->getFrameSize();
  // A frame without height gives 0 instead of a division by zero. A 1080 x 1920 frame gives
  // 0.5625.
  return f.height > 0 ? f.width / f.height : 0.f;
}

float GetDesignResolutionRate() {
  const Size d = View()->getDesignResolutionSize();
  return d.height > 0 ? d.width / d.height : 0.f;
}

// With a 1080 x 1920 design, a 1200 x 1920 frame gives 0.625 + 1 - 0.5625 = 1.0625.
float GetDesignScreenRate() { return GetScreenRate() + 1.0f - GetDesignResolutionRate(); }

bool IsLargeScreenClass() {
  const Size f = View()->getFrameSize();
  // Both branches test the shorter side against 1080: a 1080 x 1920 frame is large, a 1079 x 1920
  // frame is small.
  return CheckPortraitScreen() ? f.width >= kPortraitLarge.size.width
                               : f.height >= kLandscapeLarge.size.height;
}

const ResolutionResource& PickResolutionResource() {
  const bool large = IsLargeScreenClass();
  if (CheckPortraitScreen()) return large ? kPortraitLarge : kPortraitSmall;
  return large ? kLandscapeLarge : kLandscapeSmall;
}

void SetDesignResolutionSize() {
  const Size frame = View()->getFrameSize();
  const Size design = View()->getDesignResolutionSize();
  const ResolutionResource& row = PickResolutionResource();
  // The factor stays 1 when the design size has a zero side. Otherwise a 540 x 960 row over a 1080
  // x 1920 design gives max(960/1920, 540/1080) = 0.5.
  float factor = 1.f;
  if (design.width > 0 && design.height > 0)
    factor = std::max(row.size.height / design.height, row.size.width / design.width);
  // The type logged here is the one already stored in AppIni; this function does not update it.
  VLOG("frameSize resolution : %.2f, %.2f Type %d", static_cast<double>(frame.width),
       static_cast<double>(frame.height), AppIni::getInstance()->ResolutionType);
  Director::getInstance()->setContentScaleFactor(factor);
}

void setResolutionType() { AppIni::getInstance()->ResolutionType = IsLargeScreenClass() ? 1 : 0; }

void determinResolution() {
  VLOG("determinResolution start");
  const Size frame = View()->getFrameSize();
  const Size design = View()->getDesignResolutionSize();
  VLOG("designedResolution %0.0f x  %0.0f", static_cast<double>(design.width),
       static_cast<double>(design.height));
  // Stored before the log line below, which prints it.
  setResolutionType();
  // A 1080 x 1920 frame gives "images/large", a 540 x 960 one "images/small".
  const std::string resourceDirectory = "images/" + PickResolutionResource().directory;
  VLOG("frameSize resolution : %.2f, %.2f Type %d", static_cast<double>(frame.width),
       static_cast<double>(frame.height), AppIni::getInstance()->ResolutionType);
  auto& assets = varnok::platform::Assets::Shared();
  for (const std::string& p : {std::string("imagefont"), std::string("images"), resourceDirectory,
                               resourceDirectory + "/emoticon"})
    assets.AddSearchPath(p);
  AppIni* ini = AppIni::getInstance();
  ini->ResourceDirectory = resourceDirectory;
  const std::string deviceLanguage = GetLanguage();
  VLOG("determinResolution lang %s", deviceLanguage.c_str());
  // The font follows the language set in AppIni, not the device language read just above.
  SetDefaultFontNameByLanguage(ini->Language);
  ini->ImageDirectory = "images";
  auto& store = varnok::platform::KeyValueStore::Shared();
  // A stored language that is not empty is kept, so the device language counts only when there is
  // none. If the device reports nothing either, "ko" is stored.
  if (!store.Has("Language") || store.GetText("Language").empty()) {
    store.SetText("Language", deviceLanguage.empty() ? "ko" : deviceLanguage);
    store.Flush();
  }
  assets.AddSearchPath("flag");
}

// Orientation code 0 is portrait and 1 is landscape.
void ChangeWindowResolution(bool portrait) { setOrientationDevice(portrait ? 0 : 1); }
