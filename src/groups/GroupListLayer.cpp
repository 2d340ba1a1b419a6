/*
 * Shows a manager's groups as a scrolling list that loads page by page, and lets groups be added,
 * edited, deleted and opened. The first page is requested shortly after the screen appears, later
 * ones when the list is pulled up past its end; m_Cursor holds the key to continue from.
 * m_ListMsgNo and m_DeleteMsgNo hold the requests in flight, with 0 meaning none, and answers are
 * matched against them. m_Rows holds plain pointers in display order while the scroll container
 * owns the rows, so both must change together. Row positions depend on the container height, so
 * ResizeContent has to run before a new row is placed.
 */
#include "groups/GroupListLayer.h"

#include <algorithm>
#include <cstdio>

#include "groups/GroupRequests.h"
#include "groups/GroupScreenKit.h"
#include "net/ComServerManager.h"
#include "platform/core/Log.h"
#include "platform/scene/Actions.h"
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

using namespace varnok::scene;

namespace {
constexpr float kPullDistance = 100;
constexpr float kPullDelay = 0.2f;
constexpr float kFirstLoadDelay = 0.1f;
constexpr float kTopMargin = 20;
constexpr float kListBottom = 40;
// One key for both calls in scrollViewDidScroll, so that a new pull event can cancel the waiting
// one.
const char* const kPullKey = "GroupListLayer.pull";
}  // namespace

Poco::AutoPtr<GroupListLayer> GroupListLayer::create(AppUserInfo* user, bool historyMode) {
  Poco::AutoPtr<GroupListLayer> layer(new GroupListLayer());
  layer->m_User = AppUserInfoPtr(user, true);
  layer->m_History = historyMode;
  layer->makeBackground();
  return layer;
}

GroupListLayer::~GroupListLayer() = default;

