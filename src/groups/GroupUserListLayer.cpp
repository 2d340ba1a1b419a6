/*
 * Runs the member-list screen of one group, from loading its students to closing its tests. The
 * rows edit the student records held by the group directly, so the code detects unsaved typing by
 * comparing a snapshot of the records with the last stored one. Each server request follows one
 * path: a guard, a message whose number goes into its own in-flight field, the send, and a reply
 * or error matched by that number. The group's Status decides which header button exists and
 * whether saving is offered, so code that changes it must call Refresh afterwards. The list has to
 * be loaded before anything can be saved or requested.
 */
#include "groups/GroupUserListLayer.h"

#include <algorithm>
#include <cstdio>

#include "groups/GroupRequests.h"
#include "groups/GroupScreenKit.h"
#include "groups/LevelRules.h"
#include "net/ComServerManager.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "ui/ControlButtons.h"
#include "ui/JDComWaitSprite.h"
#include "ui/LanguageButtons.h"
#include "ui/MessageBoxLayer.h"
#include "ui/ModalLayer.h"
#include "ui/Navigation.h"
#include "ui/ScreenPieces.h"
#include "ui/SliderMsgBoxLayer.h"

using namespace varnok::scene;

namespace {
// Scroll offset at which a pull counts as a request to load the list again, and the delay in
// seconds before it is sent.
constexpr float kPullDistance = 100;
constexpr float kPullDelay = 0.2f;
constexpr float kTopMargin = 20;
constexpr float kListBottom = 40;
constexpr int kIncompleteList = -10431;  // a student without name or birth date
// Both the status sent to end the tests and the lowest status at which the print button may
// appear.
constexpr int8_t kStatusClosed = 3;
const char* const kPullKey = "GroupUserListLayer.pull";
// Ties the leave question to its answer in onMsgBoxOkEnd; the other boxes here pass -1, which
// matches nothing there.
constexpr int kLeaveUnsavedBox = 3030;
constexpr float kRangeTextSize = 30;

// A local static is built on first use, so hooks can be installed even while other globals are
// still being initialised.
GroupResultHooks& Hooks() {
  static GroupResultHooks h;
  return h;
}
}  // namespace

void SetGroupResultHooks(GroupResultHooks hooks) { Hooks() = std::move(hooks); }
const GroupResultHooks& GetGroupResultHooks() { return Hooks(); }

Poco::AutoPtr<GroupUserListLayer> GroupUserListLayer::create(AppUserInfo* user, TestGroupInfo* group) {
  Poco::AutoPtr<GroupUserListLayer> layer(new GroupUserListLayer());
  // The true argument takes an additional reference, so the user and group stay alive as long as
  // this screen does.
  layer->m_User = AppUserInfoPtr(user, true);
  layer->m_Group = TestGroupInfoPtr(group, true);
  // Must follow the assignments above: the title reads the group's name and the header buttons
  // read its Status.
  layer->makeBackground();
  return layer;
}

