// The content screens' base layer: transport delegate while attached, delayed message-box
// answers.
#include "ui/JDAnimationLayer.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Records the hooks that the base layer calls, so the tests can check which screen was called,
// with what and in which order. Messages enter through the transport's deliver() and come out at
// onComCheck of an attached screen. Message-box answers enter through the onMsgBox calls and reach
// the matching End hook after a delay, which the harness plays out in virtual time.
class Screen : public JDAnimationLayer {
 public:
  std::vector<std::string> log;
  // Returning true consumes the message, so a screen attached earlier does not hear it.
  bool onComCheck(const ABSocketAddress&, int64_t messageNo) override {
    log.push_back("check " + std::to_string(messageNo));
    return true;
  }
  void onMsgBoxCloseEnd(int id) override { log.push_back("close " + std::to_string(id)); }
  void onMsgBoxOkEnd(int id) override { log.push_back("ok " + std::to_string(id)); }
  void onMsgBoxCancelEnd(int id) override { log.push_back("cancel " + std::to_string(id)); }
};

ComServerManager::Message Check(int64_t messageNo) {
  ComServerManager::Message m;
  m.kind = ComServerManager::EventCheck;
  m.msgNo = messageNo;
  return m;
}

class BaseLayer : public UiTest {};

TEST_F(BaseLayer, IsTheTransportDelegateOnlyWhileAttached) {
  auto screen = sc::Adopt(new Screen());
  // The screen exists but has no parent yet, so this message must pass it by.
  transport().deliver(Check(1));
  EXPECT_TRUE(screen->log.empty());
  scene->addChild(screen);
  transport().deliver(Check(5));
  EXPECT_EQ(screen->log, (std::vector<std::string>{"check 5"}));
  screen->removeFromParent();
  transport().deliver(Check(1));
  EXPECT_EQ(screen->log.size(), 1u);
}

TEST_F(BaseLayer, TheMostRecentScreenHearsFirst) {
  auto under = sc::Adopt(new Screen());
  auto over = sc::Adopt(new Screen());
  scene->addChild(under);
  scene->addChild(over);
  // Both screens are attached and would log the message; the one added last is asked first and its
  // true ends the search.
  transport().deliver(Check(9));
  EXPECT_EQ(over->log.size(), 1u);
  EXPECT_TRUE(under->log.empty());  // consumed by the newer one
}

TEST_F(BaseLayer, AScreenFreedWithItsParentLeavesNoDelegateBehind) {
  {
    auto holder = sc::Node::create();
    holder->addChild(sc::Adopt(new Screen()));
  }  // the screen goes with its parent, never detached through setParent
  transport().deliver(Check(4));  // must not reach freed memory
  SUCCEED();
}

TEST_F(BaseLayer, MessageBoxAnswersAreHandledATenthOfASecondLater) {
  auto screen = sc::Adopt(new Screen());
  scene->addChild(screen);
  screen->onMsgBoxOk(9100);
  EXPECT_TRUE(screen->log.empty());
  // The id is stored at once, although the hook itself has not run yet.
  EXPECT_EQ(screen->GetLastMsgBoxId(), 9100);
  // Two steps of 0.05 s show both sides of the delay: nothing halfway, the answer at 0.1 s.
  harness().advance(0.05f);
  EXPECT_TRUE(screen->log.empty());
  harness().advance(0.05f);
  EXPECT_EQ(screen->log, (std::vector<std::string>{"ok 9100"}));
  screen->onMsgBoxClose(1);
  screen->onMsgBoxCancel(2);  // a newer answer replaces one still pending
  // This is twice the delay, so a surviving "close 1" would have shown up in the log as well.
  harness().advance(0.2f);
  EXPECT_EQ(screen->log, (std::vector<std::string>{"ok 9100", "cancel 2"}));
}

}  // namespace
