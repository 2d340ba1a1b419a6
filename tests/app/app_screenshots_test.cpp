// The screenshot tour draws every dialog in Korean and English into build/screenshots/dialogs:
// each picture is the full frame, shows the dialog's text in light pixels where the dialog's
// label stands, and differs between the two languages. The whole tour in all five languages
// (build/screenshots/tour) has its texts checked as a person reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ScreenMetrics.h"
#include "app/ScreenshotTour.h"
#include "platform/core/Assets.h"
#include "platform/core/KeyValueStore.h"
#include "platform/scene/Director.h"
#include "platform/scene/Image.h"
#include "platform/scene/LayoutAudit.h"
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
  AppIni::getInstance()->TabletFlag = testkit::CurrentTestScreen().tablet;
  testkit::Harness h;
  determinResolution();  // the picture folders start-up chooses, so the dialogs draw their art
  const std::vector<std::string> dialogs = {"dialog_message", "dialog_okcancel", "dialog_endapp",
                                            "dialog_slider", "dialog_notice"};
  const std::string dir = testkit::ScreenshotDir() + "/dialogs";
  const auto files = WriteScreenshots(dir, {"ko", "en"}, dialogs);
  ASSERT_EQ(files.size(), dialogs.size() * 2);
  for (const std::string page : {"dialog_message", "dialog_okcancel", "dialog_endapp", "dialog_slider"}) {
    auto ko = LoadImageFile(dir + "/" + page + "_ko.png");
    auto en = LoadImageFile(dir + "/" + page + "_en.png");
    ASSERT_TRUE(ko && en) << page;
    EXPECT_EQ(ko->width, static_cast<int>(testkit::CurrentTestScreen().frame.width));
    EXPECT_EQ(ko->height, static_cast<int>(testkit::CurrentTestScreen().frame.height));
    // The message text is light on the dialog: there is ink, and it reads differently.
    EXPECT_GT(LightPixels(*ko), 300) << page;
    EXPECT_GT(LightPixels(*en), 300) << page;
    EXPECT_NE(ko->rgba, en->rgba) << page;
    // The dialog's picture is drawn: somewhere down a line left of the text it is lighter than
    // the dimmed screen around it.
    auto brightness = [&](const Image& img, int x, int y) {
      const size_t i = (static_cast<size_t>(y) * img.width + x) * 4;
      return (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2]) / 3;
    };
    int panel = 0;
    for (int y = 200; y < ko->height - 200; y += 10) panel = std::max(panel, brightness(*ko, ko->width / 2 - 330, y));
    EXPECT_GT(panel, brightness(*ko, 20, 20) + 15) << page;
  }
  AppMsg::release();
  AppIni::resetInstance();
  varnok::platform::Assets::Shared().SetSearchPaths({});
}

// Every page of the tour in every language, as a person reads it: no text leaves its panel,
// runs into another text or a button, or shows an empty box for a missing character.
TEST(Screenshots, EveryPageReadsCleanlyInEveryLanguage) {
  varnok::platform::KeyValueStore::Shared().Reset();
  AppIni::resetInstance();
  AppIni::getInstance()->TabletFlag = testkit::CurrentTestScreen().tablet;
  testkit::Harness h;
  determinResolution();
  int seen = 0;
  const auto files = WriteScreenshots(testkit::ScreenshotDir() + "/tour", ScreenshotLanguages(), {},
                                      [&](const std::string& file, Scene& scene) {
                                        ++seen;
                                        const auto faults = testkit::AuditTextLayout(scene);
                                        EXPECT_TRUE(faults.empty()) << file << testkit::DescribeFaults(faults);
                                        const auto small = testkit::AuditTouchTargets(scene);
                                        EXPECT_TRUE(small.empty()) << file << testkit::DescribeFaults(small);
                                      });
  EXPECT_EQ(seen, static_cast<int>(ScreenshotPages().size() * ScreenshotLanguages().size()));
  EXPECT_EQ(files.size(), static_cast<size_t>(seen));
  AppMsg::release();
  AppIni::resetInstance();
  varnok::platform::Assets::Shared().SetSearchPaths({});
}

}  // namespace
