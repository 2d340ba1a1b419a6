#include "groups/GroupUserBarSprite.h"

#include "groups/GroupUserListLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "groups/GroupScreenKit.h"
#include "groups/LevelRules.h"
#include "net/wire/GroupBodies.h"
#include "platform/core/Assets.h"
#include "settings/AppMsg.h"
#include "settings/Helpers.h"
#include "settings/Language.h"
#include "ui/ControlButtons.h"
#include "ui/LanguageButtons.h"
#include "ui/NodeHelpers.h"
#include "ui/ScreenPieces.h"

using namespace varnok::scene;

namespace {
constexpr float kTextSize = 40;
constexpr float kBoxFont = 40;
constexpr float kLabelAbove = 80;
const char* const kResultFont = "RixGodicNumAlpha60.fnt";
const char* const kBirthPlaceholder = "990902";

std::string trimBlanks(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

Poco::AutoPtr<EditBox> MakeBox(const char* image, int maxLength, EditBoxInputMode mode) {
  Poco::AutoPtr<EditBox> box = makeEditBox(image, maxLength, kBoxFont);
  box->setInputMode(mode);
  box->setAnchorPoint(Vec2(0, 0.5f));
  return box;
}
}  // namespace

Poco::AutoPtr<GroupUserBarSprite> GroupUserBarSprite::create(TestGroupInfo* group, TestUserInfo* student,
                                                             ScrollView* scrollView) {
  Poco::AutoPtr<GroupUserBarSprite> row(new GroupUserBarSprite());
  // The true adds a reference: the row shares the group and the student with their other holders
  // and does not take them over.
  row->m_Group = TestGroupInfoPtr(group, true);
  row->m_Student = TestUserInfoPtr(student, true);
  row->m_ScrollView = scrollView;
  // The frame gives the row its size, and Build() derives its positions from that size, so it has
  // to be set first.
  if (SpriteFramePtr frame = SpriteFrameFromFile("group_user_bar.png")) row->setSpriteFrame(frame.get());
  row->Build();
  return row;
}

void GroupUserBarSprite::Build() {
  const Size size = getContentSize();
  const float boxY = size.height * 0.25f;
  const float labelY = boxY + kLabelAbove;
  struct Column {
    const char* key;
    float x;
    bool level;
  };
  const Column columns[] = {{"user.name.msg", 20, false},
                            {"user.badate.work", 350, false},
                            {"user.cur.level", 560, true},
                            {"user.try.level", 680, true},
                            {"user.result.level", 800, true}};
  // Each label keeps to its column: up to the next column, the last one up to the test
  // button. A label too long for one line takes two, and both shrink into the room above
  // the box when needed.
  const float buttonLeft = size.width - 10 - PictureOrStandIn("btn_test_start.png")->getContentSize().width;
  const size_t n = sizeof columns / sizeof columns[0];
  for (size_t i = 0; i < n; ++i) {
    const Column& c = columns[i];
    const float room = (i + 1 < n ? columns[i + 1].x : buttonLeft) - c.x - 10;
    const float above = size.height - boxY - 40 - 20;  // between the box's top edge and the row's
    Poco::AutoPtr<Label> label =
        MakeLabel(GetMessageString(c.key), kTextSize, c.level ? kLevelLabelColour : Color3B::White(), Vec2(0, 0.5f));
    // The level labels' dark brown stays readable on a dark bar with a light rim.
    if (c.level) label->enableOutline(Color4B(236, 226, 200, 255), 2);
    FitLabel(label.get(), room, above);
    // Centred on its line when it has room; otherwise just clear of the box's top edge.
    const float halfHeight = label->getContentSize().height * label->getScaleY() / 2;
    label->setPosition(Vec2(c.x, std::max(labelY, boxY + 40 + 10 + halfHeight)));
    addChild(label.get(), 1);
  }

  Poco::AutoPtr<EditBox> name =
      MakeBox("popup_user_input_03.png", varnok::wire::kStudentNameChars, EditBoxInputMode::SingleLine);
  name->setInputFlag(EditBoxInputFlag::Sensitive);
  name->setPosition(Vec2(20, boxY));
  Poco::AutoPtr<EditBox> birth = MakeBox("popup_user_input_04.png", 8, EditBoxInputMode::PhoneNumber);
  birth->setPosition(Vec2(350, boxY));
  birth->setPlaceHolder(kBirthPlaceholder);
  Poco::AutoPtr<EditBox> current = MakeBox("popup_user_input_05.png", 2, EditBoxInputMode::PhoneNumber);
  current->setPosition(Vec2(560, boxY));
  Poco::AutoPtr<EditBox> target = MakeBox("popup_user_input_05.png", 2, EditBoxInputMode::PhoneNumber);
  target->setPosition(Vec2(680, boxY));
  for (EditBox* box : {name.get(), birth.get(), current.get(), target.get()}) {
    box->setDelegate(this);
    addChild(box, 2);
  }
  m_NameBox = name.get();
  m_BirthBox = birth.get();
  m_CurrentBox = current.get();
  m_TryBox = target.get();

  Poco::AutoPtr<Sprite> frame = PictureOrStandIn("popup_user_input_05.png");
  frame->setAnchorPoint(Vec2(0, 0.5f));
  frame->setPosition(Vec2(800, boxY));
  addChild(frame.get(), 1);
  m_ResultFrame = frame.get();
  Poco::AutoPtr<Label> result;
  if (varnok::platform::Assets::Shared().Exists(kResultFont)) {
    result = Label::createWithBMFont(kResultFont, "");
    result->setScale(GetRatioByResolution(0.8f));
  } else {
    result = MakeLabel("", 48, Color3B::White(), Vec2(0.5f, 0.5f));
  }
  result->setAnchorPoint(Vec2(0.5f, 0.5f));
  const Size f = frame->getContentSize();
  result->setPosition(Vec2(f.width / 2, f.height / 2));
  frame->addChild(result.get());
  m_Result = result.get();

  setTestUserInfo();
}

void GroupUserBarSprite::ShowTestButton() {
  if (m_TestButton) {
    removeChild(m_TestButton, true);
    m_TestButton = nullptr;
  }
  const TestUserInfo& s = *m_Student;
  const bool finished = s.TestStatus == 2;
  // Finished: the result button opens the boards (when the results can be reached); closed
  // tests of a student who did not finish: nothing can start any more.
  if (finished && !GetGroupResultHooks().results) return;
  if (!finished && m_Group->Status > 2) return;
  const bool granted = m_Group->Status >= 2;
  const char* picture = finished ? "btn_test_result.png" : granted ? "btn_test_start.png" : "btn_test_start_off.png";
  Poco::AutoPtr<ScrollableButton> button = MakeScrollButtonByLang2(picture, m_ScrollView);
  if (!button) button = ScrollableButton::create(nullptr, m_ScrollView);
  button->setAnchorPoint(Vec2(1, 0.5f));
  button->setPosition(Vec2(getContentSize().width - 10, getContentSize().height / 2));
  button->setName(finished ? "row.results" : "row.start");
  button->addTargetWithActionForControlEvents(this, [this, finished, granted](Node*, ControlEvent) {
    Poco::AutoPtr<GroupUserBarSprite> keep(this, true);
    if (!m_Delegate) return;
    if (finished) m_Delegate->onTestResults(m_Student.get());
    else if (granted) m_Delegate->onTestBPower(m_Student.get());
    // The grey button says what comes first.
    else m_Delegate->onTestBPowerError(GetMessageString("test.start.before.request"));
  }, kControlEventTouchUpInside);
  addChild(button.get(), 2);
  m_TestButton = button.get();
}

void GroupUserBarSprite::setTestUserInfo() {
  const TestUserInfo& s = *m_Student;
  m_NameBox->setText(s.Name);
  if (s.BirthDate > 0) {
    char birth[16];
    // The date is stored as a number, which loses leading zeros; %06d puts them back, so 10203
    // shows as 010203. Eight digits pass unchanged.
    std::snprintf(birth, sizeof birth, "%06d", static_cast<int>(s.BirthDate));
    m_BirthBox->setText(birth);
  } else {
    m_BirthBox->setText("");
  }
  SetLevelTextEditBox(m_CurrentBox, s.CurrentLevel);
  SetLevelTextEditBox(m_TryBox, s.TryLevel);
  const bool finished = s.TestStatus == 2;
  m_ResultFrame->setVisible(finished);
  if (finished) {
    // With a try level of 5 and a result of 3 the student did better than the target and gets the
    // "above" colour; equal values get the other one.
    m_Result->setString(std::to_string(ShownLevel(s.ResultLevel)));
    // A smaller AStep is a stronger level: above the target when the result is stronger.
    const Color3B colour = s.TryLevel > s.ResultLevel ? kResultAboveColour : kResultColour;
    m_Result->setTextColor(Color4B(colour, 255));
    m_Result->setColor(colour);
  }
  ShowTestButton();
  // The record can be edited while the group's status is 0 or 1; from 2 on the boxes only display.
  setEnabled(m_Group->Status <= 1);
}

void GroupUserBarSprite::setEnabled(bool on) {
  for (EditBox* box : {m_NameBox, m_BirthBox, m_CurrentBox, m_TryBox}) box->setEnabled(on);
}

// An AStep of 0 means that no level is set, so the box stays empty and its placeholder can show.
void GroupUserBarSprite::SetLevelTextEditBox(EditBox* box, int aStep) {
  box->setText(aStep == 0 ? std::string() : std::to_string(ShownLevel(aStep)));
}

void GroupUserBarSprite::editBoxEditingDidBegin(EditBox* box) {
  m_TextAtBegin = box->getText();
  if (box == m_BirthBox) box->setPlaceHolder(GetMessageString("user.badate.work.msg"));
  if (box == m_CurrentBox) box->setPlaceHolder(GetMessageString("test.level0.input"));
}

void GroupUserBarSprite::editBoxEditingDidEnd(EditBox* box) {
  if (box == m_BirthBox) box->setPlaceHolder(kBirthPlaceholder);
  if (box == m_CurrentBox) box->setPlaceHolder("");
  // Passing through a box without changing it changes nothing (and refuses nothing).
  if (box->getText() == m_TextAtBegin) return;
  TakeOver(box);
}

// Return only ends the editing; the text was taken over when it ended.
void GroupUserBarSprite::editBoxReturn(EditBox*) {}

// The box's text goes into the student record however the editing ended (the return key,
// another box or a button touched), as a phone's edit box hands it over.
void GroupUserBarSprite::TakeOver(EditBox* box) {
  std::string text = box->getText();
  TestUserInfo& s = *m_Student;
  if (box == m_NameBox) {
    // A name keeps its inner blanks ("Park Jiwoo"); only the ends are trimmed.
    text = trimBlanks(text);
    box->setText(text);
    s.Name = text;
    return;
  }
  removeWhitespace(text);
  box->setText(text);
  if (box == m_BirthBox) {
    s.BirthDate = std::atoi(text.c_str());
  } else if (box == m_CurrentBox) {
    const CurrentLevelResult r = CurrentLevelFromTyped(std::atoi(text.c_str()));
    if (!r.accepted) {
      SetLevelTextEditBox(box, s.CurrentLevel);
      Poco::AutoPtr<GroupUserBarSprite> keep(this, true);
      if (m_Delegate) m_Delegate->onTestBPowerError(r.message);
      return;
    }
    s.CurrentLevel = static_cast<int16_t>(r.aStep);
    box->setText(r.aStep == 0 ? std::string() : std::to_string(r.shown));
  } else if (box == m_TryBox) {
    SetAskLevelEditBox(box);
  }
}

void GroupUserBarSprite::SetAskLevelEditBox(EditBox* box) {
  TestUserInfo& s = *m_Student;
  // The level to try is judged against the current level already in the record, so the outcome
  // depends on what was entered there before.
  const TryLevelResult r = TryLevelFromTyped(std::atoi(box->getText().c_str()), s.CurrentLevel);
  if (!r.accepted) {
    // A refused level leaves the record alone, and the box returns to the stored level before the
    // delegate hears of it.
    SetLevelTextEditBox(box, s.TryLevel);
    Poco::AutoPtr<GroupUserBarSprite> keep(this, true);
    if (m_Delegate) m_Delegate->onTestBPowerError(r.message);
    return;
  }
  s.TryLevel = static_cast<int16_t>(r.aStep);
  box->setText(std::to_string(r.shown));
}
