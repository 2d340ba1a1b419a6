// The account forms filled in as a person does: clicking from one box to the next without the
// return key, typing past a box's limit (which the screen then says), and the login name of
// the last login standing in the login box after a restart.
#include <gtest/gtest.h>

#include "account/AccountCreateLayer.h"
#include "app/LoginScene.h"
#include "platform/scene/LayoutAudit.h"
#include "settings/AppMsg.h"
#include "tests/support/ShellTestKit.h"
#include "ui/SliderMsgBoxLayer.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;

namespace {

class ShellForms : public shelltest::ShellTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { language = GetParam(); }
  // A click into the box, then typing; no return key.
  static void Click(sc::EditBox* box, const std::string& text) {
    ASSERT_NE(box, nullptr);
    tk::Tap(box);
    ASSERT_TRUE(box->isEditing());
    box->insertText(text);
  }
  std::string SliderText() {
    auto bars = tk::FindAll<SliderMsgBoxLayer>(Scene());
    return bars.empty() ? std::string() : bars.back()->GetText();
  }
};

TEST_P(ShellForms, SignUpByClicksSaysWhereANameIsCut) {
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  tk::Tap(login->GetJoinButton());
  Wait(0.3f);
  auto* dialog = Find<AccountCreateLayer>();
  ASSERT_NE(dialog, nullptr);
  const auto& boxes = dialog->GetBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  // Seventeen characters into a box of fifteen: the box keeps fifteen and says so.
  Click(boxes[0], "Kim Minjun Park1X");
  Wait(0.3f);
  EXPECT_EQ(boxes[0]->getText(), "Kim Minjun Park");
  EXPECT_EQ(SliderText(), FormatMessageString("msg.input.max.length", {15}));
  ASSERT_TRUE(tk::SaveFrame(std::string("forms/signup_name_cut_") + GetParam() + ".png"));
  const auto faults = tk::AuditTextLayout(*Scene());
  EXPECT_TRUE(faults.empty()) << tk::DescribeFaults(faults);
  Click(boxes[1], "900101");
  Click(boxes[2], "01012345678");
  tk::Tap(dialog->GetConfirmButton());  // while the phone box is still being edited
  Wait(0.5f);
  JDMsgPtr sent = Link().Last(3718);
  ASSERT_NE(sent, nullptr) << "the check went out without Return in any box";
  EXPECT_EQ(sent->popjdptr()->str(), "Kim Minjun Park");
  EXPECT_EQ(sent->pop32(), 900101);
  EXPECT_EQ(sent->popjdptr()->str(), "01012345678");
}

TEST_P(ShellForms, TheLoginNameIsRememberedAfterARestart) {
  ASSERT_NE(LogInManager("manager7", "secret-pass"), nullptr);
  Relaunch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->GetNameBox()->getText(), "manager7");
  // Only the password is typed; the login button is pressed while it is being edited.
  Click(login->GetPasswordBox(), "secret-pass");
  tk::Tap(login->GetLoginButton());
  EXPECT_NE(AwaitMain(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, ShellForms, ::testing::Values("ko", "en"));

}  // namespace