void GroupUserListLayer::makeBackground() {
  removeAllChildren();
  // The row pointers do not own their sprites, so they must go together with the children just
  // removed.
  m_Rows.clear();
  const Size win = Director::getInstance()->getWinSize();
  setContentSize(win);

  Poco::AutoPtr<Sprite> bg = PictureOrStandIn(IsPortraitScreen() ? "main_bg.png" : "main_bg_h.png");
  bg->setAnchorPoint(Vec2(0.5f, 0.5f));
  bg->setPosition(Vec2(win.width / 2, win.height / 2));
  addChild(bg.get(), 0);
  SetBackgroundSprite(bg.get());

  Poco::AutoPtr<ControlButton> back = MakeControlButton2("btn_back.png");
  // Without a picture an empty button takes its place, so the calls below and the getters still
  // have an object to work on.
  if (!back) back = ControlButton::create(nullptr);
  back->setAnchorPoint(Vec2(0, 1));
  back->setPosition(Vec2(20, win.height - 10));
  back->addTargetWithActionForControlEvents(this, [this](Node*, ControlEvent) { onBack(); },
                                            kControlEventTouchUpInside);
  addChild(back.get(), 5);
  m_BackButton = back.get();

  char name[64];
  // Gives "<language folder>/btn_group_user_top_01_s.png". The buffer leaves 35 characters for the
  // folder; a longer one would be cut off by snprintf.
  std::snprintf(name, sizeof name, "%s/btn_group_user_top_%02d_s.png", GetResourceByLanguage().c_str(), 1);
  Poco::AutoPtr<Sprite> tab = PictureOrStandIn(name);
  tab->setAnchorPoint(Vec2(0.5f, 1));
  tab->setPosition(Vec2(win.width / 2, win.height - 20));
  addChild(tab.get(), 5);

  Poco::AutoPtr<Sprite> panel = PictureOrStandIn("friend_bg_02.png");
  // The panel hangs just below the tab (and never below the bottom margin).
  const float tabBottom = win.height - 20 - tab->getContentSize().height;
  panel->setAnchorPoint(Vec2(0.5f, 1));
  panel->setPosition(Vec2(win.width / 2, std::max(tabBottom - 6, 20 + panel->getContentSize().height)));
  // On the turned screen the room below the tab is lower than the panel: it is shown smaller
  // (as the popups are), its top still just below the tab.
  const float room = tabBottom - 6 - 20;
  // Example: window height 1000 and tab height 80 give tabBottom 900 and room 874. A panel 950
  // high is scaled by 874/950 = 0.92 and its top set to 894, so its bottom lands at 20. The larger
  // value chosen by max above therefore remains only when room is zero or less.
  if (room > 0 && panel->getContentSize().height > room) {
    panel->setScale(room / panel->getContentSize().height);
    panel->setPosition(Vec2(win.width / 2, tabBottom - 6));
  }
  addChild(panel.get(), 1);
  // This is the unscaled size: everything inside the panel is laid out in the panel's own
  // coordinates and shrinks with it.
  const Size p = panel->getContentSize();

  Poco::AutoPtr<Sprite> header = PictureOrStandIn("archdemy_sub_bg_02.png");
  header->setAnchorPoint(Vec2(0, 1));
  header->setPosition(Vec2(0, p.height));
  panel->addChild(header.get(), 2);
  m_Header = header.get();
  const Size h = header->getContentSize();

  Poco::AutoPtr<Label> title = MakeLabel("[" + m_Group->Name + "]", 40, Color3B::White(), Vec2(0.5f, 0.5f));
  title->setPosition(Vec2(h.width / 2, h.height - 60));
  SetRatioWidthByLanguage(title.get(), h.width - 60);
  header->addChild(title.get());

  Poco::AutoPtr<ControlButton> save = MakeControlButtonByLang2("btn_save.png");
  if (!save) save = ControlButton::create(nullptr);
  save->setAnchorPoint(Vec2(0, 0.5f));
  save->setPosition(Vec2(30, h.height / 2 - 60));
  save->addTargetWithActionForControlEvents(this, [this](Node*, ControlEvent) { onSave(); },
                                            kControlEventTouchUpInside);
  header->addChild(save.get());
  m_SaveButton = save.get();
  // Needs m_Header and m_SaveButton to be set already, since it adds to the one and shows or hides
  // the other.
  PlaceHeaderButtons();

  // The allowed levels, between the save button and the widest of the request and test-end
  // buttons (on two lines when one does not fit).
  const float left = 30 + save->getContentSize().width + 16;
  float rightButton = 0;
  // These buttons are made only to be measured. Taking both, whatever the current Status, keeps
  // the range text in place when the group moves from one button to the other.
  for (const char* image : {"btn_test_apply.png", "btn_issue.png"}) {
    if (Poco::AutoPtr<ControlButton> b = MakeControlButtonByLang2(image))
      rightButton = std::max(rightButton, b->getContentSize().width);
  }
  const float right = h.width - 30 - rightButton - 16;
  // Example: header 640, save button 120 and widest right button 150 give left 166, right 444 and
  // a room of 278, so the text is centred at 305. The minimum of 120 keeps a usable width when the
  // buttons nearly meet.
  const float rangeRoom = std::max(120.f, right - left);
  Poco::AutoPtr<Label> range = MakeLabel(LevelRangeText(), kRangeTextSize, Color3B(255, 236, 170), Vec2(0.5f, 0.5f));
  range->setHorizontalAlignment(TextHAlignment::Center);
  FitLabel(range.get(), rangeRoom, 100);
  range->setPosition(Vec2(left + rangeRoom / 2, h.height / 2 - 60));
  header->addChild(range.get());
  m_RangeLabel = range.get();

  // Height left under the header, less the bottom margin and a gap of 10: a panel of 900 with a
  // header of 200 leaves 650. It is held at 0 for a panel too low to have any.
  const Size view(p.width, std::max(0.f, p.height - h.height - kListBottom - 10));
  Poco::AutoPtr<ScrollView> list = ScrollView::create(view);
  list->setDirection(ScrollDirection::Vertical);
  list->setBounceable(true);
  list->setPosition(Vec2(0, kListBottom));
  list->setDelegate(this);
  list->setContainerSize(view);
  panel->addChild(list.get(), 1);
  m_ScrollView = list.get();

  // Loaded only for its height. The 20 is the gap between rows, and BuildRows subtracts the same
  // 20 to get the bar height back, so the two must change together.
  Poco::AutoPtr<Sprite> bar = PictureOrStandIn("academy_bar_02.png");
  m_Pitch = bar->getContentSize().height + 20;
}

