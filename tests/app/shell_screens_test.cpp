// The shell's screens in the situations around the main road, each driven by taps, keys and
// typed text against the reference server on loopback: wrong passwords, service stops, the
// version bar and the update download, the Back key everywhere, background and foreground,
// failures after the login, the lost password, the logout wait, a language change during a
// test, host checks and the waiting indicator.
#include <gtest/gtest.h>

#include "account/AccountCreateLayer.h"
#include "account/AccountLostPasswdLayer.h"
#include "account/AccountPasswordLayer.h"
#include "account/ConfigLayer.h"
#include "account/DownloadPopupLayer.h"
#include "app/AppDelegate.h"
#include "app/JDMainLayer.h"
#include "app/LoadMachine.h"
#include "app/LoadScene.h"
#include "app/LoginScene.h"
#include "device/DeviceServices.h"
#include "groups/FrontGateLayer.h"
#include "net/Requests.h"
#include "net/ServerDirectory.h"
#include "platform/core/KeyValueStore.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"
#include "tests/support/ShellTestKit.h"
#include "ui/JDComWaitSprite.h"
#include "ui/NoticeBoxLayer.h"
#include "ui/SliderMsgBoxLayer.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;
using shelltest::CatalogueText;
using shelltest::ErrorText;

namespace {

constexpr int64_t kHour = 3600LL * 1000000;

class ShellScreens : public shelltest::ShellTest {
 protected:
  bool Ended() const { return sc::Director::getInstance()->isEnded(); }
  // The text of key in ko up to its first placeholder.
  static std::string Prefix(const std::string& key) {
    const std::string text = CatalogueText("ko", key);
    return text.substr(0, text.find('%'));
  }
  void Cancel(MessageBoxLayer* box) {
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetCancelButton(), nullptr);
    tk::Tap(box->GetCancelButton());
    Wait(0.1f);
  }
};

TEST_F(ShellScreens, FiveWrongPasswordsQuitTheApp) {
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(Find<SliderMsgBoxLayer>(), nullptr);  // the version is current: no update bar
  CreateAccount("manager01", "secret-pass");
  for (int attempt = 1; attempt <= 5; ++attempt) {
    TypeLogin(login, "manager01", "wrong-pass");
    MessageBoxLayer* box = AwaitBox();
    ASSERT_NE(box, nullptr) << attempt;
    EXPECT_EQ(box->GetText(), CatalogueText("ko", "msg.invlaid.user.pass"));
    EXPECT_EQ(box->GetId(), attempt < 5 ? -1 : LoginBox::Quit) << attempt;
    Confirm(box);
    Wait(0.2f);
    EXPECT_EQ(Ended(), attempt == 5) << attempt;
  }
}

TEST_F(ShellScreens, ATestRouterIsNamedOnTheLoginScreen) {
  Launch();
  Transport().RouterNames = {"TEST-1"};
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  ASSERT_NE(login->GetRouterNameLabel(), nullptr);
  EXPECT_EQ(login->GetRouterNameLabel()->getString(), "TEST-1");
  Relaunch();  // the router of a real deployment ("MAIN") shows nothing
  login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->GetRouterNameLabel(), nullptr);
}

TEST_F(ShellScreens, PasswordLengthIsCountedInBytesAtLogin) {
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  TypeLogin(login, "manager01", "12345");
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ko", "err.pass2"));
  Confirm(box);
  Wait(0.2f);
  EXPECT_EQ(Link().Sent(1342), 0);
  CreateAccount("manager01", "\xea\xb0\x80\xeb\x82\x98");  // two Hangul syllables: 6 bytes
  TypeLogin(login, "manager01", "\xea\xb0\x80\xeb\x82\x98");
  EXPECT_NE(AwaitMain(), nullptr);
  EXPECT_EQ(Link().Sent(1342), 1);
}