void GroupListLayer::makeBackground() {
  removeAllChildren();
  // The rows were owned by the children just removed, so their plain pointers must go as well.
  m_Rows.clear();
  const Size win = Director::getInstance()->getWinSize();
  setContentSize(win);
  const bool portrait = IsPortraitScreen();

  Poco::AutoPtr<Sprite> bg = PictureOrStandIn(portrait ? "main_bg.png" : "main_bg_h.png");
  bg->setAnchorPoint(Vec2(0.5f, 0.5f));
  bg->setPosition(Vec2(win.width / 2, win.height / 2));
  addChild(bg.get(), 0);
  SetBackgroundSprite(bg.get());

  Poco::AutoPtr<ControlButton> back = MakeControlButton2("btn_back.png");
  if (!back) back = ControlButton::create(nullptr);
  back->setAnchorPoint(Vec2(0, 1));
  back->setPosition(Vec2(20, win.height - 10));
  back->addTargetWithActionForControlEvents(this, [this](Node*, ControlEvent) { onBack(); },
                                            kControlEventTouchUpInside);
  addChild(back.get(), 5);
  m_BackButton = back.get();

  // One tab, always selected; it has no action.
  char tab[64];
  std::snprintf(tab, sizeof tab, "%s/btn_top_test_%02d_s.png", GetResourceByLanguage().c_str(), m_Tab + 1);
  Poco::AutoPtr<Sprite> tabPicture = PictureOrStandIn(tab);
  tabPicture->setAnchorPoint(Vec2(0.5f, 1));
  tabPicture->setPosition(Vec2(win.width / 2, win.height - 20));
  addChild(tabPicture.get(), 5);

  char name[40];
  std::snprintf(name, sizeof name, "friend_bg_%02d.png", m_Tab + 2);
  Poco::AutoPtr<Sprite> panel = PictureOrStandIn(name);
  // The panel hangs just below the tab (and never below the bottom margin).
  const float tabBottom = win.height - 20 - tabPicture->getContentSize().height;
  panel->setAnchorPoint(Vec2(0.5f, 1));
  // The panel hangs by its top edge, so its bottom lies at this y less its height; the second
  // value keeps that bottom at 20 or higher.
  panel->setPosition(Vec2(win.width / 2, std::max(tabBottom - 6, 20 + panel->getContentSize().height)));
  // On the turned screen the room below the tab is lower than the panel: it is shown smaller
  // (as the popups are), its top still just below the tab.
  const float room = tabBottom - 6 - 20;
  // With tabBottom at 500 the room is 474, so a panel 948 high is shown at half size. The position
  // is set again because the limit above would have pushed the tall panel up over the tab.
  if (room > 0 && panel->getContentSize().height > room) {
    panel->setScale(room / panel->getContentSize().height);
    panel->setPosition(Vec2(win.width / 2, tabBottom - 6));
  }
  addChild(panel.get(), 1);
  // This is the unscaled size. The children are placed in the panel's own coordinates and shrink
  // along with it.
  const Size p = panel->getContentSize();

  std::snprintf(name, sizeof name, "archdemy_sub_bg_%02d.png", m_Tab + 2);
  Poco::AutoPtr<Sprite> header = PictureOrStandIn(name);
  header->setAnchorPoint(Vec2(0, 1));
  header->setPosition(Vec2(0, p.height));
  panel->addChild(header.get(), 2);
  const Size h = header->getContentSize();

  Poco::AutoPtr<Label> nick = MakeLabel("[" + m_User->NickName + "]", 50, Color3B::White(), Vec2(0.5f, 0.5f));
  nick->setPosition(Vec2(h.width / 2, h.height / 2));
  SetRatioWidthByLanguage(nick.get(), h.width / 2);
  header->addChild(nick.get());

  // Stays null in history mode, where no group can be added.
  m_AddButton = nullptr;
  if (!m_History) {
    Poco::AutoPtr<ControlButton> add = MakeControlButtonByLang2("btn_test_add.png");
    if (!add) add = ControlButton::create(nullptr);
    add->setAnchorPoint(Vec2(0, 0.5f));
    add->setPosition(Vec2(30, h.height * 0.35f));
    add->addTargetWithActionForControlEvents(this, [this](Node*, ControlEvent) { onAddGroup(); },
                                             kControlEventTouchUpInside);
    header->addChild(add.get());
    m_AddButton = add.get();
  }

  // A panel 1000 high with a header of 120 leaves 1000 - 120 - 40 - 10 = 830 for the list. A panel
  // too low for that gives 0, never a negative height.
  const Size view(p.width, std::max(0.f, p.height - h.height - kListBottom - 10));
  Poco::AutoPtr<ScrollView> list = ScrollView::create(view);
  list->setDirection(ScrollDirection::Vertical);
  list->setBounceable(true);
  list->setPosition(Vec2(0, kListBottom));
  list->setDelegate(this);
  // The container starts at the size of the view, which is also the least height ContentHeightFor
  // returns.
  list->setContainerSize(view);
  panel->addChild(list.get(), 1);
  m_ScrollView = list.get();

  // A manager's first visit finds an empty list: the hint says what to do, until a group is shown.
  Poco::AutoPtr<Label> hint =
      MakeLabel(GetMessageString(m_History ? "group.history.empty" : "group.list.empty"), 40, Color3B::White(),
                Vec2(0.5f, 0.5f));
  hint->setPosition(Vec2(view.width / 2, kListBottom + view.height * 0.75f));
  hint->setHorizontalAlignment(TextHAlignment::Center);
  FitLabel(hint.get(), view.width - 240, 160);
  // Hidden at first, because before the first reply nobody knows whether the list is empty;
  // ShowEmptyHint decides later.
  hint->setVisible(false);
  panel->addChild(hint.get(), 2);
  m_EmptyHint = hint.get();

  // Made only to measure the row picture. The pitch is the height of a row plus a gap of 20.
  Poco::AutoPtr<Sprite> bar = PictureOrStandIn("academy_bar_01.png");
  m_Pitch = bar->getContentSize().height + 20;
}

void GroupListLayer::onEnter() {
  JDAnimationLayer::onEnter();
  // The screen can be entered more than once, but only the first time starts a load; later pages
  // come from pulling.
  if (m_Shown) return;
  m_Shown = true;
  scheduleOnce([this](float) { SendListRequest(); }, kFirstLoadDelay, "GroupListLayer.first");
}

void GroupListLayer::Refresh() {
  for (GroupBarSprite* row : m_Rows) row->setTestGroupInfo();
}

bool GroupListLayer::onKeyBack() {
  onBack();
  return true;
}

void GroupListLayer::onBack() {
  if (!ShowScreen(NextScreen::FrontGate)) VLOG("no main layer: the front gate cannot be shown");
}

// ---- loading and paging ----

