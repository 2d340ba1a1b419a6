// The shell's screens as a person uses them, against the reference server on loopback with a
// fresh database: first start, registration, login, the front gate, the settings popup and
// logout; the second start from the caches; a damaged cache; the server away at start.
#include <gtest/gtest.h>

#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>

#include <cerrno>
#include <fstream>

#include "account/AccountCreateLayer.h"
#include "account/AccountEMailLayer.h"
#include "account/AccountPasswordLayer.h"
#include "account/ConfigLayer.h"
#include "app/JDMainLayer.h"
#include "app/LoadMachine.h"
#include "app/LoadScene.h"
#include "app/LoginScene.h"
#include "groups/FrontGateLayer.h"
#include "net/codec/MsgDigest.h"
#include "platform/core/KeyValueStore.h"
#include "platform/scene/Director.h"
#include "server/PasswordHasher.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "tests/support/ShellTestKit.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;
using shelltest::CatalogueText;

namespace {

class ShellRoad : public shelltest::ShellTest {
 protected:
  bool Ended() const { return sc::Director::getInstance()->isEnded(); }
  std::string FileText(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Registration through the dialog of the login scene, up to the main layer.
  JDMainLayer* Register(LoginScene* login, const std::string& name, const std::string& password,
                        const std::string& email) {
    tk::Tap(login->GetJoinButton());
    auto* dialog = Find<AccountCreateLayer>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return nullptr;
    Wait(0.3f);
    tk::TypeInto(dialog->GetBoxes()[0], "Kim Minsu");
    tk::TypeInto(dialog->GetBoxes()[1], "19800101");
    tk::TypeInto(dialog->GetBoxes()[2], "01012345678");
    tk::Tap(dialog->GetConfirmButton());
    EXPECT_TRUE(Pump([&] { return dialog->GetStep() == 2; }));
    EXPECT_NE(dialog->GetRegistrationKey(), 0);
    tk::TypeInto(dialog->GetBoxes()[0], name);
    tk::TypeInto(dialog->GetBoxes()[1], password);
    tk::TypeInto(dialog->GetBoxes()[2], password);
    tk::TypeInto(dialog->GetBoxes()[3], email);
    tk::Tap(dialog->GetConfirmButton());
    return AwaitMain();
  }
};

TEST_F(ShellRoad, AManagerLogsInAndSeesTheFrontGate) {
  JDMainLayer* main = LogInManager("manager01", "secret-pass");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->IsFrontGateCurrent());
  EXPECT_EQ(AppIni::getInstance()->MainLayer, main);
  EXPECT_TRUE(AppIni::getInstance()->LoadDone);
  EXPECT_NE(AppUserInfo::getInstance()->UserNo, 0u);
}

// The whole road of a first start: loading without caches, registration, the front gate,
// the settings popup (effect sound, language, password, e-mail), logout; then a second start
// that logs in from the caches with the new password.
TEST_F(ShellRoad, FirstStartRegistrationSettingsLogoutAndSecondStart) {
  // A password the login scene once cut at 12 characters and stripped of its blanks.
  const std::string name = "kim.teacher";
  const std::string password = "my long pass 2026";
  const std::string newPassword = "another pass 77";
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(Link().Sent(1004), 1);  // no caches yet: both lists fetched
  EXPECT_EQ(Link().Sent(1216), 1);
  EXPECT_NE(ReadCachedReply(kServerListCacheFile, 1005), nullptr);
  EXPECT_NE(ReadCachedReply(kSystemCodeCacheFile, 1217), nullptr);

  JDMainLayer* main = Register(login, name, password, "kim@example.org");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(main->IsFrontGateCurrent());
  AppUserInfo* user = AppUserInfo::getInstance();
  EXPECT_EQ(user->Password, GetPasswordString(password));
  // The digest logs in as well as the password: it is in memory, never in the store file.
  EXPECT_EQ(varnok::platform::KeyValueStore::Shared().GetText("Passwd"), "");
  EXPECT_EQ(FileText(StorePath()).find(user->Password), std::string::npos);

  // Settings.
  auto* gate = dynamic_cast<FrontGateLayer*>(main->GetMidLayer());
  ASSERT_NE(gate, nullptr);
  EXPECT_NE(gate->GetTopBar()->getTextureName().find("ko/main_top_bg.png"), std::string::npos);
  tk::Tap(gate->GetSettingsButton());
  ConfigLayer* popup = nullptr;
  ASSERT_TRUE(Pump([&] { return (popup = Find<ConfigLayer>()) != nullptr; }));
  Wait(0.3f);
  EXPECT_EQ(popup->GetVersionLabel()->getString(), "[VER : 1.0.9]");
  EXPECT_EQ(popup->GetUidLabel(), nullptr);  // the academy edition shows no display number
  // A new account has effect sound off: pressing off again sends nothing.
  tk::Tap(popup->GetOffButton(0));
  Wait(0.5f);
  EXPECT_EQ(Link().Sent(6000), 0);
  tk::Tap(popup->GetOnButton(0));
  ASSERT_TRUE(Pump([&] { return user->ConfigByte == 1; }));
  EXPECT_EQ(popup->GetOnButton(0)->getName(), "config_btn_on_01.png");
  tk::Tap(popup->GetOffButton(0));
  ASSERT_TRUE(Pump([&] { return user->ConfigByte == 0; }));
  EXPECT_EQ(popup->GetOffButton(0)->getName(), "config_btn_off_01.png");
  EXPECT_EQ(popup->GetOnButton(0)->getName(), "config_btn_on_02.png");
  EXPECT_EQ(Link().Sent(6000), 2);

  // Japanese: the popup's texts change at once.
  const std::string koPassword = CatalogueText("ko", "msg.change.password");
  ASSERT_NE(tk::FindLabelByText(popup, koPassword), nullptr);
  tk::Tap(popup->GetLanguageButton("ja"));
  ASSERT_TRUE(Pump([&] { return AppIni::getInstance()->Language == "ja"; }));
  Wait(0.2f);
  EXPECT_EQ(tk::FindLabelByText(popup, koPassword), nullptr);
  EXPECT_NE(tk::FindLabelByText(popup, CatalogueText("ja", "msg.change.password")), nullptr);
  EXPECT_NE(tk::FindLabelByText(popup, CatalogueText("ja", "config.item.0")), nullptr);
  EXPECT_EQ(varnok::platform::KeyValueStore::Shared().GetText("LanguageSave"), "ja");

  // Password.
  tk::Tap(popup->GetPasswordButton());
  auto* pw = Find<AccountPasswordLayer>();
  ASSERT_NE(pw, nullptr);
  Wait(0.3f);
  tk::TypeInto(pw->GetBoxes()[0], password);
  tk::TypeInto(pw->GetBoxes()[1], newPassword);
  tk::TypeInto(pw->GetBoxes()[2], newPassword);
  tk::Tap(pw->GetConfirmButton());
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ja", "msg.change.password.ok"));
  Confirm(box);
  ASSERT_TRUE(Pump([&] { return Find<AccountPasswordLayer>() == nullptr; }));
  EXPECT_EQ(user->Password, GetPasswordString(newPassword));

  // E-mail: the dialog shows the current address first.
  tk::Tap(popup->GetEMailButton());
  auto* mail = Find<AccountEMailLayer>();
  ASSERT_NE(mail, nullptr);
  ASSERT_TRUE(Pump([&] { return mail->GetBoxes()[0]->getText() == "kim@example.org"; }));
  tk::TypeInto(mail->GetBoxes()[1], "kim.new@example.org");
  tk::TypeInto(mail->GetBoxes()[2], newPassword);
  tk::Tap(mail->GetConfirmButton());
  box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ja", "msg.change.email.ok"));
  Confirm(box);
  Wait(0.2f);
  EXPECT_EQ(mail->GetBoxes()[0]->getText(), "kim.new@example.org");
  tk::Tap(mail->GetCloseButton());
  Wait(0.2f);
  EXPECT_EQ(Find<AccountEMailLayer>(), nullptr);
  auto account = Server().Store().FindAccountByName(name);
  ASSERT_TRUE(account.has_value());
  EXPECT_EQ(account->email, "kim.new@example.org");
  EXPECT_EQ(account->language, "ja");
  EXPECT_TRUE(varnok::server::PasswordHasher(1000).Verify(GetPasswordString(newPassword), account->passwordHash));

  // Closing keeps what the server confirmed and rebuilds the front gate in Japanese.
  const int configsSent = Link().Sent(6000);
  tk::Tap(popup->GetCloseButton());
  Wait(0.5f);
  EXPECT_EQ(Find<ConfigLayer>(), nullptr);
  EXPECT_EQ(Link().Sent(6000), configsSent);
  EXPECT_EQ(AppIni::getInstance()->Language, "ja");
  ASSERT_TRUE(main->IsFrontGateCurrent());
  gate = dynamic_cast<FrontGateLayer*>(main->GetMidLayer());
  EXPECT_NE(gate->GetTopBar()->getTextureName().find("ja/main_top_bg.png"), std::string::npos)
      << gate->GetTopBar()->getTextureName();

  // Logout: asked first; the app ends once the server confirmed it.
  tk::Tap(gate->GetLogoutButton());
  MessageBoxLayer* quit = AwaitBox();
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->GetText(), CatalogueText("ja", "msg.end.check"));
  Wait(0.5f);
  Confirm(quit);
  ASSERT_TRUE(Pump([&] { return Ended(); }));
  EXPECT_GE(Link().Sent(1314), 1);
  EXPECT_FALSE(Server().Store().FindSession(user->LoginKey).has_value());  // the session is closed