TEST_F(ShellScreens, ServiceStopOneHourAway) {
  const int64_t now = GetLocalTimeStamp();
  NextServerConfig().stopStart = now + kHour;
  NextServerConfig().stopEnd = now + 3 * kHour;
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);  // a stop not begun yet lets loading go on
  CreateAccount("manager01", "secret-pass");
  TypeLogin(login, "manager01", "secret-pass");
  // The login is told of the stop at once, and the main layer tells it again.
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetId(), kServiceStopMsgBoxId);
  EXPECT_EQ(box->GetText().rfind(Prefix("msg.service.stop3"), 0), 0u) << box->GetText();
  JDMainLayer* main = AwaitMain();
  ASSERT_NE(main, nullptr);
  Wait(0.7f);
  box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetId(), MainBox::ServiceStop);
  EXPECT_EQ(box->GetText().rfind(Prefix("msg.service.stop3"), 0), 0u) << box->GetText();
  Confirm(box);
  Wait(0.5f);
  EXPECT_FALSE(Ended());
}

TEST_F(ShellScreens, TheNoticesArePagedAfterLogin) {
  NextServerConfig().notices = {{1, "The academy opens at nine.", {}}, {2, "New tests on Friday.", {}}};
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  Wait(0.8f);
  auto* notices = Find<NoticeBoxLayer>();
  ASSERT_NE(notices, nullptr);
  EXPECT_EQ(notices->GetTextLabel()->getString(), "The academy opens at nine.");
  tk::Tap(notices->GetButton());
  Wait(0.1f);
  EXPECT_EQ(notices->GetTextLabel()->getString(), "New tests on Friday.");
  tk::Tap(notices->GetButton());
  Wait(0.1f);
  EXPECT_EQ(Find<NoticeBoxLayer>(), nullptr);
  EXPECT_TRUE(main->IsFrontGateCurrent());
}

TEST_F(ShellScreens, ThePushIdIsRegisteredFiveSecondsAfterLogin) {
  Launch();
  Device().pushId = "push-0042";
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  Wait(4.5f);
  EXPECT_EQ(Link().Sent(11352), 0);
  Wait(1.0f);
  ASSERT_TRUE(PumpUntil("the push id request 11352 sent", [&] { return Link().Sent(11352) >= 1; }));
  EXPECT_EQ(Link().Sent(11352), 1);
  EXPECT_EQ(AppUserInfo::getInstance()->PushRegId, "push-0042");
  EXPECT_TRUE(PumpUntil("the push id stored by the server", [&] {
    return Server().Store().FindAccountByName("manager01")->pushRegId == "push-0042";
  }));
}

TEST_F(ShellScreens, ABlockedAccountIsToldWhyOnTheMenu) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  Wait(0.7f);
  AppUserInfo::getInstance()->UseStop = true;
  tk::Tap(dynamic_cast<FrontGateLayer*>(main->GetMidLayer())->GetHistoryButton());
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ko", "err.use.stop"));
  // The test and history buttons stay where they are for a blocked account.
  Confirm(box);
  Wait(0.2f);
  tk::Tap(dynamic_cast<FrontGateLayer*>(main->GetMidLayer())->GetGroupListButton());
  Wait(0.3f);
  EXPECT_TRUE(main->IsFrontGateCurrent());
  box = Box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ko", "err.use.stop"));
}

// On and off again within 0.2 s: one request, with the byte as it is when the send runs.
TEST_F(ShellScreens, QuickSwitchesSendOneRequest) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  Wait(0.7f);
  tk::Tap(dynamic_cast<FrontGateLayer*>(main->GetMidLayer())->GetSettingsButton());
  ConfigLayer* popup = nullptr;
  ASSERT_TRUE(Pump([&] { return (popup = Find<ConfigLayer>()) != nullptr; }));
  Wait(0.3f);
  tk::Tap(popup->GetOnButton(0));
  Wait(0.05f);
  tk::Tap(popup->GetOffButton(0));
  ASSERT_TRUE(PumpUntil("the settings request 6000 sent", [&] { return Link().Sent(6000) >= 1; }));
  Wait(0.6f);  // a second request would have followed the first by now
  EXPECT_EQ(Link().Sent(6000), 1);
  JDMsgPtr sent = Link().Last(6000);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->pop64(), AppUserInfo::getInstance()->LoginKey);
  EXPECT_EQ(sent->popu32(), AppUserInfo::getInstance()->UserNo);
  EXPECT_EQ(sent->popu8(), 0);
}