// Rebuilds the right-hand button for the current Status. The three buttons share one position, and
// their conditions exclude each other: 0 requests tests, 2 ends them, 3 and above prints, and 1
// shows none.
void GroupUserListLayer::PlaceHeaderButtons() {
  // Goes through the addresses of the fields so that each pointer is cleared with its button; the
  // getters promise null for a button that is not shown.
  for (ControlButton** b : {&m_ApplyButton, &m_IssueButton, &m_PrintButton}) {
    if (*b) m_Header->removeChild(*b, true);
    *b = nullptr;
  }
  const Size h = m_Header->getContentSize();
  auto place = [&](const char* image, void (GroupUserListLayer::*press)()) {
    Poco::AutoPtr<ControlButton> b = MakeControlButtonByLang2(image);
    if (!b) b = ControlButton::create(nullptr);
    b->setAnchorPoint(Vec2(1, 0.5f));
    b->setPosition(Vec2(h.width - 30, h.height / 2 - 60));
    // The member pointer is captured by value because the handler runs long after this helper has
    // returned.
    b->addTargetWithActionForControlEvents(this, [this, press](Node*, ControlEvent) { (this->*press)(); },
                                           kControlEventTouchUpInside);
    m_Header->addChild(b.get());
    return b.get();
  };
  if (m_Group->Status == 0) m_ApplyButton = place("btn_test_apply.png", &GroupUserListLayer::onTestApply);
  if (m_Group->Status == 2) m_IssueButton = place("btn_issue.png", &GroupUserListLayer::onTestEnd);
  // The hook is looked up only while placing buttons, so one installed later takes effect at the
  // next Refresh.
  if (m_Group->Status >= kStatusClosed && Hooks().print)
    m_PrintButton = place("btn_print.png", &GroupUserListLayer::onPrint);
  // Once the tests run the boxes are locked: there is nothing left to save.
  if (m_SaveButton) m_SaveButton->setVisible(m_Group->Status <= 1);
}

void GroupUserListLayer::onPrint() {
  if (Hooks().print) Hooks().print(this, m_User.get(), m_Group.get());
}

void GroupUserListLayer::onTestResults(TestUserInfo* student) {
  // Opens results only for a finished test, TestStatus 2; any other press is ignored.
  if (Hooks().results && student && student->TestStatus == 2) Hooks().results(this, m_User.get(), m_Group.get(), student);
}

