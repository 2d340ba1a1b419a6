// The controls of the main menu do what they show: every road out of the app (the power
// button, Back, the window's close button) asks the same question first, and Cancel keeps the
// app; the menu button and the Menu key open the settings as the settings button does; the
// settings show the number of finished tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "account/ConfigLayer.h"
#include "app/JDMainLayer.h"
#include "app/QuitRequest.h"
#include "groups/FrontGateLayer.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "tests/support/ShellTestKit.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;
using shelltest::CatalogueText;

namespace {

class ShellControls : public shelltest::ShellTest {
 protected:
  void SetUp() override { StartServer(); }
  static bool Ended() { return sc::Director::getInstance()->isEnded(); }
  FrontGateLayer* Gate(JDMainLayer* main) const { return dynamic_cast<FrontGateLayer*>(main->GetMidLayer()); }
};

struct Road {
  const char* name;
  std::function<void(FrontGateLayer*)> take;
};

const Road kQuitRoads[] = {
    {"power button", [](FrontGateLayer* gate) { tk::Tap(gate->GetLogoutButton()); }},
    {"Back key", [](FrontGateLayer*) { tk::PressKey(sc::KeyCode::Back); }},
    {"window close", [](FrontGateLayer*) { sc::Director::getInstance()->requestQuit(); }},
};

TEST_F(ShellControls, EveryRoadOutAsksFirstAndCancelKeepsTheApp) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  InstallQuitConfirmation();
  Wait(0.7f);
  for (const Road& road : kQuitRoads) {
    SCOPED_TRACE(road.name);
    road.take(Gate(main));
    MessageBoxLayer* box = AwaitBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetText(), CatalogueText("ko", "msg.end.check"));
    EXPECT_TRUE(box->GetCancelButton() && box->GetCancelButton()->isVisible());
    Wait(0.5f);
    tk::Tap(box->GetCancelButton());
    Wait(1.0f);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_FALSE(Ended());
    EXPECT_FALSE(main->IsLoggingOut());
    EXPECT_EQ(Link().Sent(1314), 0);
    EXPECT_TRUE(main->IsFrontGateCurrent());
  }
  // OK on the power button's question logs out and ends the app.
  tk::Tap(Gate(main)->GetLogoutButton());
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  Wait(0.5f);
  Confirm(box);
  EXPECT_TRUE(Pump([] { return Ended(); }, 10));
  EXPECT_GE(Link().Sent(1314), 1);
}

// A box already up (here a notice the manager has not closed) gives way to the question; a
// second close while the question is up ends the app.
TEST_F(ShellControls, ClosingTheWindowOverAnotherBoxStillAsks) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  InstallQuitConfirmation();
  Wait(0.7f);
  ASSERT_TRUE(ShowMessageBox("A notice", main->GetMidLayer(), 1));
  sc::Director::getInstance()->requestQuit();
  Wait(0.1f);
  MessageBoxLayer* box = Box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ko", "msg.end.check"));
  EXPECT_FALSE(Ended());
  sc::Director::getInstance()->requestQuit();
  EXPECT_TRUE(Ended());
}

const Road kSettingsRoads[] = {
    {"settings button", [](FrontGateLayer* gate) { tk::Tap(gate->GetSettingsButton()); }},
    {"menu button", [](FrontGateLayer* gate) { tk::Tap(gate->GetMenuButton()); }},
    {"Menu key", [](FrontGateLayer*) { tk::PressKey(sc::KeyCode::Menu); }},
};

// The settings show how many of the manager's tests are finished, as the server counts them.
TEST_F(ShellControls, TheMenuOpensTheSettingsWhichShowTheNumberOfTests) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  Wait(0.7f);
  const uint32_t owner = AppUserInfo::getInstance()->UserNo;
  int finished = 0;
  for (const Road& road : kSettingsRoads) {
    SCOPED_TRACE(road.name);
    const int asked = Link().Sent(4506);
    road.take(Gate(main));
    ASSERT_TRUE(Pump([&] { return Find<ConfigLayer>() != nullptr; }));
    EXPECT_EQ(Link().Sent(4506), asked + 1);
    ConfigLayer* popup = Find<ConfigLayer>();
    Wait(0.5f);
    ASSERT_NE(popup->GetTestCountLabel(), nullptr);
    EXPECT_TRUE(popup->GetTestCountLabel()->isVisible());
    EXPECT_EQ(popup->GetTestCountLabel()->getString(), std::to_string(finished));
    EXPECT_NE(tk::FindLabelByText(popup, CatalogueText("ko", "msg.try.count")), nullptr);
    tk::Tap(popup->GetCloseButton());
    Wait(0.5f);
    EXPECT_EQ(Find<ConfigLayer>(), nullptr);
    // One more finished test (and one still running, not counted) for the next road.
    for (int8_t state : {int8_t(2), int8_t(1)}) {
      varnok::server::TestRecord t;
      t.owner = owner;
      t.groupKey = 1000 + finished;
      t.studentNo = 1;
      t.state = state;
      Server().Store().PutTest(t);
    }
    ++finished;
  }
}

}  // namespace
