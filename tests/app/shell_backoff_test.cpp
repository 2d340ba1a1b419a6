// A login held back by the server's failed-login back-off, as a person meets it on the login
// scene: wrong passwords against the reference server on loopback until it refuses, then the
// box names the wait the server sent; a refusal whose wait is missing or unreadable still
// shows the refusal, without a number.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "account/AccountCreateLayer.h"
#include "app/LoginScene.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "platform/scene/LayoutAudit.h"
#include "platform/scene/SceneTestKit.h"
#include "server/CommandTable.h"
#include "settings/MessageFormat.h"
#include "tests/support/ShellTestKit.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;
using shelltest::CatalogueText;
using shelltest::ErrorText;

namespace {

// The server's hourly share of checked wrong passwords per account, made small; the window
// is an odd length so that the wait shown can only have come from the server's reply.
constexpr int kGuesses = 2;
constexpr int kWindowSeconds = 1234;

// The text on the box a person reads.
std::string Shown(MessageBoxLayer* box) { return box->GetLabel() ? box->GetLabel()->getString() : ""; }

class ShellBackoff : public shelltest::ShellTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The wait in seconds that text names in the language's catalogue text, if it is one.
  static std::optional<int> WaitIn(const std::string& language, const std::string& text) {
    const std::string format = CatalogueText(language, "msg.login.wait.seconds");
    for (int n = 0; n <= kWindowSeconds; ++n) {
      if (FormatChecked(format, {n}) == text) return n;
    }
    return std::nullopt;
  }
};

TEST_P(ShellBackoff, ALoginHeldBackNamesTheWaitTheServerSent) {
  language = GetParam();
  adjustServer = [](varnok::server::ServerConfig& c) {
    c.loginGuessesPerAccount = kGuesses;
    c.rateWindowMicros = kWindowSeconds * 1000000LL;
  };
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  CreateAccount("manager01", "secret-pass");
  for (int attempt = 1; attempt <= kGuesses; ++attempt) {
    TypeLogin(login, "manager01", "wrong-pass");
    MessageBoxLayer* box = AwaitBox();
    ASSERT_NE(box, nullptr) << attempt;
    EXPECT_EQ(Shown(box), CatalogueText(language, "msg.invlaid.user.pass")) << attempt;
    Confirm(box);
    ASSERT_TRUE(PumpUntil("the box closed", [&] { return Box() == nullptr; }));
  }
  // Even the right password is held back now, for what is left of the window.
  TypeLogin(login, "manager01", "secret-pass");
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  const std::string text = Shown(box);
  const std::optional<int> wait = WaitIn(language, text);
  ASSERT_TRUE(wait.has_value()) << "the box says: " << text;
  EXPECT_GT(*wait, kWindowSeconds - 120) << text;
  EXPECT_LE(*wait, kWindowSeconds) << text;
  EXPECT_NE(text.find(std::to_string(*wait)), std::string::npos);
  EXPECT_EQ(box->GetId(), -1);  // a refusal to wait for never quits the app
  Wait(0.5f);                   // the box has popped in
  EXPECT_TRUE(tk::SaveFrame("backoff/login_wait_" + language + ".png"));
  const auto faults = tk::AuditTextLayout(*sc::Director::getInstance()->getRunningScene());
  EXPECT_TRUE(faults.empty()) << tk::DescribeFaults(faults);
  Confirm(box);
  ASSERT_TRUE(PumpUntil("the box closed", [&] { return Box() == nullptr; }));
  EXPECT_NE(login->getParent(), nullptr);  // still on the login scene, ready for a later try
}

INSTANTIATE_TEST_SUITE_P(Languages, ShellBackoff, ::testing::Values("ko", "en"));

// The error reply of a held-back login with the given tail after its code (or none).
JDMsgPtr Refusal(std::optional<int32_t> seconds, uint16_t command = varnok::net::Command::LoginEdu) {
  JDMsgPtr m(JDMsgClass::create());
  m->push(command);
  m->push(static_cast<int32_t>(varnok::net::kErrTooManyAttempts));
  if (seconds) m->push(*seconds);
  m->MakeHeader(varnok::net::Command::ErrorReply, int64_t{4242}, false);
  return m;
}

class ShellBackoffReplies : public shelltest::ShellTest {};

// Whatever the reply carries after the code, the box comes up with a readable text: the wait
// when it is one, else the refusal without a number.
TEST_F(ShellBackoffReplies, AnUnreadableWaitShowsTheRefusalWithoutANumber) {
  language = "en";
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  const std::string plain = ErrorText("en", varnok::net::kErrTooManyAttempts);
  const std::string format = CatalogueText("en", "msg.login.wait.seconds");
  struct Case {
    const char* what;
    JDMsgPtr reply;
    std::string shown;
  };
  const Case cases[] = {
      {"the server's own writer", varnok::server::CommandTable::MakeError(varnok::net::Command::LoginEdu, 4242,
                                                                           varnok::net::kErrTooManyAttempts, {}, 75),
       FormatChecked(format, {75})},
      {"a day exactly", Refusal(86400), FormatChecked(format, {86400})},
      {"no wait after the code", Refusal(std::nullopt), plain},
      {"a negative wait", Refusal(-5), plain},
      {"more than a day", Refusal(86401), plain},
      {"the largest number", Refusal(INT32_MAX), plain},
      {"no reply at all", JDMsgPtr(), plain},
  };
  for (const Case& c : cases) {
    DeliverError(varnok::net::Command::LoginEdu, varnok::net::kErrTooManyAttempts, c.reply);
    MessageBoxLayer* box = AwaitBox();
    ASSERT_NE(box, nullptr) << c.what;
    EXPECT_EQ(Shown(box), c.shown) << c.what;
    Confirm(box);
    ASSERT_TRUE(PumpUntil("the box closed", [&] { return Box() == nullptr; })) << c.what;
  }
  EXPECT_FALSE(sc::Director::getInstance()->isEnded());
}

// The registration dialog logs in as well: a refusal it hears names the wait the same way.
TEST_F(ShellBackoffReplies, TheRegistrationDialogNamesTheWaitToo) {
  language = "ko";
  Launch();
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  tk::Tap(login->GetJoinButton());
  ASSERT_NE(Find<AccountCreateLayer>(), nullptr);
  DeliverError(varnok::net::Command::LoginEdu, varnok::net::kErrTooManyAttempts, Refusal(90));
  MessageBoxLayer* box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Shown(box), FormatChecked(CatalogueText("ko", "msg.login.wait.seconds"), {90}));
  EXPECT_EQ(box->getParent(), Find<AccountCreateLayer>());  // the dialog heard it, not the scene below
  Confirm(box);
  ASSERT_TRUE(PumpUntil("the box closed", [&] { return Box() == nullptr; }));
  DeliverError(varnok::net::Command::LoginEdu, varnok::net::kErrTooManyAttempts, Refusal(-90));
  box = AwaitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Shown(box), ErrorText("ko", varnok::net::kErrTooManyAttempts));
  EXPECT_NE(Find<AccountCreateLayer>(), nullptr);  // the dialog stays for another try
}

}  // namespace