// Replies out of their step are ignored; an unknown user while loading registers the device.
TEST_F(ShellScreens, TheLoadMachineTakesRepliesOnlyInTheirStep) {
  Launch();
  ASSERT_NE(AwaitLogin(), nullptr);
  ASSERT_EQ(AppIni::getInstance()->LoadStep, kLoadStepLogin);
  JDMsgPtr address(JDMsgClass::create());
  address->push(static_cast<int64_t>(1));
  address->push(static_cast<uint16_t>(1));
  address->push(std::string("127.0.0.9"));
  address->MakeHeader(1001, JDMsgClass::GetNewMsgNo(), false);
  EXPECT_FALSE(LoadReceivedOK2(address.get(), 1001, nullptr, nullptr, true));
  JDMsgPtr details(JDMsgClass::create());
  details->push(AppUserInfo::getInstance()->UserNo);
  details->MakeHeader(1371, JDMsgClass::GetNewMsgNo(), false);
  EXPECT_FALSE(LoadReceivedOK2(details.get(), 1371, nullptr, nullptr, true));
  EXPECT_EQ(AppIni::getInstance()->LoadStep, kLoadStepLogin);
  EXPECT_NE(ComServerManager::getInstance()->ServerSocket.host, "127.0.0.9");
}

TEST_F(ShellScreens, AnUnknownUserWhileLoadingRegistersTheDevice) {
  Launch();
  Link().Hold(1216);  // the server list is in: the device can be registered at its first main server
  ASSERT_TRUE(Pump([&] { return Link().Sent(1216) >= 1; }));
  DeliverError(1216, -10404);
  ASSERT_TRUE(PumpUntil("the device registration 1320 sent", [&] { return Link().Sent(1320) >= 1; }));
  EXPECT_EQ(Link().Sent(1320), 1);
  EXPECT_EQ(Box(), nullptr);
}

TEST_F(ShellScreens, ServiceStopADayAwayShowsNothing) {
  const int64_t now = GetLocalTimeStamp();
  NextServerConfig().stopStart = now + 24 * kHour;
  NextServerConfig().stopEnd = now + 26 * kHour;
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  Wait(0.7f);
  EXPECT_EQ(Box(), nullptr);
  EXPECT_EQ(AppIni::getInstance()->ServiceStopStart, now + 24 * kHour);
}

// A service state that names a stop too far away for a notice must not hold loading up.
TEST_F(ShellScreens, AServiceStateWithAFarStopLetsLoadingGoOn) {
  Launch();
  Link().Hold(6300);  // the scripted answer below stands in for the server's
  JDMsgPtr state(JDMsgClass::create());
  const int64_t now = GetLocalTimeStamp();
  state->push(static_cast<int64_t>(now + 24 * kHour));
  state->push(static_cast<int64_t>(now + 26 * kHour));
  state->MakeHeader(6301, JDMsgClass::GetNewMsgNo(), false);
  Wait(0.2f);
  Deliver(6301, state);
  EXPECT_NE(AwaitLogin(), nullptr);
  EXPECT_EQ(Link().Sent(1000), 1);
}

TEST_F(ShellScreens, VersionBarAndUpdateDownload) {
  NextServerConfig().loginVersion = JDMsgClass::MainMsgVersion + 1;
  NextServerConfig().updateLocation = "http://127.0.0.1/packages/varnok-11.apk";
  Launch();
  ASSERT_NE(AwaitLogin(), nullptr);
  SliderMsgBoxLayer* bar = Find<SliderMsgBoxLayer>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetId(), LoginBox::UpdateOffer);
  EXPECT_EQ(bar->GetText(), CatalogueText("ko", "msg.new.version.upgrade"));
  Wait(0.2f);
  tk::Tap(bar->GetOkButton());
  DownloadPopupLayer* popup = nullptr;
  ASSERT_TRUE(Pump([&] { return (popup = Find<DownloadPopupLayer>()) != nullptr; }));
  ASSERT_TRUE(Pump([&] { return !Device().downloads.empty(); }));
  EXPECT_EQ(Device().downloads[0].first, "http://127.0.0.1/packages/varnok-11.apk");
  EXPECT_EQ(Device().downloads[0].second, "varnok-11.apk");
  EXPECT_EQ(varnok::platform::KeyValueStore::Shared().GetText("UpgradeFile"), "varnok-11.apk");
  OnDownloadApkCallback(4, 50, 100);
  Wait(0.1f);
  EXPECT_EQ(popup->GetPercentLabel()->getString(), "50.0%");
  OnDownloadApkCallback(10, 100, 100);
  EXPECT_TRUE(Pump([&] { return Ended(); }));
}