void GroupListLayer::SendListRequest() {
  if (m_ListMsgNo != 0) return;  // a page is on its way; its reply moves the cursor
  JDMsgPtr message = MakeGroupListMsg(m_History, m_User->UserNo, m_Cursor);
  // The number is noted before sending; while it is not 0, further pulls are ignored.
  m_ListMsgNo = message->MsgNo;
  RunActionWaitAnimation(this);
  SendMsgToServer(message.get(), kGroupResends);
}

void GroupListLayer::scrollViewDidScroll(ScrollView* view) {
  // An offset of 100 or more means the content has been dragged that far above the lower edge of
  // the view. Nothing is asked once an empty page has marked the end, or while a page is on its
  // way.
  if (m_EndOfList || m_ListMsgNo != 0 || view->getContentOffset().y < kPullDistance) return;
  // Every further scroll event restarts the wait of 0.2 s, so one pull with many events leads to a
  // single request.
  unschedule(kPullKey);
  scheduleOnce([this](float) { SendListRequest(); }, kPullDelay, kPullKey);
}

float GroupListLayer::ContentHeightFor(size_t rows) const {
  // With a pitch of 120, ten rows need 1200 + 40 = 1240. Three rows need only 400, so in a view
  // 830 high the result is 830.
  return std::max(m_ScrollView->getViewSize().height, static_cast<float>(rows) * m_Pitch + 2 * kTopMargin);
}

float GroupListLayer::RowY(size_t index) const {
  // Rows count from the top while y grows upwards. In a container 1240 high with pitch 120, row 0
  // has its centre at 1240 - 20 - 50 = 1170 and row 1 at 1050.
  return m_ScrollView->getContainerSize().height - kTopMargin - m_Pitch * static_cast<float>(index) -
         (m_Pitch - 20) / 2;
}

// Changes the container height without a visible jump. Since y counts from the bottom, rows must
// rise by the growth to keep their distance from the top, and the offset drops by the same amount.
// Growing from 830 to 1240 moves a row from 750 to 1160 and an offset of 0 to -410, so on screen
// the row stays at 750. A shrinking list works the same way with a negative dh.
void GroupListLayer::ResizeContent(size_t rows) {
  const float before = m_ScrollView->getContainerSize().height;
  const float after = ContentHeightFor(rows);
  const float dh = after - before;
  if (dh == 0) return;
  const Vec2 offset = m_ScrollView->getContentOffset();
  for (const auto& child : m_ScrollView->getContainer()->getChildren()) {
    RawPtr(child)->setPositionY(child->getPositionY() + dh);
  }
  m_ScrollView->setContainerSize(Size(m_ScrollView->getViewSize().width, after));
  m_ScrollView->setContentOffset(Vec2(offset.x, offset.y - dh));
}

// Adds the row to the container, which then owns it. The caller must still set its position and
// enter it in m_Rows.
Poco::AutoPtr<GroupBarSprite> GroupListLayer::MakeRow(TestGroupInfo* group) {
  Poco::AutoPtr<GroupBarSprite> row = GroupBarSprite::create(group, m_ScrollView);
  row->SetDelegate(this);
  row->setAnchorPoint(Vec2(0.5f, 0.5f));
  m_ScrollView->getContainer()->addChild(row.get());
  return row;
}

void GroupListLayer::OnListReply(JDMsgClass& message) {
  std::optional<GroupListRecords> reply = ParseGroupListReply(message);
  if (!reply) return;
  // A reply for another user must change neither the cursor nor the rows.
  if (reply->userNo != m_User->UserNo) {
    VLOG("group list of user %u ignored", reply->userNo);
    return;
  }
  // Ends up with the key of the page's last group, whether or not that group is already shown, so
  // the next request continues after this page.
  for (const auto& g : reply->groups) m_Cursor = g->GroupKey;
  // Only an empty page marks the end; a short one still allows another pull.
  if (reply->groups.empty()) m_EndOfList = true;

  // A group already shown (a page asked again after a lost reply) refreshes its row.
  std::vector<TestGroupInfoPtr> fresh;
  for (const auto& g : reply->groups) {
    // For a match the values are copied into the record the row already holds. The row keeps its
    // record and its place in the list.
    auto shown = std::find_if(m_Rows.begin(), m_Rows.end(),
                              [&](GroupBarSprite* r) { return r->GetGroup()->GroupKey == g->GroupKey; });
    if (shown == m_Rows.end()) {
      fresh.push_back(g);
    } else {
      (*shown)->GetGroup()->CopyFrom(*g);
      (*shown)->setTestGroupInfo();
    }
  }
  const float x = m_ScrollView->getViewSize().width / 2;
  // Remembered before the flag is cleared, because the scroll position is set only after the rows
  // are in place.
  const bool first = m_FirstLoad;
  m_FirstLoad = false;
  // Done once for all new rows and before any is placed, since RowY reads the new height.
  ResizeContent(m_Rows.size() + fresh.size());
  for (const auto& g : fresh) {
    Poco::AutoPtr<GroupBarSprite> row = MakeRow(RawPtr(g));
    m_Rows.push_back(row.get());
    // The row is already in m_Rows, so its index is the size less one: the first new row after ten
    // gets index 10.
    row->setPosition(Vec2(x, RowY(m_Rows.size() - 1)));
  }
  // Only the first page brings the top of the list into view. Later pages leave the manager where
  // he was scrolling, as ResizeContent keeps the position.
  if (first) m_ScrollView->setContentOffset(m_ScrollView->minContainerOffset());
  ShowEmptyHint();
}

