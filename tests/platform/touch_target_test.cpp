// Touch targets a finger can hit: the least touch size follows the screen's density (48 dp on
// a 6-inch 1080 x 1920 phone is more points than on a 10-inch 1200 x 1920 tablet, and the
// tablet's wider pixels count across), the audit names each visible button whose touch area
// is smaller, and a small button with a minimum touch size takes taps around its picture but
// never a tap on its neighbour's picture.
#include <gtest/gtest.h>

#include <cmath>

#include "PngFixture.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/Image.h"
#include "platform/scene/LayoutAudit.h"
#include "platform/scene/Layer.h"
#include "platform/scene/SceneTestKit.h"

using namespace varnok::scene;
namespace tk = varnok::scene::testkit;

namespace {

class TouchTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    Image face;
    face.width = 60;
    face.height = 60;
    face.rgba.assign(60 * 60 * 4, 200);
    ASSERT_TRUE(SavePng(face, assets.path() + "/face.png"));
  }
  // A button of the size at the point, counting its taps.
  ControlButton* Button(Scene* scene, const Size& size, const Vec2& at, int* taps) {
    auto b = ControlButton::create(Scale9Sprite::create("face.png").get());
    b->setPreferredSize(size);
    b->setPosition(at);
    b->addTargetWithActionForControlEvents(
        nullptr, [taps](Node*, ControlEvent) { ++*taps; }, kControlEventTouchUpInside);
    scene->addChild(b.get());
    return b.get();
  }
  scenetest::AssetDir assets;
};

TEST_F(TouchTargets, TheLeastSizeFollowsTheScreensDensityAndShape) {
  {
    tk::Harness h;  // portrait 1080 x 1920
    // 6 inches over 2203 pixels: 367 pixels an inch, 48 dp = 110 pixels = 110 points.
    const Size phone = tk::MinimumTouchSize(tk::kPhone6Inch);
    EXPECT_NEAR(phone.width, 110.1f, 0.2f);
    EXPECT_NEAR(phone.height, 110.1f, 0.2f);
    // 10 inches over 2264 pixels: 226 an inch, 48 dp = 68 pixels; 1200 pixels across 1080 points.
    const Size tablet = tk::MinimumTouchSize(tk::kTablet10Inch);
    EXPECT_NEAR(tablet.height, 67.9f, 0.2f);
    EXPECT_NEAR(tablet.width, 67.9f * 1080 / 1200, 0.2f);
  }
  {
    tk::Harness h(Size(1920, 1080), Size(1920, 1080));  // the phone turned
    const Size phone = tk::MinimumTouchSize(tk::kPhone6Inch);
    EXPECT_NEAR(phone.width, 110.1f, 0.2f);
    EXPECT_NEAR(phone.height, 110.1f, 0.2f);
    const Size tablet = tk::MinimumTouchSize(tk::kTablet10Inch);
    EXPECT_NEAR(tablet.width, 67.9f, 0.2f);
    EXPECT_NEAR(tablet.height, 67.9f * 1080 / 1200, 0.2f);
  }
}

TEST_F(TouchTargets, TheAuditNamesSmallButtonsUntilTheirTouchAreaIsLargeEnough) {
  tk::Harness h;
  Scene* scene = h.runEmptyScene();
  int taps = 0;
  ControlButton* big = Button(scene, Size(200, 120), Vec2(300, 300), &taps);
  ControlButton* small = Button(scene, Size(90, 60), Vec2(700, 300), &taps);
  // A scaled parent counts: 200 x 120 at 0.5 is 100 x 60 on the screen.
  auto popup = Layer::create();
  popup->setScale(0.5f);
  scene->addChild(popup.get());
  auto scaled = ControlButton::create(Scale9Sprite::create("face.png").get());
  scaled->setPreferredSize(Size(200, 120));
  scaled->setPosition(Vec2(1000, 2000));
  popup->addChild(scaled.get());
  // Hidden buttons do not count.
  Button(scene, Size(20, 20), Vec2(100, 1500), &taps)->setVisible(false);
  h.frames(1);

  auto phone = tk::AuditTouchTargets(*scene, tk::kPhone6Inch);
  ASSERT_EQ(phone.size(), 2u) << tk::DescribeFaults(phone);
  EXPECT_NE(phone[0].find("90 x 60 points; a finger needs 111 x 111 on a 6-inch"), std::string::npos) << phone[0];
  EXPECT_NE(phone[1].find("100 x 60 points"), std::string::npos) << phone[1];
  // On the tablet 90 x 60 is still too low, 200 x 120 fits.
  auto tablet = tk::AuditTouchTargets(*scene, tk::kTablet10Inch);
  ASSERT_EQ(tablet.size(), 2u) << tk::DescribeFaults(tablet);

  small->setMinimumTouchSize(Size(112, 112));
  scaled->setMinimumTouchSize(Size(112, 112));
  EXPECT_TRUE(tk::AuditTouchTargets(*scene, tk::kPhone6Inch).empty());
  // A button half off the window cannot be reached, whatever its size.
  big->setPosition(Vec2(1060, 300));
  auto off = tk::AuditTouchTargets(*scene, tk::kPhone6Inch);
  ASSERT_EQ(off.size(), 1u) << tk::DescribeFaults(off);
  EXPECT_NE(off[0].find("[960..1160 x 240..360] lies partly outside the window"), std::string::npos) << off[0];
  big->setPosition(Vec2(300, 300));
  EXPECT_TRUE(tk::AuditTouchTargets(*scene, tk::kTablet10Inch).empty());
}

TEST_F(TouchTargets, TheMarginTakesTapsAroundThePictureButNotOnANeighbour) {
  tk::Harness h;
  Scene* scene = h.runEmptyScene();
  int smallTaps = 0, neighbourTaps = 0;
  ControlButton* small = Button(scene, Size(60, 60), Vec2(500, 500), &smallTaps);
  // The neighbour's picture begins 40 points right of the small button's centre.
  Button(scene, Size(100, 100), Vec2(590, 500), &neighbourTaps);
  h.frames(1);
  // Without a minimum only the picture counts.
  tk::TapAt(Vec2(500, 545));
  EXPECT_EQ(smallTaps, 0);
  small->setMinimumTouchSize(Size(120, 120));
  const Rect area = small->getTouchArea();
  EXPECT_FLOAT_EQ(area.size.width, 120);
  EXPECT_FLOAT_EQ(area.getMidX(), 500);
  tk::TapAt(Vec2(500, 545));  // above the picture, inside the margin
  tk::TapAt(Vec2(445, 500));  // left of it
  EXPECT_EQ(smallTaps, 2);
  tk::TapAt(Vec2(550, 500));  // inside the margin, but on the neighbour's picture
  EXPECT_EQ(smallTaps, 2);
  EXPECT_EQ(neighbourTaps, 1);
  tk::TapAt(Vec2(500, 565));  // outside the margin
  EXPECT_EQ(smallTaps, 2);
}

}  // namespace
