/*
 * Shows a popup form that enters a new test group or edits an existing one, and saves it through
 * the server. The typed values go into a copy of the group, which is checked and sent; the group
 * itself changes only when a matching reply arrives, after which the delegate is told and the form
 * closes. The number of the pending message links the request to its reply or error, and blocks a
 * second save while it is non-zero.
 */
#include "groups/GroupAddLayer.h"

#include <algorithm>
#include <cstdlib>

#include "groups/GroupRequests.h"
#include "groups/GroupScreenKit.h"
#include "net/ComServerManager.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Helpers.h"
#include "settings/Language.h"
#include "ui/ControlButtons.h"
#include "ui/JDComWaitSprite.h"
#include "ui/LanguageButtons.h"
#include "ui/MessageBoxLayer.h"
#include "ui/NodeHelpers.h"
#include "ui/ScreenPieces.h"

using namespace varnok::scene;

namespace {

constexpr int kMaxTestCount = 200;
constexpr float kLabelSize = 36;
constexpr float kTextSize = 40;
constexpr float kLabelAbove = 70;
// Links two forms: onRegister stores the manager's name under this key, and create fills it into
// the next new group.
const char* const kManagerNameKey = "GroupMName";

// The label and placeholder are message keys, looked up when the form is built; the image also
// gives the box's width for the layout.
struct FieldLayout {
  const char* label;
  const char* image;
  int maxLength;
  const char* placeholder;
};
// In the order of GroupAddLayer::Field; the texts as long as the server takes them.
const FieldLayout kFields[] = {
    {"group.name.title", "popup_preregist_bar.png", varnok::wire::kGroupTextChars, "group.name.msg"},
    {"group.addr1.title", "popup_preregist_bar.png", varnok::wire::kGroupTextChars, "group.addr1.msg"},
    {"group.addr2.title", "popup_preregist_bar.png", varnok::wire::kGroupTextChars, "group.addr2.msg"},
    // The count's box is narrow: its hint is the range alone, the label above names it.
    {"group.test.cnt.title", "popup_group_input_02.png", 4, "group.test.cnt.hint"},
    {"group.mname.title", "popup_group_input_300.png", varnok::wire::kManagerNameChars, "group.mname.title"},
};

}  // namespace

Poco::AutoPtr<GroupAddLayer> GroupAddLayer::create(AppUserInfo* user, TestGroupInfo* group, GroupBarSprite* row) {
  Poco::AutoPtr<GroupAddLayer> form(new GroupAddLayer());
  // The true argument adds a reference to an object the caller also holds, whereas the bare new
  // above hands its first reference to the pointer.
  form->m_User = AppUserInfoPtr(user, true);
  form->m_Row = Poco::AutoPtr<GroupBarSprite>(row, true);
  if (group) {
    form->m_Group = TestGroupInfoPtr(group, true);
  } else {
    // Has to be set before makeBackground, which reads it to leave the count empty and to choose
    // the register button's picture.
    form->m_IsNew = true;
    form->m_Group = TestGroupInfo::create();
    form->m_Group->Owner = user->UserNo;
    // The local time stamp becomes the new group's key, and the save reply must carry the same key
    // to be accepted.
    form->m_Group->GroupKey = GetLocalTimeStamp();
    form->m_Group->ManagerName = varnok::platform::KeyValueStore::Shared().GetText(kManagerNameKey);
  }
  form->makeBackground();
  ScalePopup(form.get());
  return form;
}