void GroupUserListLayer::onEnter() {
  JDAnimationLayer::onEnter();
  // The screen can be entered more than once, but only the first entry asks for the list; a later
  // load comes from pulling the list.
  if (m_Shown) return;
  m_Shown = true;
  scheduleOnce([this](float) { SendListRequest(); }, 0.1f, "GroupUserListLayer.first");
}

// Redraws the existing rows from their records instead of rebuilding them. Unsaved typing
// survives, because edits are already in the records.
void GroupUserListLayer::Refresh() {
  for (GroupUserBarSprite* row : m_Rows) row->setTestUserInfo();
  PlaceHeaderButtons();
}

bool GroupUserListLayer::onKeyBack() {
  // With a slider message open the key is reported as not handled and the screen stays.
  if (isSliderMsgBox(this)) return false;
  onBack();
  return true;
}

void GroupUserListLayer::onBack() {
  // Checked here as well because the back button calls this directly, without passing through
  // onKeyBack.
  if (isSliderMsgBox(this)) return;
  if (!IsSaved()) {
    // Leaving continues in onMsgBoxOkEnd if the user confirms.
    ShowMessageBoxOKCancel(GetMessageString("user.unsaved.leave.q"), this, kLeaveUnsavedBox, 1);
    return;
  }
  Leave();
}

void GroupUserListLayer::onMsgBoxOkEnd(int id) {
  if (id == kLeaveUnsavedBox) Leave();
}

void GroupUserListLayer::Leave() {
  if (!ShowScreen(NextScreen::Previous)) VLOG("no main layer: the member list cannot be left");
}

// Claims a reply for one request. Zero means idle and is tested first, so a reply numbered 0
// cannot match an idle field. The field is cleared and the waiting indicator stopped before the
// content is examined, so a reply that then proves unreadable or foreign still leaves the request
// free to be sent again.
bool GroupUserListLayer::Answers(int64_t& inFlight, int64_t messageNo) {
  if (inFlight == 0 || messageNo != inFlight) return false;
  inFlight = 0;
  StopActionWaitAnimation(this);
  return true;
}

// ---- loading ----

void GroupUserListLayer::SendListRequest() {
  if (m_ListMsgNo != 0) return;
  RunActionWaitAnimation(this);
  JDMsgPtr message = MakeStudentListMsg(m_User->LoginKey, m_User->UserNo, m_Group->GroupKey);
  // Stored before sending, so a reply is recognised however soon it arrives.
  m_ListMsgNo = message->MsgNo;
  SendMsgToServer(message.get(), kGroupResends);
}

// Retry for a list that did not load; once m_Loaded is set, pulling does nothing. Each scroll
// event beyond the threshold restarts the 0.2 second delay, so a continuous drag does not send a
// request per event.
void GroupUserListLayer::scrollViewDidScroll(ScrollView* view) {
  if (m_Loaded || m_ListMsgNo != 0 || view->getContentOffset().y < kPullDistance) return;
  unschedule(kPullKey);
  scheduleOnce([this](float) { SendListRequest(); }, kPullDelay, kPullKey);
}

void GroupUserListLayer::OnStudentList(JDMsgClass& message) {
  std::optional<StudentListRecords> reply = ParseStudentListReply(message);
  if (!reply) return;
  // A reply dropped here leaves m_Loaded false, so the user can pull to ask again.
  if (reply->owner != m_User->UserNo || reply->groupKey != m_Group->GroupKey) {
    VLOG("student list of user %u group %lld dropped", reply->owner, static_cast<long long>(reply->groupKey));
    return;
  }
  m_Group->Students = reply->students;
  m_Group->TestCount = static_cast<int16_t>(reply->students.size());
  m_Loaded = true;
  // Taken after the new students are in place and before any row can be edited; otherwise IsSaved
  // would report changes nobody typed.
  m_Stored = Snapshot();
  BuildRows();
}

// Copies just the four typed fields, so a test starting or finishing does not make the list look
// unsaved.
std::vector<GroupUserListLayer::Row> GroupUserListLayer::Snapshot() const {
  std::vector<Row> rows;
  for (const auto& s : m_Group->Students) rows.push_back({s->Name, s->BirthDate, s->CurrentLevel, s->TryLevel});
  return rows;
}

