// The notice box and the waiting indicator.
#include "dialog_fixture.h"
#include "platform/scene/Sprite.h"
#include "settings/PowerTables.h"
#include "ui/JDComWaitSprite.h"
#include "ui/NoticeBoxLayer.h"

using namespace dialogtest;

namespace {

// These tests fill the shared AppIni notice list, open the notice box or the waiting indicator on
// the fixture's screen, and then read the node tree, the labels and the messages the screen heard.
// The list outlives a single call, so it is cleared before the new texts go in. Each text gets a
// rising NoticeNo from 1, in the order given, which is the order the box pages through.
void SetNotices(const std::vector<std::string>& texts) {
  AppIni* ini = AppIni::getInstance();
  ini->ClearNoticeVector();
  int64_t n = 1;
  for (const auto& t : texts) {
    NoticeInfo2Ptr notice(new NoticeInfo2());
    notice->NoticeNo = n++;
    notice->Text = t;
    ini->Notices.push_back(notice);
  }
}

TEST_F(DialogTest, NoNoticesShowNothing) {
  SetNotices({});
  EXPECT_FALSE(ShowNoticeBox(screen.get()));
  EXPECT_TRUE(All<NoticeBoxLayer>().empty());
  EXPECT_EQ(screen->getChildByTag(8000), nullptr);
  // With a notice in the list, only the null parent can be the cause of the refusal; an empty list
  // would give false as well.
  SetNotices({"x"});
  EXPECT_FALSE(ShowNoticeBox(nullptr));
}

TEST_F(DialogTest, ThreeNoticesTakeThreePresses) {
  SetNotices({"first", "second", "third"});
  ASSERT_TRUE(ShowNoticeBox(screen.get()));
  auto boxes = All<NoticeBoxLayer>();
  ASSERT_EQ(boxes.size(), 1u);
  NoticeBoxLayer* box = boxes[0];
  EXPECT_EQ(box->getTag(), 2021);
  EXPECT_EQ(box->getContentSize(), sc::Size(500, 650));
  // The whole content size is subtracted from the screen's middle, not half of it: (540 - 500, 960
  // - 650) = (40, 310). The labels below sit at heights 1230 and 1150, above the content height of
  // 650, so that size does not bound the box's children.
  EXPECT_EQ(box->getPosition(), sc::Vec2(1080 / 2 - 500, 1920 / 2 - 650));
  EXPECT_EQ(box->GetTitleLabel()->getString(), GetMessageString("msg.notice.title"));
  EXPECT_EQ(box->GetTitleLabel()->getPosition(), sc::Vec2(500, 1300 - 70));
  EXPECT_EQ(box->GetTextLabel()->getPosition(), sc::Vec2(500, 1150));
  // An anchor on the top edge holds the first line at 1150 while longer texts grow downwards.
  EXPECT_EQ(box->GetTextLabel()->getAnchorPoint(), sc::Vec2(0.5f, 1));
  EXPECT_EQ(box->GetButton()->getScale(), 0.8f);
  Advance(0.3f);

  EXPECT_EQ(box->GetTextLabel()->getString(), "first");
  tk::Tap(box->GetButton());
  EXPECT_EQ(box->GetTextLabel()->getString(), "second");
  tk::PressKey(sc::KeyCode::Back);  // Back pages on as well
  EXPECT_EQ(box->GetTextLabel()->getString(), "third");
  // Two presses only paged on; the report comes with the press that finds no further notice.
  EXPECT_TRUE(screen->heard.empty());
  tk::Tap(box->GetButton());
  EXPECT_EQ(screen->heard, std::vector<std::string>{"notices done"});
  EXPECT_TRUE(All<NoticeBoxLayer>().empty());
  EXPECT_EQ(screen->getChildByTag(8000), nullptr);
  // The target under the box takes taps again, so nothing of the box is left to swallow them.
  tk::Tap(target.get());
  EXPECT_EQ(targetTaps, 1);
}

TEST_F(DialogTest, WaitingIndicatorDimsFreezesAndSpins) {
  RunActionWaitAnimation(screen.get());
  auto* wait = dynamic_cast<JDComWaitSprite*>(screen->getChildByTag(6000));
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(wait->getLocalZOrder(), 400);
  EXPECT_EQ(wait->getPosition(), sc::Vec2(540, 960));
  EXPECT_EQ(wait->getContentSize(), sc::Size(120, 120));
  sc::Node* dim = screen->getChildByTag(8000);
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(dim->getOpacity(), 100);
  EXPECT_EQ(dim->getLocalZOrder(), 290);

  // Frames run 11, 10, ... 1, a tenth of a second each.
  sc::NodePtr first = wait->getChildren().front();
  auto* content = dynamic_cast<sc::Sprite*>(first.get());
  ASSERT_NE(content, nullptr);
  Advance(0.05f);
  // The last 18 characters are the file name, whatever folder stands before it. At 0.05 s the
  // first frame is still up; at 0.15 s the second one is.
  EXPECT_EQ(content->getTextureName().substr(content->getTextureName().size() - 18), "ComWaitWhite11.png");
  Advance(0.1f);
  EXPECT_EQ(content->getTextureName().substr(content->getTextureName().size() - 18), "ComWaitWhite10.png");

  // The indicator must swallow this tap; the same tap counts again once the wait is stopped.
  tk::Tap(target.get());
  EXPECT_EQ(targetTaps, 0);
  RunActionWaitAnimation(screen.get());  // already waiting: still one indicator
  EXPECT_EQ(All<JDComWaitSprite>().size(), 1u);

  StopActionWaitAnimation(screen.get());
  EXPECT_EQ(screen->getChildByTag(6000), nullptr);
  EXPECT_EQ(screen->getChildByTag(8000), nullptr);
  tk::Tap(target.get());
  EXPECT_EQ(targetTaps, 1);
  StopActionWaitAnimation(screen.get());  // none left: no effect
  StopActionWaitAnimation(nullptr);
}

}  // namespace
