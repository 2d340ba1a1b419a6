// The recorded replies of the reference server (tests/support/RecordedReplies.h) fed to the
// screens as a scripted peer would: the settings reply opens the popup once, the
// configuration result changes the language and tells the main servers, a result for another
// user changes nothing, the lost-password reply is read, the logout reply ends the app.
#include <gtest/gtest.h>

#include "account/AccountLostPasswdLayer.h"
#include "account/ConfigLayer.h"
#include "app/JDMainLayer.h"
#include "app/LoginScene.h"
#include "groups/FrontGateLayer.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "tests/support/RecordedReplies.h"
#include "tests/support/ShellTestKit.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;

namespace {

JDMsgPtr Recorded(uint16_t command, const std::string& hex) {
  JDMsgPtr m(JDMsgClass::create());
  for (char c : recorded::Bytes(hex)) m->push(static_cast<uint8_t>(c));
  m->MakeHeader(command, JDMsgClass::GetNewMsgNo(), false);
  return m;
}

class ShellReplies : public shelltest::ShellTest {};

TEST_F(ShellReplies, TheScreensReadTheRecordedReplies) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(AppUserInfo::getInstance()->UserNo, 1u);
  Wait(0.7f);

  // 4507: the popup opens once, however many copies arrive.
  Link().Hold(4506);
  tk::Tap(dynamic_cast<FrontGateLayer*>(main->GetMidLayer())->GetSettingsButton());
  Wait(0.1f);
  Deliver(4507, Recorded(4507, recorded::kSettingsReply));
  Deliver(4507, Recorded(4507, recorded::kSettingsReply));
  Wait(0.3f);
  EXPECT_EQ(tk::FindAll<ConfigLayer>(Scene()).size(), 1u);
  EXPECT_EQ(Find<ConfigLayer>()->GetTestCountLabel()->getString(), "0");
  tk::Tap(Find<ConfigLayer>()->GetCloseButton());
  Wait(0.3f);

  // 6001 for another user: nothing changes, nothing is sent.
  std::string other = recorded::kConfigReply;
  other.replace(0, 8, "00000002");
  Deliver(6001, Recorded(6001, other));
  Wait(0.2f);
  EXPECT_EQ(AppIni::getInstance()->Language, "ko");
  EXPECT_EQ(Link().Sent(6004), 0);
  // 6001 for this user: language and byte taken, each main server told.
  Deliver(6001, Recorded(6001, recorded::kConfigReply));
  Wait(0.2f);
  EXPECT_EQ(AppIni::getInstance()->Language, "ja");
  EXPECT_EQ(AppUserInfo::getInstance()->ConfigByte, 1);
  EXPECT_EQ(AppUserInfo::getInstance()->FlagNation, "kr");
  const int servers = static_cast<int>(AppIni::getInstance()->MainServerGroups.size());
  ASSERT_TRUE(PumpUntil("a 6004 sent to each main server", [&] { return Link().Sent(6004) >= servers; }));
  EXPECT_EQ(Link().Sent(6004), servers);
  ASSERT_TRUE(main->IsFrontGateCurrent());
  EXPECT_NE(dynamic_cast<FrontGateLayer*>(main->GetMidLayer())->GetTopBar()->getTextureName().find("ja/"),
            std::string::npos);

  // 1315 ends the logout at once.
  Link().Hold(1314);
  main->Logout();
  Wait(0.1f);
  EXPECT_FALSE(sc::Director::getInstance()->isEnded());
  Deliver(1315, Recorded(1315, recorded::kLogoutReply));
  Wait(0.1f);
  EXPECT_TRUE(sc::Director::getInstance()->isEnded());
}

TEST_F(ShellReplies, TheLostPasswordReplyIsRead) {
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  Link().Hold(1308);
  tk::Tap(login->GetLostPasswordButton());
  auto* dialog = Find<AccountLostPasswdLayer>();
  ASSERT_NE(dialog, nullptr);
  Wait(0.3f);
  Retype(dialog->GetBoxes()[0], "kim.teacher");
  Retype(dialog->GetBoxes()[1], "kim@example.org");
  tk::Tap(dialog->GetConfirmButton());
  Wait(0.1f);
  Deliver(1309, Recorded(1309, recorded::kLostPasswordReply));
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetText(), shelltest::CatalogueText("ko", "msg.change.password.lost.ok"));
  EXPECT_EQ(box->GetId(), AccountBox::Done);
}

}  // namespace