bool GroupUserListLayer::IsSaved() const {
  // Nothing can change while the list is frozen (tests granted) or not yet loaded.
  if (!m_Loaded || m_Group->Status > 1) return true;
  // Compares row by row in order. Typing a value and then restoring the old one counts as saved
  // again.
  return Snapshot() == m_Stored;
}

// Lays the rows out from the top down, with y growing upward. Example: bars 100 high give a pitch
// of 120; ten students need 10 * 120 + 40 = 1240, so the first row is centred at 1240 - 20 - 50 =
// 1170 and the last at 90. Three students need only 400, so a view of 650 sets the height and the
// first row sits at 580.
void GroupUserListLayer::BuildRows() {
  for (GroupUserBarSprite* row : m_Rows) row->removeFromParent();
  m_Rows.clear();
  const float viewH = m_ScrollView->getViewSize().height;
  const float height =
      std::max(viewH, static_cast<float>(m_Group->Students.size()) * m_Pitch + 2 * kTopMargin);
  m_ScrollView->setContainerSize(Size(m_ScrollView->getViewSize().width, height));
  const float x = m_ScrollView->getViewSize().width / 2;
  float y = height - kTopMargin - (m_Pitch - 20) / 2;
  for (const auto& s : m_Group->Students) {
    Poco::AutoPtr<GroupUserBarSprite> row = GroupUserBarSprite::create(m_Group.get(), RawPtr(s), m_ScrollView);
    row->SetDelegate(this);
    row->setAnchorPoint(Vec2(0.5f, 0.5f));
    row->setPosition(Vec2(x, y));
    m_ScrollView->getContainer()->addChild(row.get());
    // A plain pointer: the container owns the row, which is why the old rows are removed and the
    // vector cleared together above.
    m_Rows.push_back(row.get());
    y -= m_Pitch;
  }
  // The lowest offset brings the top of the container into view, so the list opens at the first
  // student.
  m_ScrollView->setContentOffset(m_ScrollView->minContainerOffset());
}

// ---- saving ----

void GroupUserListLayer::onSave() {
  if (m_SaveMsgNo != 0 || !m_Loaded) return;
  // Levels are checked first; missing names and birth dates show up only below, when no message
  // can be made.
  const std::string refusal = CheckStudentLevels(m_Group->Students);
  if (!refusal.empty()) {
    ShowMessageBox(refusal, this, -1);
    return;
  }
  JDMsgPtr message = MakeStudentSaveMsg(m_User->LoginKey, m_User->UserNo, *m_Group);
  if (!message) {
    // The server's text, with the first row that lacks a name or birth date.
    std::string text = GetErrMsg(kIncompleteList);
    for (size_t i = 0; i < m_Group->Students.size(); ++i) {
      if (IsTestable(*m_Group->Students[i])) continue;
      // Rows are numbered from 1 for the user, so index 0 is reported as row 1. Only the first
      // incomplete row is named.
      text = FormatMessageString("msg.at.row", {text, static_cast<int>(i + 1)});
      break;
    }
    ShowMessageBox(text, this, -1);
    return;
  }
  // Kept apart from m_Stored until the server confirms. Text typed while the save is under way
  // then still counts as unsaved, and a failed save leaves the old comparison in force.
  m_Sending = Snapshot();
  m_SaveMsgNo = message->MsgNo;
  RunActionWaitAnimation(this);
  SendMsgToServer(message.get(), kGroupResends);
}

// ---- a student's test ----

void GroupUserListLayer::onTestBPower(TestUserInfo* student) {
  if (m_Group->Status > 2 || student->TestStatus == 2) {
    ShowMessageBox(GetMessageString("test.end.already.end"), this, -1);
    return;
  }
  // Must come before m_Chosen is changed: the start reply is applied to m_Chosen, so a second
  // press during the wait would credit it to the wrong student.
  if (m_StartMsgNo != 0) return;
  m_Chosen = TestUserInfoPtr(student, true);
  // A test already started needs no new start request, so its screen opens at once.
  if (student->TestStatus != 0) {
    OpenTestScreen();
    return;
  }
  RunActionWaitAnimation(this);
  JDMsgPtr message = MakeTestStartMsg(m_User->UserNo, m_Group->GroupKey, student->StudentNo);
  m_StartMsgNo = message->MsgNo;
  SendMsgToServer(message.get(), kGroupResends);
}