TEST_F(ShellScreens, AnUpdateNameThatIsNoPackageIsRefused) {
  NextServerConfig().loginVersion = JDMsgClass::MainMsgVersion + 1;
  NextServerConfig().updateLocation = "http://127.0.0.1/packages/../../data/settings.db";
  Launch();
  ASSERT_NE(AwaitLogin(), nullptr);
  Wait(0.2f);
  tk::Tap(Find<SliderMsgBoxLayer>()->GetOkButton());
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ko", "msg.update.download.failed"));
  EXPECT_TRUE(Device().downloads.empty());
  EXPECT_EQ(varnok::platform::KeyValueStore::Shared().GetText("UpgradeFile"), "");
  EXPECT_FALSE(Ended());
}

TEST_F(ShellScreens, ADownloadWithoutNewsFails) {
  NextServerConfig().loginVersion = JDMsgClass::MainMsgVersion + 1;
  NextServerConfig().updateLocation = "http://127.0.0.1/packages/varnok-11.apk";
  Launch();
  ASSERT_NE(AwaitLogin(), nullptr);
  Wait(0.2f);
  tk::Tap(Find<SliderMsgBoxLayer>()->GetOkButton());
  ASSERT_TRUE(Pump([&] { return !Device().downloads.empty(); }));
  OnDownloadApkCallback(4, 10, 100);
  Wait(DownloadPopupLayer::kStallSeconds + 1);
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ko", "msg.update.download.failed"));
  EXPECT_EQ(Find<DownloadPopupLayer>(), nullptr);
  EXPECT_FALSE(Ended());
}

TEST_F(ShellScreens, BackKeyOnEveryScreen) {
  Launch();
  tk::PressKey(sc::KeyCode::Back);  // the loading scene does not take it
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(Box(), nullptr);

  tk::PressKey(sc::KeyCode::Back);  // login: the quit question
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetId(), LoginBox::Quit);
  EXPECT_EQ(box->GetText(), CatalogueText("ko", "msg.end.check"));
  Cancel(box);
  EXPECT_EQ(Box(), nullptr);

  tk::Tap(login->GetJoinButton());  // registration: Back closes it
  ASSERT_NE(Find<AccountCreateLayer>(), nullptr);
  Wait(0.3f);
  tk::PressKey(sc::KeyCode::Back);
  Wait(0.1f);
  EXPECT_EQ(Find<AccountCreateLayer>(), nullptr);
  EXPECT_EQ(Box(), nullptr);

  tk::Tap(login->GetLostPasswordButton());  // lost password: the same
  ASSERT_NE(Find<AccountLostPasswdLayer>(), nullptr);
  Wait(0.3f);
  tk::PressKey(sc::KeyCode::Back);
  Wait(0.1f);
  EXPECT_EQ(Find<AccountLostPasswdLayer>(), nullptr);
  tk::PressKey(sc::KeyCode::Back);  // and the login scene has its key back
  box = AwaitBox();
  ASSERT_NE(box, nullptr);
  Cancel(box);

  CreateAccount("manager01", "secret-pass");
  TypeLogin(login, "manager01", "secret-pass");
  JDMainLayer* main = AwaitMain();
  ASSERT_NE(main, nullptr);
  Wait(0.7f);

  // A slide-down bar on the screen: Back only slides it away.
  ShowSliderMsgBox("a short notice", main->GetMidLayer(), -1);
  Wait(0.2f);
  tk::PressKey(sc::KeyCode::Back);
  EXPECT_TRUE(Pump([&] { return !isSliderMsgBox(main->GetMidLayer()); }));
  EXPECT_EQ(Box(), nullptr);

  // The settings popup and the password dialog over it: each Back closes the top one.
  tk::Tap(dynamic_cast<FrontGateLayer*>(main->GetMidLayer())->GetSettingsButton());
  ConfigLayer* popup = nullptr;
  ASSERT_TRUE(Pump([&] { return (popup = Find<ConfigLayer>()) != nullptr; }));
  Wait(0.3f);
  tk::Tap(popup->GetPasswordButton());
  Wait(0.3f);
  ASSERT_NE(Find<AccountPasswordLayer>(), nullptr);
  tk::PressKey(sc::KeyCode::Back);
  Wait(0.1f);
  EXPECT_EQ(Find<AccountPasswordLayer>(), nullptr);
  EXPECT_NE(Find<ConfigLayer>(), nullptr);
  tk::PressKey(sc::KeyCode::Back);
  Wait(0.1f);
  EXPECT_EQ(Find<ConfigLayer>(), nullptr);
  EXPECT_EQ(Box(), nullptr);

  // The front gate: the quit question; OK logs out and quits.
  tk::PressKey(sc::KeyCode::Back);
  box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetId(), MainBox::Quit);
  Cancel(box);
  EXPECT_FALSE(Ended());
  tk::PressKey(sc::KeyCode::Back);
  box = AwaitBox();
  ASSERT_NE(box, nullptr);
  Confirm(box);
  EXPECT_TRUE(Pump([&] { return Ended(); }));
  EXPECT_GE(Link().Sent(1314), 1);
}