void GroupListLayer::ShowEmptyHint() {
  // Needs a first page that was accepted, so neither waiting nor a failed load is shown as an
  // empty list.
  if (m_EmptyHint) m_EmptyHint->setVisible(m_Rows.empty() && !m_FirstLoad);
}

// ---- rows: edit, delete, view ----

void GroupListLayer::onAddGroup() {
  // Neither a group nor a row is passed, which makes this the form for a new group; onRegGroupOk
  // then gets a null row.
  Poco::AutoPtr<GroupAddLayer> form = GroupAddLayer::create(m_User.get(), nullptr, nullptr);
  form->SetDelegate(this);
  addChild(form.get(), DialogZ::Dialog);
}

void GroupListLayer::onGroupUpdate(GroupBarSprite* row, TestGroupInfo* group) {
  if (!group->IsEditable()) {
    ShowMessageBox(GetMessageString("group.cant.update"), this, -1);
    return;
  }
  Poco::AutoPtr<GroupAddLayer> form = GroupAddLayer::create(m_User.get(), group, row);
  form->SetDelegate(this);
  addChild(form.get(), DialogZ::Dialog);
}

void GroupListLayer::onGroupRestore(GroupBarSprite*, TestGroupInfo*) {}

void GroupListLayer::onGroupDelete(GroupBarSprite* row, TestGroupInfo* group) {
  if (!group->IsEditable()) {
    ShowMessageBox(GetMessageString("group.cant.delete"), this, -1);
    return;
  }
  // The answer to the question comes later, so the group and the row are held by references of
  // their own until then.
  m_DeleteGroup = TestGroupInfoPtr(group, true);
  m_DeleteRow = Poco::AutoPtr<GroupBarSprite>(row, true);
  ShowMessageBoxOKCancel(GetMessageString("group.delete.q"), this, kDeleteQuestion, 1);
}

// Runs 0.1 s after OK was pressed (the base layer defers the answer until the box is gone).
void GroupListLayer::onMsgBoxOkEnd(int id) {
  // The id tells the delete question from other boxes. A delete already in flight blocks a second
  // one, whose number would replace the first and leave its reply unmatched.
  if (id != kDeleteQuestion || !m_DeleteGroup || m_DeleteMsgNo != 0) return;
  RunActionWaitAnimation(this);
  JDMsgPtr message = MakeGroupDeleteMsg(m_User->LoginKey, m_User->UserNo, m_DeleteGroup->GroupKey);
  m_DeleteMsgNo = message->MsgNo;
  SendMsgToServer(message.get(), kGroupResends);
}

void GroupListLayer::onGroupView(GroupBarSprite*, TestGroupInfo* group) {
  if (!ShowScreen(NextScreen::GroupMembers, {m_User.get(), group})) {
    VLOG("no main layer: group %lld cannot be opened", static_cast<long long>(group->GroupKey));
  }
}

void GroupListLayer::OnDeleteReply(JDMsgClass& message) {
  const auto reply = ReadReply<varnok::wire::GroupDeleteReply>(&message, "group delete");
  if (!reply || reply->userNo != m_User->UserNo || !m_DeleteRow) return;
  // A reference of its own, which the callback below copies, so the row outlives the clearing of
  // m_DeleteRow and the wait of 0.1 s.
  Poco::AutoPtr<GroupBarSprite> row = m_DeleteRow;
  m_DeleteRow = nullptr;
  m_DeleteGroup = nullptr;
  scheduleOnce([this, row](float) { RemoveRow(RawPtr(row)); }, 0.1f, "GroupListLayer.removeRow");
}