void GroupUserListLayer::OnTestStart(JDMsgClass& message) {
  const auto reply = ReadReply<varnok::wire::TestStartReply>(&message, "test start");
  if (!reply || !m_Chosen) return;
  if (reply->userNo != m_User->UserNo) {
    VLOG("test start of user %u dropped", reply->userNo);
    return;
  }
  m_Chosen->TestStatus = reply->testStatus;
  m_Chosen->Value1 = reply->value1;
  // Rows and m_Chosen point to the same record, so comparing pointers finds the row to redraw.
  for (GroupUserBarSprite* row : m_Rows) {
    if (row->GetStudent() == m_Chosen.get()) row->setTestUserInfo();
  }
  OpenTestScreen();
}

// Requires m_Chosen to be set; both callers ensure that first.
void GroupUserListLayer::OpenTestScreen() {
  if (!ShowScreen(NextScreen::StrengthTest, {m_User.get(), m_Group.get(), m_Chosen.get()})) {
    VLOG("no main layer: the test of student %u cannot be shown", m_Chosen->StudentNo);
  }
}

void GroupUserListLayer::onTestBPowerError(const std::string& text) { ShowSliderMsgBox(text, this, -1); }

// ---- test request and test end ----

void GroupUserListLayer::onTestApply() {
  if (m_Group->Status != 0 || m_PriceMsgNo != 0 || !m_Loaded) return;
  // A request for empty, unsaved or invalid rows was accepted and left the group stuck with
  // tests that cannot start; it waits until every row is ready and stored.
  const std::string refusal = CheckTestRequest(m_Group->Students, IsSaved() && m_SaveMsgNo == 0);
  if (!refusal.empty()) {
    ShowMessageBox(refusal, this, -1);
    return;
  }
  // A price of 0 means it is not known yet. It is then fetched, and the reply stores it in AppIni
  // and opens the popup, so later requests skip this step while the price is not 0.
  if (AppIni::getInstance()->TestPricePerStudent != 0) {
    OpenAskPopup();
    return;
  }
  RunActionWaitAnimation(this);
  JDMsgPtr message = MakeTestPriceMsg(m_User->LoginKey, m_User->UserNo);
  m_PriceMsgNo = message->MsgNo;
  SendMsgToServer(message.get(), kGroupResends);
}

void GroupUserListLayer::OpenAskPopup() {
  Poco::AutoPtr<GroupAskPopupLayer> popup = GroupAskPopupLayer::create(m_User.get(), m_Group.get());
  popup->SetDelegate(this);
  addChild(popup.get(), DialogZ::Dialog);
}

void GroupUserListLayer::onAskGroupOk(TestGroupInfo*) {
  // Redraws the rows and picks the header button for the Status the group now has.
  Refresh();
  scheduleOnce([this](float) { ShowMessageBox(GetMessageString("msg.process.ok"), this, -1); }, 0.1f,
               "GroupUserListLayer.asked");
}

void GroupUserListLayer::onTestEnd() {
  // Only tests in progress, TestStatus 1, hold up the end; students who have not started,
  // TestStatus 0, do not.
  const bool running = std::any_of(m_Group->Students.begin(), m_Group->Students.end(),
                                   [](const TestUserInfoPtr& s) { return s->TestStatus == 1; });
  if (running) {
    ShowMessageBox(GetMessageString("test.end.exist.ing"), this, -1);
    return;
  }
  Poco::AutoPtr<GroupTestEndLayer> popup = GroupTestEndLayer::create();
  popup->SetDelegate(this);
  addChild(popup.get(), DialogZ::Dialog);
}