TEST_F(ShellScreens, TimeAwayIsAddedToTheServerClock) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  AppIni* ini = AppIni::getInstance();
  struct Case {
    int64_t away;
    int64_t added;
  } cases[] = {{86400LL * 1000000, 86400LL * 1000000}, {500000, 0}, {2500000, 2000000}};
  for (const Case& c : cases) {
    const int64_t before = ini->ServerTime;
    GetAppDelegate()->applicationDidEnterBackground();
    EXPECT_NE(tk::FindByTag(main, 8000), nullptr);  // the cover
    EXPECT_FALSE(sc::Director::getInstance()->isAnimating());
    Harness().clock().Advance(c.away);
    Harness().frames(3);  // nothing runs while the frame loop is stopped
    GetAppDelegate()->applicationWillEnterForeground();
    EXPECT_EQ(ini->ServerTime - before, c.added) << c.away;
    EXPECT_EQ(tk::FindByTag(main, 8000), nullptr);
  }
  // And the clock ticks on one second a second.
  const int64_t before = ini->ServerTime;
  Wait(3.0f);
  EXPECT_EQ(ini->ServerTime - before, 3 * 1000000LL);
}

// A step after the login that fails (here the notices never arrive) shows its error and lets
// the login be sent again.
TEST_F(ShellScreens, AFailedStepAfterTheLoginGoesBackToTheLogin) {
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  CreateAccount("manager01", "secret-pass");
  Link().Drop(11072);
  TypeLogin(login, "manager01", "secret-pass");
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), ErrorText("ko", ComServerManager::ErrTimedOut));
  EXPECT_EQ(AppIni::getInstance()->LoadStep, kLoadStepLogin);
  Confirm(box);
  Wait(0.2f);
  Link().StopDropping(11072);
  TypeLogin(login, "manager01", "secret-pass");
  EXPECT_NE(AwaitMain(), nullptr);
}

