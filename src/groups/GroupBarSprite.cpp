/*
 * Draws one list row from a group record and passes its button presses on to a delegate. create
 * sets the background frame first, since Build takes its positions from the row's size. Build
 * places the buttons before the texts, because the room for the texts ends where the first button
 * begins. Showing changed values means running Build again, which discards all children and makes
 * them anew, so pointers to a row's buttons or labels must not be kept across setTestGroupInfo.
 */
#include "groups/GroupBarSprite.h"

#include "ui/ScreenPieces.h"
#include "ui/TextFit.h"

#include <algorithm>
#include <cstdio>

#include "groups/GroupScreenKit.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Helpers.h"
#include "settings/Language.h"
#include "ui/LanguageButtons.h"
#include "ui/ControlButtons.h"

using namespace varnok::scene;

namespace {
constexpr float kTextSize = 36;
constexpr float kNameMaxWidth = 300;
constexpr float kLeft = 20;
constexpr float kRight = 470;
constexpr float kDateMaxWidth = 170;
constexpr float kViewX = 500, kEditX = 650, kDeleteX = 800;
}  // namespace

Poco::AutoPtr<GroupBarSprite> GroupBarSprite::create(TestGroupInfo* group, ScrollView* scrollView) {
  Poco::AutoPtr<GroupBarSprite> row(new GroupBarSprite());
  row->m_Group = TestGroupInfoPtr(group, true);
  row->m_ScrollView = scrollView;
  if (SpriteFramePtr frame = SpriteFrameFromFile("academy_bar_01.png")) row->setSpriteFrame(frame.get());
  row->Build();
  return row;
}

void GroupBarSprite::setTestGroupInfo() { Build(); }

// The member pointer report names the delegate method to call, so one handler serves all three
// buttons. In Korean the caption is part of the picture; other languages get a blank button with a
// label on top.
Poco::AutoPtr<ScrollableButton> GroupBarSprite::MakeButton(
    const std::string& koImage, const std::string& blankImage, const std::string& textKey, float x,
    void (GroupBarDelegateProtocol::*report)(GroupBarSprite*, TestGroupInfo*)) {
  const bool korean = AppIni::getInstance()->Language == "ko";
  Poco::AutoPtr<ScrollableButton> button =
      korean ? MakeScrollButtonByLang2(koImage, m_ScrollView) : MakeScrollButton2(blankImage, m_ScrollView);
  // A button without a picture stands in, so callers can use the result without a null check.
  if (!button) button = ScrollableButton::create(nullptr, m_ScrollView);
  button->setAnchorPoint(Vec2(0.5f, 0.5f));
  button->setPosition(Vec2(x, getContentSize().height / 2));
  if (!korean) {
    Poco::AutoPtr<Label> text = MakeLabel(GetMessageString(textKey), kTextSize, Color3B::White(), Vec2(0.5f, 0.5f));
    // The caption may be as wide as the button less 0.4 of its height: a button of 140 by 60
    // leaves 140 - 24 = 116.
    const Size b = button->getContentSize();
    text->setPosition(Vec2(b.width / 2, b.height / 2));
    // Clear of the button's rounded ends, as the drawn captions keep.
    SetRatioWidthByLanguage(text.get(), b.width - b.height * 0.4f);
    button->addChild(text.get(), 1);
  }
  button->addTargetWithActionForControlEvents(
      this,
      [this, report](Node*, ControlEvent) {
        Poco::AutoPtr<GroupBarSprite> keep(this, true);  // the delegate may remove the row
        // The delegate is looked up at the press, so it can be set after create has already built
        // the buttons.
        if (m_Delegate) (m_Delegate->*report)(this, m_Group.get());
      },
      kControlEventTouchUpInside);
  addChild(button.get(), 2);
  return button;
}

void GroupBarSprite::Build() {
  removeAllChildren();
  // These pointed at the children just removed. In a view-only row m_Edit and m_Delete stay null,
  // so users of their getters must expect that.
  m_Name = nullptr;
  m_View = m_Edit = m_Delete = nullptr;
  const Size size = getContentSize();
  const TestGroupInfo& g = *m_Group;

  // Above status 3 only the view button remains, and it moves to the outer place at x 800.
  const bool viewOnly = g.Status > 3;
  m_View = MakeButton("btn_academy_student.png", "btn_academy_blank_01.png", "group.user.view",
                      viewOnly ? kDeleteX : kViewX, &GroupBarDelegateProtocol::onGroupView)
               .get();
  if (!viewOnly) {
    m_Edit = MakeButton("btn_academy_modify.png", "btn_academy_blank_01.png", "group.update.word", kEditX,
                        &GroupBarDelegateProtocol::onGroupUpdate)
                 .get();
    m_Delete = MakeButton("btn_academy_delete.png", "btn_academy_blank_02.png", "group.delete.word", kDeleteX,
                          &GroupBarDelegateProtocol::onGroupDelete)
                   .get();
  }
  // The texts end left of the first button, so that wide buttons never cover them.
  const float firstButton = viewOnly ? kDeleteX : kViewX;
  // With a view button 140 wide at x 500, the texts end at 500 - 70 - 12 = 418; in a view-only row
  // the same button gives 718, so kRight limits them to 470.
  const float right = std::min(kRight, firstButton - m_View->getContentSize().width / 2 - 12);

  Poco::AutoPtr<Label> date = MakeLabel(GetFormatYMD(g.GroupKey), kTextSize, Color3B::White(), Vec2(1, 0.5f));
  date->setPosition(Vec2(right, size.height * 0.75f));
  SetRatioWidthByLanguage(date.get(), kDateMaxWidth);
  addChild(date.get(), 1);
  // The content size ignores scaling, so a shrunk date must be multiplied by its scale. If it is
  // 150 wide and right is 418, the name gets 418 - 150 - 16 - 20 = 232.
  const float dateWidth = date->getContentSize().width * date->getScaleX();

  Poco::AutoPtr<Label> name = MakeLabel(g.Name, kTextSize, Color3B::White(), Vec2(0, 0.5f));
  name->setPosition(Vec2(kLeft, size.height * 0.75f));
  // A long name shrinks to the readable minimum at most, then is cut with an ellipsis.
  FitLineWidth(name.get(), std::min(kNameMaxWidth, right - dateWidth - 16 - kLeft));
  addChild(name.get(), 1);
  m_Name = name.get();

  Poco::AutoPtr<Label> count = MakeLabel(std::to_string(g.TestCount), kTextSize, Color3B::White(), Vec2(1, 0.5f));
  count->setPosition(Vec2(right, size.height * 0.25f));
  addChild(count.get(), 1);

  char status[40];
  // The fixed text takes 22 characters and an int at most 11, so the name fits in 40 bytes.
  std::snprintf(status, sizeof status, "typo_group_stauts_%d.png", static_cast<int>(g.Status));
  Poco::AutoPtr<Sprite> statusPicture = PictureOrStandIn(GetImageNameByLang(status));
  statusPicture->setAnchorPoint(Vec2(0, 0.5f));
  statusPicture->setPosition(Vec2(kLeft, size.height * 0.25f));
  addChild(statusPicture.get(), 1);
}