void GroupUserListLayer::onGroupTestEndOk(const std::string& text) {
  // Held in a member because the request is built later, from the scheduler, when the popup's text
  // may be gone.
  m_EndText = text;
  scheduleOnce([this](float) {
    if (m_StatusMsgNo != 0) return;
    RunActionWaitAnimation(this);
    JDMsgPtr message = MakeGroupStatusMsg(m_User->UserNo, m_Group->GroupKey, kStatusClosed, m_EndText);
    // Cleared only after the message has been built from it, so the layer does not keep the text
    // longer than needed.
    m_EndText.clear();
    m_StatusMsgNo = message->MsgNo;
    SendMsgToServer(message.get(), kGroupResends);
  }, 0.1f, "GroupUserListLayer.end");
}

void GroupUserListLayer::OnStatusChange(JDMsgClass& message) {
  const auto reply = ReadReply<varnok::wire::GroupStatusReply>(&message, "group status");
  if (!reply) return;
  if (reply->userNo != m_User->UserNo) {
    VLOG("status change of user %u dropped", reply->userNo);
    return;
  }
  // The server's status is taken as given rather than assumed to be the one requested; the closing
  // message appears only if it is 3.
  m_Group->Status = reply->status;
  if (reply->status == kStatusClosed) ShowMessageBox(GetMessageString("msg.print.ask.q.end"), this, -1);
  Refresh();
}

// ---- transport ----

bool GroupUserListLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t messageNo) {
  if (!message) return false;
  switch (command) {
    case varnok::wire::StudentListReply::kCommand:
      if (Answers(m_ListMsgNo, messageNo)) OnStudentList(*message);
      return true;
    case varnok::wire::StudentSaveReply::kCommand:
      if (Answers(m_SaveMsgNo, messageNo)) {
        const auto reply = ReadReply<varnok::wire::StudentSaveReply>(message, "student save");
        if (reply && reply->userNo == m_User->UserNo) {
          // Takes the rows as they were sent, not as they are now, so anything typed since then
          // still prompts on leaving.
          m_Stored = m_Sending;
          scheduleOnce([this](float) { ShowMessageBox(GetMessageString("msg.process.ok"), this, -1); }, 0.1f,
                       "GroupUserListLayer.saved");
        }
      }
      return true;
    case varnok::wire::TestStartReply::kCommand:
      if (Answers(m_StartMsgNo, messageNo)) OnTestStart(*message);
      return true;
    case varnok::wire::GroupStatusReply::kCommand:
      if (Answers(m_StatusMsgNo, messageNo)) OnStatusChange(*message);
      return true;
    case varnok::wire::TestPriceReply::kCommand:
      if (Answers(m_PriceMsgNo, messageNo)) {
        const auto reply = ReadReply<varnok::wire::TestPriceReply>(message, "test price");
        if (reply && reply->userNo == m_User->UserNo) {
          AppIni* ini = AppIni::getInstance();
          // Stored before the popup is scheduled, so the price is in AppIni by the time it opens.
          // A reply without a name keeps the previous one.
          ini->TestPricePerStudent = reply->price;
          if (reply->name) ini->TestRequestName = *reply->name;
          scheduleOnce([this](float) { OpenAskPopup(); }, 0.1f, "GroupUserListLayer.price");
        }
      }
      return true;
    default:
      return false;
  }
}

bool GroupUserListLayer::onComError(JDMsgClass* message, int command, int code, int64_t messageNo) {
  bool mine = false;
  // Errors are matched by number alone. A new kind of request needs its field in this list;
  // otherwise its failure would count as foreign and its guard would stay set, blocking every
  // further attempt.
  for (int64_t* inFlight : {&m_ListMsgNo, &m_SaveMsgNo, &m_StartMsgNo, &m_StatusMsgNo, &m_PriceMsgNo}) {
    if (*inFlight != 0 && *inFlight == messageNo) {
      *inFlight = 0;
      mine = true;
    }
  }
  if (!mine) return false;  // not a request of this screen: the main layer reports it
  VLOG("cmd %d code %d", command, code);
  ShowRequestError(this, message, code);
  return true;
}
