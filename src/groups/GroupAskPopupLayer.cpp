/*
 * Builds the popup that shows a group's student count and test price, and carries the manager's
 * request to the server and back. makeBackground lays everything out on one dialog picture. The
 * request button leads to onApply, which sends one message and keeps its number in m_AskMsgNo;
 * onComSuccess and onComError act only on an answer bearing that number and then clear it. A
 * granted request writes the new status into the shared group record, and a moment later the
 * delegate is told and the popup removes itself.
 */
#include "groups/GroupAskPopupLayer.h"
#include "groups/LevelRules.h"

#include <algorithm>
#include <cstdio>

#include "groups/GroupRequests.h"
#include "groups/GroupScreenKit.h"
#include "net/ComServerManager.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Helpers.h"
#include "settings/Language.h"
#include "ui/ControlButtons.h"
#include "ui/JDComWaitSprite.h"
#include "ui/LanguageButtons.h"
#include "ui/ScreenPieces.h"

using namespace varnok::scene;

namespace {
constexpr float kTextSize = 40;
constexpr float kLeft = 50;
constexpr Color3B kNoteColour{255, 255, 0};
}  // namespace

// The true passed to AutoPtr adds a reference, so the user and the group live at least as long as
// the popup.
Poco::AutoPtr<GroupAskPopupLayer> GroupAskPopupLayer::create(AppUserInfo* user, TestGroupInfo* group) {
  Poco::AutoPtr<GroupAskPopupLayer> popup(new GroupAskPopupLayer());
  popup->m_User = AppUserInfoPtr(user, true);
  popup->m_Group = TestGroupInfoPtr(group, true);
  popup->makeBackground();
  ScalePopup(popup.get());
  return popup;
}

// The raw members m_Cost, m_Apply and m_Close stay usable after the local pointers end because the
// picture holds those nodes as children.
void GroupAskPopupLayer::makeBackground() {
  Poco::AutoPtr<Sprite> picture = PictureOrStandIn("popup_rp_setting_bg.png");
  const Size size = AdoptDialogPicture(picture.get());

  Poco::AutoPtr<Sprite> title = PictureOrStandIn(GetImageNameByLang("popup_test_apply_title.png"));
  title->setAnchorPoint(Vec2(0.5f, 0.5f));
  title->setPosition(Vec2(size.width / 2, size.height - 100));
  picture->addChild(title.get());

  AppIni* ini = AppIni::getInstance();
  // The students that will be tested, not the rows (an empty row is not priced).
  const int64_t students = CountTestable(m_Group->Students);
  const std::optional<int64_t> cost = TestCost(students, ini->TestPricePerStudent);
  const float width = size.width - 2 * kLeft;
  // The anchor (0, 0.5) makes y the middle of the line; the returned raw pointer is kept alive by
  // the picture.
  auto text = [&](const std::string& s, float y, const Color3B& colour) {
    Poco::AutoPtr<Label> label = MakeLabel(s, kTextSize, colour, Vec2(0, 0.5f));
    label->setPosition(Vec2(kLeft, y));
    SetRatioWidthByLanguage(label.get(), width);  // one line each, shrunk to fit
    picture->addChild(label.get());
    return label.get();
  };
  // Below the title band, which takes the top 200 points.
  text("[" + ini->TestRequestName + "]", std::min(1000.f, size.height - 250), Color3B::White());
  text(FormatMessageString("test.ask.msg.count", {students}), 880, Color3B::White());
  m_Cost = cost ? text(FormatMessageString("test.ask.msg.money", {GetCommaFormat64(*cost, false)}), 820, Color3B::White())
                : text(GetMessageString("test.ask.msg.money.error"), 820, Color3B::White());
  // The three notes use the keys test.ask.msg.0 to test.ask.msg.2 and stand at y 700, 640 and 580.
  for (int i = 0; i < 3; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "test.ask.msg.%d", i);
    text(GetMessageString(key), 700 - 60.f * static_cast<float>(i), kNoteColour);
  }

  Poco::AutoPtr<ControlButton> apply = MakeControlButtonByLang2("btn_apply.png");
  if (!apply) apply = ControlButton::create(nullptr);
  apply->setAnchorPoint(Vec2(0.5f, 0.5f));
  // The anchor is the button's centre, so half its height plus 40 leaves a gap of 40 below it.
  apply->setPosition(Vec2(size.width / 2, apply->getContentSize().height / 2 + 40));
  apply->addTargetWithActionForControlEvents(this, [this](Node*, ControlEvent) { onApply(); },
                                             kControlEventTouchUpInside);
  // Without a sound cost there is nothing the manager could agree to.
  if (!cost) apply->setEnabled(false);
  picture->addChild(apply.get());
  m_Apply = apply.get();

  Poco::AutoPtr<ControlButton> close = MakeControlButton2("btn_close.png");
  if (!close) close = ControlButton::create(nullptr);
  close->setAnchorPoint(Vec2(1, 1));
  close->setPosition(Vec2(size.width - 20, size.height - 20));
  close->addTargetWithActionForControlEvents(this, [this](Node*, ControlEvent) {
    // Removal may drop the last other reference while this handler still runs; keep holds the
    // popup until the handler ends.
    Poco::AutoPtr<GroupAskPopupLayer> keep(this, true);
    removeFromParent();
  }, kControlEventTouchUpInside);
  picture->addChild(close.get());
  m_Close = close.get();
}

void GroupAskPopupLayer::onApply() {
  if (m_AskMsgNo != 0 || !m_Apply->isEnabled()) return;
  RunActionWaitAnimation(this);
  JDMsgPtr message = MakeTestAskMsg(m_User->LoginKey, m_User->UserNo, m_Group->GroupKey);
  // Noted before sending, so that the answer can be matched whenever it comes in.
  m_AskMsgNo = message->MsgNo;
  SendMsgToServer(message.get(), kGroupResends);
}

bool GroupAskPopupLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t messageNo) {
  if (command != varnok::wire::TestAskReply::kCommand || !message) return false;
  // A reply to some other request is used up without touching the state of the current one.
  if (messageNo != m_AskMsgNo) return true;
  // Cleared before the reply is read: if it turns out unreadable, the popup stays open and the
  // button can send again.
  m_AskMsgNo = 0;
  StopActionWaitAnimation(this);
  const auto reply = ReadReply<varnok::wire::TestAskReply>(message, "test request");
  if (!reply || reply->userNo != m_User->UserNo) {
    VLOG("test request reply for another user ignored");
    return true;
  }
  m_Group->Status = reply->status;
  scheduleOnce([this](float) {
    Poco::AutoPtr<GroupAskPopupLayer> keep(this, true);
    if (m_Delegate) m_Delegate->onAskGroupOk(m_Group.get());
    removeFromParent();
  }, 0.1f, "GroupAskPopupLayer.granted");
  return true;
}

bool GroupAskPopupLayer::onComError(JDMsgClass* message, int command, int code, int64_t messageNo) {
  // Zero is tested first because m_AskMsgNo is 0 while nothing is in flight, and an error without
  // a number would otherwise match it.
  if (messageNo == 0 || messageNo != m_AskMsgNo) return ModalLayer::onComError(message, command, code, messageNo);
  m_AskMsgNo = 0;
  ShowRequestError(this, message, code);
  return true;
}