void GroupAddLayer::makeBackground() {
  Poco::AutoPtr<Sprite> picture = PictureOrStandIn("popup_group_manage_bg2.png");
  const Size size = AdoptDialogPicture(picture.get());

  Poco::AutoPtr<Sprite> title = PictureOrStandIn(GetImageNameByLang("popup_test_apply_title.png"));
  title->setAnchorPoint(Vec2(0.5f, 0.5f));
  title->setPosition(Vec2(size.width / 2, size.height - 90));
  picture->addChild(title.get());

  // Below the title band: three full-width rows, then the count and the manager's name side
  // by side, the name's box ending where the rows end.
  const float left = 70;
  const float top = size.height - 330;
  const float pitch = 185;
  const float nameWidth = PictureOrStandIn(kFields[FieldManagerName].image)->getContentSize().width;
  const float rowWidth = PictureOrStandIn(kFields[FieldName].image)->getContentSize().width;
  const float countWidth = PictureOrStandIn(kFields[FieldTestCount].image)->getContentSize().width;
  // The name's box ends at the rows' end or the right margin, whichever comes first, but starts at
  // least 40 after the count's box. With a form 1000 wide, rows 860, name 300 and count 200, that
  // is max(310, 930 - 300) = 630.
  const float secondColumn = std::max(left + countWidth + 40, std::min(left + rowWidth, size.width - left) - nameWidth);
  const Vec2 boxAt[FieldCount] = {{left, top}, {left, top - pitch}, {left, top - 2 * pitch},
                                  {left, top - 3 * pitch}, {secondColumn, top - 3 * pitch}};
  const TestGroupInfo& g = *m_Group;
  const std::string values[FieldCount] = {g.Name, g.Address1, g.Address2,
                                          m_IsNew ? std::string() : std::to_string(g.TestCount), g.ManagerName};
  // kFields, boxAt, values and m_Fields share the Field index, so a new field needs its entry at
  // the same place in each.
  for (int i = 0; i < FieldCount; ++i) {
    const FieldLayout& field = kFields[i];
    Poco::AutoPtr<Label> label = MakeLabel(GetMessageString(field.label), kLabelSize, Color3B::White(), Vec2(0, 0.5f));
    label->setPosition(Vec2(boxAt[i].x, boxAt[i].y + kLabelAbove));
    picture->addChild(label.get());
    Poco::AutoPtr<EditBox> box = makeEditBox(field.image, field.maxLength, kTextSize);
    box->setAnchorPoint(Vec2(0, 0.5f));
    box->setPosition(boxAt[i]);
    box->setPlaceHolder(GetMessageString(field.placeholder));
    box->setText(values[i]);
    box->setDelegate(this);
    picture->addChild(box.get());
    m_Fields[i] = box.get();
    // The width a caption may take before it runs into its neighbour or the margin: with the
    // second column at 630 in a form 1000 wide, 544 for the count, 300 for the manager's name and
    // 860 for a full row.
    const float room = i == FieldTestCount     ? secondColumn - left - 16
                       : i == FieldManagerName ? size.width - left - secondColumn
                                               : size.width - 2 * left;
    SetRatioWidthByLanguage(label.get(), room);
  }
  // The number of students to test is frozen once the tests have been granted.
  if (g.Status > 1) m_Fields[FieldTestCount]->setEnabled(false);

  Poco::AutoPtr<ControlButton> reg =
      MakeControlButtonByLang2(m_IsNew ? "btn_student_regist.png" : "btn_student_update.png");
  // A missing picture still leaves a button object, so the calls below have something to work on.
  if (!reg) reg = ControlButton::create(nullptr);
  reg->setAnchorPoint(Vec2(0.5f, 0.5f));
  reg->setPosition(Vec2(size.width / 2, reg->getContentSize().height / 2 + 60));
  reg->addTargetWithActionForControlEvents(this, [this](Node*, ControlEvent) { onRegister(); },
                                           kControlEventTouchUpInside);
  picture->addChild(reg.get());
  m_Register = reg.get();

  Poco::AutoPtr<ControlButton> close = MakeControlButton2("btn_close.png");
  if (!close) close = ControlButton::create(nullptr);
  close->setAnchorPoint(Vec2(1, 1));
  close->setPosition(Vec2(size.width - 20, size.height - 20));
  close->addTargetWithActionForControlEvents(this, [this](Node*, ControlEvent) {
    // Removal may drop the last reference to the form while its own callback is running; this one
    // keeps it alive until the callback returns.
    Poco::AutoPtr<GroupAddLayer> keep(this, true);
    removeFromParent();
  }, kControlEventTouchUpInside);
  picture->addChild(close.get());
  m_Close = close.get();
}