TEST_F(ShellScreens, LostPasswordInTheCurrentLanguage) {
  language = "ja";
  NextServerConfig().lostPasswordPerAccount = 10;  // the client's own limit is the one shown here
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  CreateAccount("manager01", "secret-pass", "manager@example.org");
  tk::Tap(login->GetLostPasswordButton());
  auto* dialog = Find<AccountLostPasswdLayer>();
  ASSERT_NE(dialog, nullptr);
  Wait(0.3f);
  Retype(dialog->GetBoxes()[0], "manager01");
  Retype(dialog->GetBoxes()[1], "someone@example.org");
  tk::Tap(dialog->GetConfirmButton());
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ja", "msg.invlaid.user.pass"));
  Confirm(box);
  Wait(0.2f);
  Retype(dialog->GetBoxes()[1], "manager@example.org");
  tk::Tap(dialog->GetConfirmButton());
  box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ja", "msg.change.password.lost.ok"));
  JDMsgPtr sent = Link().Last(1308);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->popjdptr()->str(), "manager01");
  EXPECT_EQ(sent->popjdptr()->str(), "ja");
  EXPECT_EQ(sent->popjdptr()->str(), "manager@example.org");
  EXPECT_EQ(Server().Store().ListMail().size(), 1u);
  Confirm(box);
  Wait(0.3f);
  EXPECT_EQ(Find<AccountLostPasswdLayer>(), nullptr);

  // Three requests a run: the fourth press only says so.
  tk::Tap(login->GetLostPasswordButton());
  dialog = Find<AccountLostPasswdLayer>();
  Wait(0.3f);
  Retype(dialog->GetBoxes()[0], "manager01");
  Retype(dialog->GetBoxes()[1], "manager@example.org");
  tk::Tap(dialog->GetConfirmButton());
  box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ja", "msg.change.password.lost.ok"));
  Confirm(box);
  Wait(0.3f);
  tk::Tap(login->GetLostPasswordButton());
  dialog = Find<AccountLostPasswdLayer>();
  Wait(0.3f);
  Retype(dialog->GetBoxes()[0], "manager01");
  Retype(dialog->GetBoxes()[1], "manager@example.org");
  tk::Tap(dialog->GetConfirmButton());
  box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ja", "msg.change.password.lost.over"));
  EXPECT_EQ(Link().Sent(1308), 3);
  Confirm(box);
  Wait(0.3f);
  EXPECT_EQ(Find<AccountLostPasswdLayer>(), nullptr);
}

// A refusal the server explains in words shows those words.
TEST_F(ShellScreens, TheServersOwnWordsAreShown) {
  NextServerConfig().lostPasswordPerAccount = 1;
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  CreateAccount("manager01", "secret-pass", "manager@example.org");
  for (int i = 0; i < 2; ++i) {
    tk::Tap(login->GetLostPasswordButton());
    auto* dialog = Find<AccountLostPasswdLayer>();
    ASSERT_NE(dialog, nullptr);
    Wait(0.3f);
    Retype(dialog->GetBoxes()[0], "manager01");
    Retype(dialog->GetBoxes()[1], "manager@example.org");
    tk::Tap(dialog->GetConfirmButton());
    MessageBoxLayer* box = AwaitBox();
    ASSERT_NE(box, nullptr);
    if (i == 1) {
      EXPECT_EQ(box->GetText(), "Too many requests for a new password. Please try again later.");
      break;
    }
    Confirm(box);
    Wait(0.3f);
  }
}

// The quit confirmation waits for the logout's reply (or a few resends' time) before it quits.
TEST_F(ShellScreens, QuittingWaitsForTheLogoutReply) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  Link().Hold(1314);  // acknowledged, never answered
  tk::PressKey(sc::KeyCode::Back);
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  Confirm(box);
  Wait(1.0f);
  EXPECT_FALSE(Ended());
  EXPECT_TRUE(main->IsLoggingOut());
  Wait(JDMainLayer::kLogoutWaitSeconds);
  EXPECT_TRUE(Ended());
  EXPECT_GE(Link().Sent(1314), 1);
}

class FakeTestScreen : public JDAnimationLayer {
 public:
  int refreshes = 0;
  void Refresh() override { ++refreshes; }
};