  // Second start: both lists come from the caches; the new password logs in; Japanese stays.
  Relaunch();
  login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(Link().Sent(1100), 1);
  EXPECT_EQ(Link().Sent(1004), 0);
  EXPECT_EQ(Link().Sent(1216), 0);
  EXPECT_EQ(AppIni::getInstance()->Language, "ja");
  EXPECT_FALSE(AppIni::getInstance()->StepTable.empty());
  TypeLogin(login, name, newPassword);
  main = AwaitMain();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->IsFrontGateCurrent());
}

// A cache file with a damaged body, and one holding another reply, are fetched again.
TEST_F(ShellRoad, DamagedCachesAreFetchedAgain) {
  Launch();
  ASSERT_NE(AwaitLogin(), nullptr);
  const std::string list = WritableDir() + kServerListCacheFile;
  const std::string codes = WritableDir() + kSystemCodeCacheFile;
  std::string bytes = FileText(list);
  ASSERT_GT(bytes.size(), 40u);
  std::ofstream(codes, std::ios::binary) << bytes;  // a sound message, but the server list
  bytes[bytes.size() - 1] ^= 0x5a;                  // the digest no longer matches
  std::ofstream(list, std::ios::binary) << bytes;

  Relaunch();
  ASSERT_NE(AwaitLogin(), nullptr);
  EXPECT_EQ(Link().Sent(1004), 1);
  EXPECT_EQ(Link().Sent(1216), 1);
  EXPECT_NE(ReadCachedReply(kSystemCodeCacheFile, 1217), nullptr);
  EXPECT_NE(ReadCachedReply(kServerListCacheFile, 1005), nullptr);
}