// Returns the message key of the first refused field, or an empty string when all pass. It writes
// into e as it goes, so e may be half filled after a refusal; callers pass a copy, not the live
// group.
std::string GroupAddLayer::CheckFields(TestGroupInfo& e) const {
  e.Name = m_Fields[FieldName]->getText();
  e.Address1 = m_Fields[FieldAddress1]->getText();
  e.Address2 = m_Fields[FieldAddress2]->getText();
  e.ManagerName = m_Fields[FieldManagerName]->getText();
  const std::string count = m_Fields[FieldTestCount]->getText();
  if (e.Name.empty()) return "group.name.msg";
  if (e.ManagerName.empty()) return "group.mname.msg";
  if (e.Address1.empty()) return "group.addr1.msg";
  if (e.Address2.empty()) return "group.addr2.msg";
  if (count.empty()) return "group.test.cnt.msg";
  // Text without a leading number becomes 0 and is refused below; 200 is accepted and 201 is not.
  e.TestCount = static_cast<int16_t>(std::atoi(count.c_str()));
  if (e.TestCount <= 0) return "group.test.cnt.msg";
  if (e.TestCount > kMaxTestCount) return "group.test.cnt.over.msg";
  return {};
}

void GroupAddLayer::onRegister() {
  if (m_SaveMsgNo != 0) return;  // one save at a time
  TestGroupInfoPtr edited = TestGroupInfo::create();
  edited->CopyFrom(*m_Group);  // the fields the form does not edit travel unchanged
  edited->Students.clear();
  const std::string refusal = CheckFields(*edited);
  if (!refusal.empty()) {
    ShowMessageBox(GetMessageString(refusal), this, -1);
    return;
  }
  // An existing group without changes closes the form with no request; a new group is always sent.
  if (!m_IsNew && edited->SameEditable(*m_Group)) {
    Poco::AutoPtr<GroupAddLayer> keep(this, true);
    removeFromParent();
    return;
  }
  RunActionWaitAnimation(this);
  auto& store = varnok::platform::KeyValueStore::Shared();
  // Stored before the answer is known, so the name is offered again even if this save fails.
  store.SetText(kManagerNameKey, edited->ManagerName);
  store.Flush();
  // Kept until the reply, which is checked against its key and then copied from it into m_Group.
  m_Edited = edited;
  JDMsgPtr message = MakeGroupSaveMsg(m_User->LoginKey, m_User->UserNo, *edited);
  // Noted before sending, so that the reply can be recognised whenever it comes.
  m_SaveMsgNo = message->MsgNo;
  ComServerManager::getInstance()->copySendMsg(message.get(), AppIni::getInstance()->GetMainServerFirstSocket(),
                                               kGroupSaveResends);
}

bool GroupAddLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t messageNo) {
  if (command != varnok::wire::GroupSaveReply::kCommand || !message) return false;
  if (messageNo != m_SaveMsgNo) return false;  // not this form's save
  StopActionWaitAnimation(this);
  // Cleared before the reply is read, so even an ignored reply leaves the form open for another
  // save.
  m_SaveMsgNo = 0;
  const auto reply = ReadReply<varnok::wire::GroupSaveReply>(message, "group save");
  if (!reply || reply->userNo != m_User->UserNo || reply->groupKey != m_Edited->GroupKey) {
    VLOG("save reply for another user or group ignored");
    return true;
  }
  // The first point where the caller's group changes; a refused, failed or mismatched save leaves
  // it as it was.
  m_Group->CopyEditable(*m_Edited);
  scheduleOnce([this](float) {
    Poco::AutoPtr<GroupAddLayer> keep(this, true);
    // The delegate is called before the removal, while the form still holds the group and its row.
    if (m_Delegate) m_Delegate->onRegGroupOk(m_Group.get(), m_Row.get());
    removeFromParent();
  }, 0.1f, "GroupAddLayer.saved");
  return true;
}

bool GroupAddLayer::onComError(JDMsgClass* message, int command, int code, int64_t messageNo) {
  // The pending number is 0 when nothing is being saved, so an error numbered 0 would otherwise
  // pass as this form's own.
  if (messageNo == 0 || messageNo != m_SaveMsgNo) return ModalLayer::onComError(message, command, code, messageNo);
  m_SaveMsgNo = 0;
  VLOG("cmd %d code %d", command, code);
  ShowRequestError(this, message, code);
  return true;
}