// A language change the server confirms while a test screen is up keeps the test screen; the
// front gate comes back in the new language.
TEST_F(ShellScreens, ALanguageChangeDuringATestKeepsTheTest) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  Wait(0.7f);
  Poco::AutoPtr<FakeTestScreen> field(new FakeTestScreen());
  MainScreenFactories f;
  f.testField = [&](AppUserInfo*, TestGroupInfo*, TestUserInfo*) { return Poco::AutoPtr<JDAnimationLayer>(field); };
  SetMainScreenFactories(f);
  main->MakeRivovAdureFieldLayer(AppUserInfo::getInstance(), nullptr, nullptr);
  ASSERT_EQ(main->GetMidLayer(), field.get());
  EXPECT_EQ(main->GetStackSize(), 1u);
  SendConfigSetMsg(AppUserInfo::getInstance()->ConfigByte, AppUserInfo::getInstance()->FlagNation, "ja");
  ASSERT_TRUE(Pump([&] { return AppIni::getInstance()->Language == "ja"; }));
  Wait(0.2f);
  EXPECT_EQ(main->GetMidLayer(), field.get());
  EXPECT_EQ(main->GetStackSize(), 1u);
  main->PopMidLayer(true);
  ASSERT_TRUE(main->IsFrontGateCurrent());
  auto* gate = dynamic_cast<FrontGateLayer*>(main->GetMidLayer());
  EXPECT_NE(gate->GetTopBar()->getTextureName().find("ja/main_top_bg.png"), std::string::npos);
  SetMainScreenFactories({});
}

TEST_F(ShellScreens, FailuresAndInternalRepliesRemoveTheWaitingIndicator) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  Wait(0.7f);
  sc::Node* mid = main->GetMidLayer();
  struct Case {
    bool error;
    uint16_t command;
    int code;
  } cases[] = {{true, 2060, -10602}, {true, 3000, -10602}, {true, 1020, -3303}, {false, 2061, 0}};
  for (const Case& c : cases) {
    RunActionWaitAnimation(mid);
    ASSERT_NE(tk::FindByTag(mid, 6000), nullptr);
    if (c.error) {
      DeliverError(c.command, c.code);
    } else {
      JDMsgPtr reply(JDMsgClass::create());
      reply->MakeHeader(c.command, JDMsgClass::GetNewMsgNo(), false);
      Deliver(c.command, reply);
    }
    EXPECT_EQ(tk::FindByTag(mid, 6000), nullptr) << c.command;
    EXPECT_FALSE(isSliderMsgBox(mid)) << c.command;  // nothing is shown for these
  }
}

// A host-name table (1009) that says it holds `count` entries and names each host as its own
// address.
JDMsgPtr HostTable(uint32_t count, std::initializer_list<const char*> hosts) {
  JDMsgPtr table(JDMsgClass::create());
  table->push(count);
  for (const char* host : hosts) {
    table->push(std::string(host));
    table->push(std::string(host));
  }
  table->MakeHeader(1009, JDMsgClass::GetNewMsgNo(), false);
  return table;
}

// Host checks: each host gets a time-out, only the checked host's answer counts, and the
// router is asked once the table is done.
TEST_F(ShellScreens, HostChecksTimeOutAndOnlyTheCheckedHostCounts) {
  Launch();
  Link().Hold(6300);
  Wait(0.2f);
  Deliver(1009, HostTable(2, {"127.0.0.2", "127.0.0.3"}));
  DeliverCheck("127.0.0.9");  // not the host that was asked
  Wait(1.0f);
  EXPECT_EQ(Link().Sent(1000), 0);
  Wait(LoadScene::kHostCheckSeconds);  // 127.0.0.2 never answers: 127.0.0.3 is asked
  EXPECT_EQ(Link().Sent(1000), 0);
  DeliverCheck("127.0.0.3");
  EXPECT_NE(AwaitLogin(), nullptr);
  EXPECT_EQ(Link().Sent(1000), 1);
  EXPECT_EQ(AppIni::getInstance()->GetDnsNameByIPAddress("127.0.0.3")->ResolvedAddress, "127.0.0.3");
}

// A host-name table cut short is not taken in part: loading goes on with the names it knew.
TEST_F(ShellScreens, ADamagedHostTableIsDroppedAndLoadingGoesOn) {
  Launch();
  Link().Hold(6300);
  // The table is delivered once loading has asked for the service state, as a router would.
  ASSERT_TRUE(PumpUntil("the service state asked for", [&] { return Link().Sent(6300) > 0; }));
  Deliver(1009, HostTable(2, {"127.0.0.2"}));
  EXPECT_NE(AwaitLogin(), nullptr);
  EXPECT_EQ(Link().Sent(1000), 1);
  EXPECT_EQ(AppIni::getInstance()->GetDnsNameByIPAddress("127.0.0.2"), nullptr);
}

}  // namespace
