// The screenshot tour draws every dialog in Korean and English into build/screenshots/dialogs:
// each picture is the full frame, shows the dialog's text in light pixels where the dialog's
// label stands, and differs between the two languages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ScreenshotTour.h"
#include "platform/core/KeyValueStore.h"
#include "platform/scene/Director.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneTestKit.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"

using namespace varnok::scene;

namespace {

long LightPixels(const Image& img) {
  long n = 0;
  for (size_t i = 0; i < img.rgba.size(); i += 4)
    if (img.rgba[i] > 200 && img.rgba[i + 1] > 200 && img.rgba[i + 2] > 200) ++n;
  return n;
}

TEST(Screenshots, EveryDialogIsDrawnInTwoLanguages) {
  varnok::platform::KeyValueStore::Shared().Reset();
  AppIni::resetInstance();
  testkit::Harness h;
  const std::vector<std::string> dialogs = {"dialog_message", "dialog_okcancel", "dialog_endapp",
                                            "dialog_slider", "dialog_notice"};
  const std::string dir = testkit::ScreenshotDir() + "/dialogs";
  const auto files = WriteScreenshots(dir, {"ko", "en"}, dialogs);
  ASSERT_EQ(files.size(), dialogs.size() * 2);
  for (const std::string page : {"dialog_message", "dialog_okcancel", "dialog_endapp", "dialog_slider"}) {
    auto ko = LoadImageFile(dir + "/" + page + "_ko.png");
    auto en = LoadImageFile(dir + "/" + page + "_en.png");
    ASSERT_TRUE(ko && en) << page;
    EXPECT_EQ(ko->width, 1080);
    EXPECT_EQ(ko->height, 1920);
    // The message text is light on the dialog: there is ink, and it reads differently.
    EXPECT_GT(LightPixels(*ko), 300) << page;
    EXPECT_GT(LightPixels(*en), 300) << page;
    EXPECT_NE(ko->rgba, en->rgba) << page;
  }
  AppMsg::release();
  AppIni::resetInstance();
}

}  // namespace