void GroupListLayer::RemoveRow(GroupBarSprite* row) {
  auto at = std::find(m_Rows.begin(), m_Rows.end(), row);
  // The row may have left the list during the wait; then there is nothing to do.
  if (at == m_Rows.end()) return;
  const size_t index = static_cast<size_t>(at - m_Rows.begin());
  // Taken out before the animation starts, so that pages, sizes and the hint no longer count a row
  // that is sliding away.
  m_Rows.erase(at);
  const float width = m_ScrollView->getContainerSize().width;
  Poco::AutoPtr<GroupBarSprite> keep(row, true);
  // The row slides one container width to the right, and only then is it detached. The captured
  // reference keeps it alive until that last step has run.
  row->runAction(Sequence::create({MoveBy::create(kSlideSeconds, Vec2(width, 0)).get(),
                                   CallFunc::create([this, keep] {
                                     RawPtr(keep)->removeFromParent();
                                     // Uses the number of rows at the end of the slide, which may
                                     // differ from the number at its start.
                                     ResizeContent(m_Rows.size());
                                     ShowEmptyHint();
                                   }).get()})
                     .get());
  // After the erase, index is the place of the row that followed the removed one, so just the rows
  // below the gap move up by one pitch.
  for (size_t i = index; i < m_Rows.size(); ++i) {
    m_Rows[i]->runAction(MoveBy::create(kShiftSeconds, Vec2(0, m_Pitch)).get());
  }
}

void GroupListLayer::InsertRowAtTop(TestGroupInfo* group) {
  // The room is made first, which keeps the present rows at their distance from the top. Moving
  // each down by one pitch then frees place 0.
  ResizeContent(m_Rows.size() + 1);
  for (GroupBarSprite* r : m_Rows) r->runAction(MoveBy::create(kShiftSeconds, Vec2(0, -m_Pitch)).get());
  // Created after the loop, so the new row does not take part in the downward move.
  Poco::AutoPtr<GroupBarSprite> row = MakeRow(group);
  m_Rows.insert(m_Rows.begin(), row.get());
  const float width = m_ScrollView->getContainerSize().width;
  // Starts one full width to the right of its final place: in a container 600 wide it begins at x
  // 900 and slides to 300.
  row->setPosition(Vec2(width / 2 + width, RowY(0)));
  row->runAction(MoveBy::create(kSlideSeconds, Vec2(-width, 0)).get());
  ShowEmptyHint();
}

void GroupListLayer::onRegGroupOk(TestGroupInfo* group, GroupBarSprite* row) {
  // For an edited group the form has already put the stored values into the row's record, so
  // redrawing the row is enough.
  if (row) {
    row->setTestGroupInfo();
    return;
  }
  InsertRowAtTop(group);
}

// ---- transport ----

bool GroupListLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t messageNo) {
  if (!message) return false;
  if (command == varnok::wire::GroupListReply::kCommand || command == varnok::wire::GroupHistoryReply::kCommand) {
    // True is returned even for a stale reply: it belongs to this screen's commands and needs no
    // other handler.
    if (messageNo != m_ListMsgNo) {
      VLOG("stale group list reply dropped");
      return true;
    }
    // Cleared before the reply is read, so even a page that cannot be used leaves the way free for
    // the next pull.
    m_ListMsgNo = 0;
    StopActionWaitAnimation(this);
    OnListReply(*message);
    return true;
  }
  if (command == varnok::wire::GroupDeleteReply::kCommand) {
    if (messageNo != m_DeleteMsgNo) return true;
    m_DeleteMsgNo = 0;
    StopActionWaitAnimation(this);
    OnDeleteReply(*message);
    return true;
  }
  return false;
}

bool GroupListLayer::onComError(JDMsgClass* message, int command, int code, int64_t messageNo) {
  // An idle request number is 0 too, so an error without a number would wrongly match one of the
  // two below.
  if (messageNo == 0) return false;
  if (messageNo == m_ListMsgNo) {
    // The cursor has not moved, so the next pull asks for the same page again.
    m_ListMsgNo = 0;
  } else if (messageNo == m_DeleteMsgNo) {
    m_DeleteMsgNo = 0;
  } else {
    return false;  // not a request of this screen: the main layer reports it
  }
  VLOG("cmd %d code %d", command, code);
  ShowRequestError(this, message, code);
  return true;
}
