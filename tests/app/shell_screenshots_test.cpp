// Screenshots of the shell's screens in the five languages through the pixel renderer,
// written to build/screenshots/: loading, login, lost password, registration, front gate,
// settings, password and e-mail change. Each frame is also checked for what a person must see there.
#include <gtest/gtest.h>

#include "account/AccountCreateLayer.h"
#include "account/AccountEMailLayer.h"
#include "account/AccountLostPasswdLayer.h"
#include "account/AccountPasswordLayer.h"
#include "account/ConfigLayer.h"
#include "app/JDMainLayer.h"
#include "app/LoadScene.h"
#include "app/LoginScene.h"
#include "groups/FrontGateLayer.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/LayoutAudit.h"
#include "platform/scene/SceneTestKit.h"
#include "platform/scene/TextureCache.h"
#include "settings/AppIni.h"
#include "tests/support/ShellTestKit.h"
#include "ui/JDComWaitSprite.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;

namespace {

class ShellScreenshots : public shelltest::ShellTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void Shot(const std::string& screen) {
    // A screen that asks the server first shows the waiting indicator until the reply is in.
    EXPECT_TRUE(PumpUntil("the waiting indicator gone before the shot of " + screen,
                          [&] { return tk::FindAll<JDComWaitSprite>(Scene()).empty(); }));
    Wait(0.5f);  // pop-ins and slides have ended
    const std::string name = "shell_" + screen + "_" + GetParam() + ".png";
    EXPECT_TRUE(tk::SaveFrame(name)) << name;
    tk::Frame frame;
    // Something is drawn: the middle of the screen is not the clear colour.
    const sc::Color4B c = frame.at(540, 960);
    EXPECT_FALSE(c.r == 0 && c.g == 0 && c.b == 0) << name;
    // Every button a person can see shows its picture.
    for (sc::ControlButton* b : tk::FindAll<sc::ControlButton>(sc::Director::getInstance()->getRunningScene())) {
      if (!b->isVisible()) continue;
      const sc::Scale9Sprite* face = b->getBackgroundSprite();
      const sc::Vec2 at = tk::WorldCentre(b);
      const sc::SpriteFrame* frame = face ? face->getSpriteFrame() : nullptr;
      EXPECT_TRUE(frame != nullptr && sc::TextureCache::Shared().get(frame->getTexture()) != nullptr)
          << name << ": a button without its picture at (" << at.x << ", " << at.y << ")";
    }
    // Every text reads cleanly: inside its panel, clear of other texts and buttons, every
    // character drawn.
    const auto faults = tk::AuditTextLayout(*sc::Director::getInstance()->getRunningScene());
    EXPECT_TRUE(faults.empty()) << name << tk::DescribeFaults(faults);
    // Every button a person can see is large enough for a finger.
    const auto small = tk::AuditTouchTargets(*sc::Director::getInstance()->getRunningScene());
    EXPECT_TRUE(small.empty()) << name << tk::DescribeFaults(small);
  }

  // The settings popup's version strip begins right of the frame the popup draws along its
  // left edge, instead of lying across it.
  void ExpectStripInsideTheFrame(ConfigLayer* config) {
    ASSERT_NE(config, nullptr);
    sc::Node* strip = config->GetVersionLabel()->getParent();
    sc::Node* popup = config->GetDialogPicture();
    const float y = tk::WorldCentre(strip).y + 0.5f;
    // In the popup's own points (it is shown smaller in landscape and on tablets).
    const float left = popup->convertToWorldSpace(sc::Vec2(0, 0)).x;
    const float unit = (popup->convertToWorldSpace(sc::Vec2(100, 0)).x - left) / 100;
    auto luma = [](const sc::Color4B& c) { return (c.r * 3 + c.g * 6 + c.b) / 10; };
    tk::Frame shown;
    strip->setVisible(false);
    tk::Frame bare;
    strip->setVisible(true);
    float stripLeft = -1;
    for (float x = left; x < left + 200 * unit && stripLeft < 0; x += unit) {
      const sc::Color4B a = shown.at(x + 0.5f, y), b = bare.at(x + 0.5f, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12) stripLeft = x;
    }
    const int fill = luma(bare.at(left + 100.5f * unit, y));
    float frameRight = -1;
    for (float x = left; x < left + 60 * unit; x += unit)
      if (luma(bare.at(x + 0.5f, y)) > fill + 15) frameRight = x;
    ASSERT_GE(stripLeft, 0) << "no version strip drawn";
    ASSERT_GE(frameRight, 0) << "no frame drawn along the popup's left edge";
    EXPECT_GT(stripLeft, frameRight + 2 * unit) << "the strip begins " << stripLeft - left << " from the popup's edge, the frame reaches "
                                         << frameRight - left;
  }
};