// The settings date is stored only once both lists of that date are cached: a start cut off
// between the two never replays an old system-code cache with the new date.
TEST_F(ShellRoad, TheSettingsDateWaitsForBothCaches) {
  NextServerConfig().settingsDate = 20260101;
  Launch();
  ASSERT_NE(AwaitLogin(), nullptr);
  EXPECT_EQ(varnok::platform::KeyValueStore::Shared().GetInt("SystemSettingDate"), 20260101);
  StopServer();
  NextServerConfig().settingsDate = 20261224;
  StartServer();

  Relaunch();
  Link().Drop(1216);  // the system codes never arrive
  ASSERT_TRUE(Pump([&] { return Link().Sent(1216) >= 1 && Find<MessageBoxLayer>() != nullptr; }));
  EXPECT_EQ(Link().Sent(1004), 1);
  EXPECT_EQ(varnok::platform::KeyValueStore::Shared().GetInt("SystemSettingDate"), 20260101);

  Relaunch();  // as after a crash
  ASSERT_NE(AwaitLogin(), nullptr);
  EXPECT_EQ(Link().Sent(1216), 1);  // not the old cache
  EXPECT_EQ(varnok::platform::KeyValueStore::Shared().GetInt("SystemSettingDate"), 20261224);
}

// The server away at start: a clear message, asked again, and loading goes on once it is up.
TEST_F(ShellRoad, ServerDownAtStartThenUp) {
  StartServer();
  StopServer();
  Launch();
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), CatalogueText("ko", "msg.server.unreachable"));
  auto* load = Find<LoadScene>();
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->GetMessageLabel()->getString(), CatalogueText("ko", "msg.server.unreachable"));
  EXPECT_TRUE(load->GetMessageLabel()->isVisible());
  ASSERT_TRUE(PumpUntil("the service state 6300 asked again", [&] { return Link().Sent(6300) >= 2; }));
  EXPECT_FALSE(Ended());
  StartServer();
  ASSERT_NE(AwaitLogin(20), nullptr);
  EXPECT_FALSE(Ended());
}

// A port taken while the server was down: the start fails naming the port and the cause.
TEST_F(ShellRoad, ARestartOnATakenPortNamesThePortAndTheCause) {
  StartServer();
  const uint16_t port = NextServerConfig().servicePort;
  StopServer();
  Poco::Net::DatagramSocket squatter(Poco::Net::SocketAddress("127.0.0.1", port), false);
  try {
    StartServer();
    FAIL() << "the server started on a taken port";
  } catch (const std::exception& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("service port 127.0.0.1:" + std::to_string(port)), std::string::npos) << text;
    EXPECT_NE(text.find("in use"), std::string::npos) << text;
    EXPECT_NE(text.find("(errno " + std::to_string(EADDRINUSE) + ")"), std::string::npos) << text;
  }
}

}  // namespace
