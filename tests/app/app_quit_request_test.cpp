// Closing the desktop window (the director's quit request) asks the screen's own quit question:
// the login scene's and the main layer's; a second close, or confirming, ends the main loop.
#include <gtest/gtest.h>

#include "app/JDMainLayer.h"
#include "app/LoginScene.h"
#include "app/QuitRequest.h"
#include "platform/scene/Director.h"
#include "tests/support/ShellTestKit.h"
#include "ui/MessageBoxLayer.h"

namespace sc = varnok::scene;

namespace {

class QuitRequest : public shelltest::ShellTest {
 protected:
  void SetUp() override { StartServer(); }
  static bool Ended() { return sc::Director::getInstance()->isEnded(); }
};

TEST_F(QuitRequest, OnTheLoginScreenTheQuestionComesFirstAndASecondCloseQuits) {
  Launch();
  InstallQuitConfirmation();
  ASSERT_NE(AwaitLogin(), nullptr);
  sc::Director::getInstance()->requestQuit();
  MessageBoxLayer* box = Box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetId(), LoginBox::Quit);
  EXPECT_FALSE(Ended());
  sc::Director::getInstance()->requestQuit();
  EXPECT_TRUE(Ended());
}

TEST_F(QuitRequest, InTheMainSceneConfirmingTheQuestionQuits) {
  JDMainLayer* main = LogInManager();
  ASSERT_NE(main, nullptr);
  InstallQuitConfirmation();
  sc::Director::getInstance()->requestQuit();
  MessageBoxLayer* box = Box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetId(), MainBox::Quit);
  EXPECT_FALSE(Ended());
  Wait(0.5f);  // the box has popped in
  Confirm(box);
  EXPECT_TRUE(Pump([] { return Ended(); }, 10));
}

}  // namespace