TEST_P(ShellScreenshots, LoadingLoginRegistrationFrontGateSettings) {
  language = GetParam();
  Launch();
  Link().Hold(1100);  // loading stops half-way, as a person sees it
  ASSERT_TRUE(Pump([&] { return Link().Sent(1100) >= 1; }));
  Wait(0.2f);
  Shot("loading");

  Relaunch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  Shot("login");

  tk::Tap(login->GetLostPasswordButton());
  ASSERT_NE(Find<AccountLostPasswdLayer>(), nullptr);
  Shot("lostpassword");
  tk::PressKey(sc::KeyCode::Back);
  Wait(0.1f);
  ASSERT_EQ(Find<AccountLostPasswdLayer>(), nullptr);

  tk::Tap(login->GetJoinButton());
  auto* dialog = Find<AccountCreateLayer>();
  ASSERT_NE(dialog, nullptr);
  Wait(0.3f);
  tk::TypeInto(dialog->GetBoxes()[0], "Kim Minsu");
  tk::TypeInto(dialog->GetBoxes()[1], "19800101");
  tk::TypeInto(dialog->GetBoxes()[2], "01012345678");
  Shot("registration1");
  tk::Tap(dialog->GetConfirmButton());
  ASSERT_TRUE(Pump([&] { return dialog->GetStep() == 2; }));
  Shot("registration2");
  tk::TypeInto(dialog->GetBoxes()[0], "kim.teacher");
  tk::TypeInto(dialog->GetBoxes()[1], "my long pass");
  tk::TypeInto(dialog->GetBoxes()[2], "my long pass");
  tk::TypeInto(dialog->GetBoxes()[3], "kim@example.org");
  tk::Tap(dialog->GetConfirmButton());
  JDMainLayer* main = AwaitMain();
  ASSERT_NE(main, nullptr);
  Shot("frontgate");

  tk::Tap(dynamic_cast<FrontGateLayer*>(main->GetMidLayer())->GetSettingsButton());
  ASSERT_TRUE(Pump([&] { return Find<ConfigLayer>() != nullptr; }));
  Shot("settings");
  ExpectStripInsideTheFrame(Find<ConfigLayer>());
  for (bool password : {true, false}) {
    tk::Tap(password ? Find<ConfigLayer>()->GetPasswordButton() : Find<ConfigLayer>()->GetEMailButton());
    ASSERT_TRUE(Pump([&] { return password ? Find<AccountPasswordLayer>() != nullptr : Find<AccountEMailLayer>() != nullptr; }));
    Shot(password ? "password" : "email");
    tk::PressKey(sc::KeyCode::Back);
    Wait(0.1f);
  }
}

// The server away at start: the loading gauge and the box both say so.
TEST_P(ShellScreenshots, ServerDownWhileLoading) {
  language = GetParam();
  StartServer();
  StopServer();
  Launch();
  ASSERT_NE(AwaitBox(), nullptr);
  Shot("unreachable");
}

INSTANTIATE_TEST_SUITE_P(Languages, ShellScreenshots, ::testing::Values("ko", "en", "ja", "zhrcn", "zhrtw"));

}  // namespace
