// The group list and its form, driven as a manager uses them against the reference server on
// loopback with a fresh database: create, edit, delete, page through, another manager's groups,
// and a list that survives a lost request.
#include <set>

#include "GroupsFixture.h"
#include "groups/GroupAddLayer.h"
#include "groups/GroupListLayer.h"
#include "groups/GroupRequests.h"
#include "server/ErrorCodes.h"
#include "ui/SliderMsgBoxLayer.h"

using namespace groupstest;
using varnok::server::testkit::Req;

namespace {

class GroupList : public GroupsScreenTest {
 protected:
  GroupAddLayer* Form() {
    auto forms = tk::FindAll<GroupAddLayer>(Scene());
    return forms.empty() ? nullptr : forms.front();
  }
  // Fills the open form and presses the register button.
  void FillAndRegister(const std::string& name, const std::string& a1, const std::string& a2,
                       const std::string& count, const std::string& manager) {
    GroupAddLayer* form = Form();
    ASSERT_NE(form, nullptr);
    Type(form->GetField(GroupAddLayer::FieldName), name);
    Type(form->GetField(GroupAddLayer::FieldAddress1), a1);
    Type(form->GetField(GroupAddLayer::FieldAddress2), a2);
    Type(form->GetField(GroupAddLayer::FieldTestCount), count);
    Type(form->GetField(GroupAddLayer::FieldManagerName), manager);
    tk::Tap(form->GetRegisterButton());
  }
  void CreateGroup(GroupListLayer* list, const std::string& name, int count = 3) {
    tk::Tap(list->GetAddButton());
    Advance(0.3f);
    FillAndRegister(name, "Seoul", "Mapo-gu 12", std::to_string(count), "Lee");
    Settle();
    ASSERT_EQ(Form(), nullptr) << "the form stays open: " << BoxText();
  }
  static std::vector<std::string> Names(GroupListLayer* list) {
    std::vector<std::string> out;
    for (GroupBarSprite* r : list->GetRows()) out.push_back(r->GetNameLabel()->getString());
    return out;
  }
  static GroupBarSprite* Row(GroupListLayer* list, const std::string& name) {
    for (GroupBarSprite* r : list->GetRows())
      if (r->GetNameLabel()->getString() == name) return r;
    return nullptr;
  }
  // Drags the list upward in strokes until it is pulled past its bottom by 150 points.
  void PullPastBottom(GroupListLayer* list) {
    sc::ScrollView* view = list->GetScrollView();
    const sc::Vec2 low = view->convertToWorldSpace(sc::Vec2(60, 60));
    for (int stroke = 0; stroke < 20; ++stroke) {
      const float need = 150 - view->getContentOffset().y;
      if (need <= 0) break;
      const float move = std::min(need + 10, 1200.f);
      EventDrag(low, low + sc::Vec2(0, move));
    }
  }
  void EventDrag(const sc::Vec2& from, const sc::Vec2& to) {
    auto* d = sc::Director::getInstance()->getEventDispatcher();
    d->touchBegan(7, from);
    for (int i = 1; i <= 8; ++i) d->touchMoved(7, from + (to - from) * (static_cast<float>(i) / 8));
    // Released only after the list has heard the pull.
    d->touchEnded(7, to);
  }
  // Stores groups directly, newest key last (the list shows the newest first).
  void StoreGroups(int n, int64_t firstKey) {
    for (int i = 0; i < n; ++i) {
      Request(Req(3002).i64(User()->LoginKey).u32(User()->UserNo).i64(firstKey + i).i16(2)
                  .text("G" + std::to_string(i)).text("Lee").text("a").text("b").Make(),
              3003);
    }
  }
};

TEST_F(GroupList, ManagerCreatesThreeGroupsEditsOneDeletesOne) {
  GroupListLayer* list = OpenList();
  EXPECT_TRUE(list->GetRows().empty());
  EXPECT_NE(tk::FindLabelByText(Scene(), "[lee]"), nullptr);
  // A first visit says what to do with the empty list, and the hint goes with the first group.
  const std::string hint = "No groups yet. Tap \"Add group\" to start.";
  ASSERT_NE(tk::FindLabelByText(Scene(), hint), nullptr);
  EXPECT_TRUE(tk::FindLabelByText(Scene(), hint)->isVisibleInTree());

  CreateGroup(list, "Class A");
  EXPECT_FALSE(tk::FindLabelByText(Scene(), hint)->isVisibleInTree());
  CreateGroup(list, "Class B");
  CreateGroup(list, "Class C");
  // The newest group comes in at the top.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Class C", "Class B", "Class A"}));
  auto stored = Server().Store().ListGroups(User()->UserNo, varnok::server::GroupListKind::Current, 0, 50);
  ASSERT_EQ(stored.size(), 3u);
  // The rows are laid out one pitch apart from the top, none overlapping.
  const auto& rows = list->GetRows();
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_NEAR(rows[i - 1]->getPositionY() - rows[i]->getPositionY(), 190.f, 0.5f);
  }

  // Edit: the form shows the stored values; the row shows the new name once stored.
  tk::Tap(Row(list, "Class B")->GetEditButton());
  Advance(0.3f);
  ASSERT_NE(Form(), nullptr);
  EXPECT_EQ(Form()->GetField(GroupAddLayer::FieldName)->getText(), "Class B");
  EXPECT_EQ(Form()->GetField(GroupAddLayer::FieldTestCount)->getText(), "3");
  Type(Form()->GetField(GroupAddLayer::FieldName), "Class B2");
  tk::Tap(Form()->GetRegisterButton());
  Settle();
  EXPECT_EQ(Form(), nullptr);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Class C", "Class B2", "Class A"}));
  EXPECT_EQ(Server().Store().FindGroup(User()->UserNo, Row(list, "Class B2")->GetGroup()->GroupKey)->name,
            "Class B2");

  // Saving an unchanged group sends nothing and closes the form.
  const int saves = Link().Sent(varnok::net::Command::GroupSave);
  tk::Tap(Row(list, "Class A")->GetEditButton());
  Advance(0.3f);
  tk::Tap(Form()->GetRegisterButton());
  Settle();
  EXPECT_EQ(Form(), nullptr);
  EXPECT_EQ(Link().Sent(varnok::net::Command::GroupSave), saves);

  // Delete: asked first; the row slides out and the rows below move up.
  const float topY = Row(list, "Class C")->getPositionY();
  tk::Tap(Row(list, "Class C")->GetDeleteButton());
  Advance(0.3f);
  ASSERT_EQ(BoxText(), Text("group.delete.q"));
  tk::Tap(Box()->GetOkButton());
  Settle();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Class B2", "Class A"}));
  EXPECT_NEAR(Row(list, "Class B2")->getPositionY(), topY, 0.5f);
  EXPECT_EQ(Server().Store().ListGroups(User()->UserNo, varnok::server::GroupListKind::Current, 0, 50).size(), 2u);
}

TEST_F(GroupList, FormChecksItsFieldsInOrder) {
  GroupListLayer* list = OpenList();
  struct Case {
    std::string name, a1, a2, count, manager, key;  // key empty: stored
  } cases[] = {
      {"", "a", "b", "3", "Lee", "group.name.msg"},
      {"N", "a", "b", "3", "", "group.mname.msg"},
      {"N", "", "b", "3", "Lee", "group.addr1.msg"},
      {"N", "a", "", "3", "Lee", "group.addr2.msg"},
      {"N", "a", "b", "", "Lee", "group.test.cnt.msg"},
      {"N", "a", "b", "0", "Lee", "group.test.cnt.msg"},
      {"N", "a", "b", "201", "Lee", "group.test.cnt.over.msg"},
      {"N", "a", "b", "200", "Lee", ""},
  };
  for (const Case& c : cases) {
    tk::Tap(list->GetAddButton());
    Advance(0.3f);
    FillAndRegister(c.name, c.a1, c.a2, c.count, c.manager);
    if (c.key.empty()) {
      Settle();
      EXPECT_EQ(Form(), nullptr);
      continue;
    }
    Advance(0.3f);
    EXPECT_EQ(AwaitBoxAndClose(), Text(c.key)) << c.count;
    // The form stays open with what was typed.
    ASSERT_NE(Form(), nullptr);
    EXPECT_EQ(Form()->GetField(GroupAddLayer::FieldName)->getText(), c.name);
    tk::Tap(Form()->GetCloseButton());
    Advance(0.3f);
  }
  ASSERT_EQ(list->GetRows().size(), 1u);
  EXPECT_EQ(list->GetRows()[0]->GetGroup()->TestCount, 200);
  // The manager's name is remembered for the next group.
  tk::Tap(list->GetAddButton());
  Advance(0.3f);
  EXPECT_EQ(Form()->GetField(GroupAddLayer::FieldManagerName)->getText(), "Lee");
}

// A box that cuts what is typed at its limit says so, once, with the limit.
TEST_F(GroupList, TheFormSaysWhereATypedTextIsCut) {
  GroupListLayer* list = OpenList();
  ASSERT_NE(list, nullptr);
  tk::Tap(list->GetAddButton());
  Advance(0.3f);
  ASSERT_NE(Form(), nullptr);
  struct Case {
    GroupAddLayer::Field field;
    std::string typed, kept;
    int limit;
  } cases[] = {
      {GroupAddLayer::FieldName, std::string(38, 'n') + " Juniors", std::string(38, 'n') + " J", 40},
      {GroupAddLayer::FieldManagerName, "Lee Seungwoo", "Lee Seungw", 10},
  };
  for (const Case& c : cases) {
    sc::EditBox* box = Form()->GetField(c.field);
    tk::Tap(box);
    ASSERT_TRUE(box->isEditing());
    box->insertText(c.typed);
    Advance(0.3f);
    EXPECT_EQ(box->getText(), c.kept);
    auto bars = tk::FindAll<SliderMsgBoxLayer>(Scene());
    ASSERT_FALSE(bars.empty()) << "the cut was not told";
    EXPECT_EQ(bars.back()->GetText(), FormatMessageString("msg.input.max.length", {c.limit}));
    tk::Tap(bars.back()->GetOkButton());
    Advance(0.3f);
  }
}

TEST_F(GroupList, PagesThroughSixtyGroupsWithoutDuplicateOrGap) {
  StoreGroups(60, 1766500000000000);
  GroupListLayer* list = OpenList();
  ASSERT_EQ(list->GetRows().size(), 20u);
  for (int page = 2; page <= 3; ++page) {
    PullPastBottom(list);
    Settle();
    ASSERT_EQ(list->GetRows().size(), 20u * page);
  }
  // The last pull gets an empty page: the end of the list; pulling again asks no more.
  PullPastBottom(list);
  Settle();
  EXPECT_TRUE(list->IsEndOfList());
  const int asked = Link().Sent(varnok::net::Command::GroupList);
  PullPastBottom(list);
  Settle();
  EXPECT_EQ(Link().Sent(varnok::net::Command::GroupList), asked);
  // Every group once, newest first.
  std::vector<std::string> names;
  for (int i = 59; i >= 0; --i) names.push_back("G" + std::to_string(i));
  EXPECT_EQ(Names(list), names);
}

TEST_F(GroupList, APageAnsweredLateIsNotShownTwice) {
  StoreGroups(60, 1766500000000000);
  GroupListLayer* list = OpenList();
  ASSERT_EQ(list->GetRows().size(), 20u);
  // The request for the second page is lost on the way ...
  Link().Drop(varnok::net::Command::GroupList);
  PullPastBottom(list);
  Advance(0.3f);
  EXPECT_EQ(AwaitLossAndClose(), GetErrMsg(ComServerManager::ErrTimedOut));
  Link().StopDropping(varnok::net::Command::GroupList);
  // ... the manager pulls again and gets the page ...
  PullPastBottom(list);
  Settle();
  ASSERT_EQ(list->GetRows().size(), 40u);
  // ... and then the answer to the lost request turns up after all: the same page again.
  JDMsgPtr page = Request(MakeGroupListMsg(false, User()->UserNo, 1766500000000000 + 40), 3001);
  ASSERT_TRUE(page);
  Deliver(*page, JDMsgClass::GetNewMsgNo());
  Advance(0.5f);
  std::vector<std::string> names;
  for (int i = 59; i >= 20; --i) names.push_back("G" + std::to_string(i));
  EXPECT_EQ(Names(list), names);
  // The next pull continues after the last row.
  PullPastBottom(list);
  Settle();
  EXPECT_EQ(list->GetRows().size(), 60u);
  std::set<int64_t> keys;
  for (GroupBarSprite* r : list->GetRows()) keys.insert(r->GetGroup()->GroupKey);
  EXPECT_EQ(keys.size(), 60u);
}

TEST_F(GroupList, APageWithAByteTooManyShowsNothingAndThePullAsksAgain) {
  StoreGroups(25, 1766500000000000);
  // The server's true second page, and the same page with one byte after its last group.
  JDMsgPtr page = Request(MakeGroupListMsg(false, User()->UserNo, 1766500000000000 + 5), 3001);
  ASSERT_TRUE(page);
  auto answer = [&](int64_t msgNo, bool damaged) {
    JDMsgPtr m(JDMsgClass::create());
    for (int i = JDMsgClass::HeaderSize; i < page->Length; ++i) m->push(page->Bytes()[i]);
    if (damaged) m->push(int8_t{0});
    m->MakeHeader(page->Command, msgNo, false);
    Deliver(*m, msgNo);
  };
  GroupListLayer* list = OpenList();
  ASSERT_EQ(list->GetRows().size(), 20u);
  Link().Hold(varnok::net::Command::GroupList);
  const int pages = Link().Sent(varnok::net::Command::GroupList);
  PullPastBottom(list);
  ASSERT_TRUE(PumpUntil("the next page asked for", [&] { return Link().Sent(varnok::net::Command::GroupList) > pages; }));
  JDMsgPtr asked = Link().Last(varnok::net::Command::GroupList);
  ASSERT_TRUE(asked);
  answer(asked->MsgNo, true);
  Advance(0.5f);
  // Nothing of the damaged page is shown, and the list is not taken to have ended.
  EXPECT_EQ(list->GetRows().size(), 20u);
  EXPECT_FALSE(list->IsEndOfList());
  EXPECT_EQ(Waiting(), nullptr);
  PullPastBottom(list);
  ASSERT_TRUE(PumpUntil("the page asked for again",
                        [&] { return Link().Sent(varnok::net::Command::GroupList) > pages + 1; }));
  JDMsgPtr again = Link().Last(varnok::net::Command::GroupList);
  ASSERT_TRUE(again);
  ASSERT_NE(again->MsgNo, asked->MsgNo) << "the pull did not ask again";
  answer(again->MsgNo, false);
  Advance(0.5f);
  std::vector<std::string> names;
  for (int i = 24; i >= 0; --i) names.push_back("G" + std::to_string(i));
  EXPECT_EQ(Names(list), names);
}

TEST_F(GroupList, AnotherManagersGroupsNeverAppear) {
  const uint32_t lee = User()->UserNo;
  const int64_t leeKey = User()->LoginKey;
  StoreGroups(3, 1766500000000000);
  LogInAnother("park", "manager2");
  const uint32_t park = User()->UserNo;
  GroupListLayer* list = OpenList();
  EXPECT_TRUE(list->GetRows().empty());
  CreateGroup(list, "Park's class");
  EXPECT_EQ(Names(list), std::vector<std::string>{"Park's class"});

  // Asking in the other manager's name, or for one of the other manager's groups, is refused.
  EXPECT_EQ(Refused(Req(3000).u32(lee).i64(0).Make()), varnok::server::kErrNotYours);
  EXPECT_EQ(Refused(Req(3020).i64(User()->LoginKey).u32(park).i64(1766500000000000).Make()),
            varnok::server::kErrNotYours);
  EXPECT_EQ(Refused(Req(3004).i64(leeKey ^ 0x5a5a5a5a).u32(lee).i64(1766500000000000).Make()),
            varnok::server::kErrNotLoggedIn);

  // Back as the first manager: only that manager's groups.
  LogInAgain(kManager, kPassword);
  list = OpenList();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"G2", "G1", "G0"}));
}

TEST_F(GroupList, LostListRequestShowsItsErrorAndLeavesTheScreenUsable) {
  Link().Drop(varnok::net::Command::GroupList);
  tk::Tap(Find<FrontGateLayer>()->GetGroupListButton());
  Advance(0.3f);
  GroupListLayer* list = Find<GroupListLayer>();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(Waiting(), nullptr);
  // The transport gives up after its resends.
  EXPECT_EQ(AwaitLossAndClose(), GetErrMsg(ComServerManager::ErrTimedOut));
  Link().StopDropping(varnok::net::Command::GroupList);
  // The screen answers again: the form opens and a group is stored.
  CreateGroup(list, "After the loss");
  EXPECT_EQ(Names(list), std::vector<std::string>{"After the loss"});
}

TEST_F(GroupList, FailedEditKeepsTheStoredValuesOnScreen) {
  GroupListLayer* list = OpenList();
  CreateGroup(list, "Class A");
  tk::Tap(Row(list, "Class A")->GetEditButton());
  Advance(0.3f);
  Type(Form()->GetField(GroupAddLayer::FieldName), "Never stored");
  Link().Drop(varnok::net::Command::GroupSave);
  tk::Tap(Form()->GetRegisterButton());
  EXPECT_EQ(AwaitLossAndClose(), GetErrMsg(ComServerManager::ErrTimedOut));
  Link().StopDropping(varnok::net::Command::GroupSave);
  ASSERT_NE(Form(), nullptr);
  tk::Tap(Form()->GetCloseButton());
  Advance(0.3f);
  // The row and the record still hold what the server has.
  EXPECT_EQ(Names(list), std::vector<std::string>{"Class A"});
  EXPECT_EQ(list->GetRows()[0]->GetGroup()->Name, "Class A");
  tk::Tap(Row(list, "Class A")->GetEditButton());
  Advance(0.3f);
  EXPECT_EQ(Form()->GetField(GroupAddLayer::FieldName)->getText(), "Class A");
}

TEST_F(GroupList, GroupWithTestsRunningCanNeitherBeEditedNorDeleted) {
  StoreGroups(1, 1766500000000000);
  Grant(1766500000000000);
  GroupListLayer* list = OpenList();
  ASSERT_EQ(list->GetRows().size(), 1u);
  GroupBarSprite* row = list->GetRows()[0];
  ASSERT_NE(row->GetEditButton(), nullptr);
  ASSERT_NE(row->GetDeleteButton(), nullptr);
  tk::Tap(row->GetEditButton());
  EXPECT_EQ(AwaitBoxAndClose(), Text("group.cant.update"));
  tk::Tap(row->GetDeleteButton());
  EXPECT_EQ(AwaitBoxAndClose(), Text("group.cant.delete"));
  EXPECT_EQ(Form(), nullptr);
}

TEST_F(GroupList, HistoryListsClosedGroupsOnlyAndOffersNoNewGroup) {
  StoreGroups(2, 1766500000000000);
  const int64_t closed = 1766500000000000;
  Grant(closed);
  Request(Req(3014).i64(1).u32(User()->UserNo).i64(closed).i8(3).text(GetPasswordString(kPassword)).Make(), 3015);
  Wait(0.2f);
  FrontGateLayer* gate = Find<FrontGateLayer>();
  ASSERT_NE(gate, nullptr);
  tk::Tap(gate->GetHistoryButton());
  Settle();
  GroupListLayer* history = Find<GroupListLayer>();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->GetAddButton(), nullptr);
  EXPECT_EQ(Names(history), std::vector<std::string>{"G0"});
  // A closed group cannot be changed from here either.
  tk::Tap(history->GetRows()[0]->GetDeleteButton());
  EXPECT_EQ(AwaitBoxAndClose(), Text("group.cant.delete"));
  // Back leads to the front gate.
  tk::Tap(history->GetBackButton());
  Wait(0.3f);
  EXPECT_NE(Find<FrontGateLayer>(), nullptr);
  EXPECT_EQ(Find<GroupListLayer>(), nullptr);
}

// The front gate read a history list with bytes left over or a negative count (an empty list)
// that the test screen refuses; both screens now take the same whole lists only.
TEST_F(GroupList, TheFrontGateShowsOnlyAWholeHistoryList) {
  Wait(0.2f);
  FrontGateLayer* gate = Find<FrontGateLayer>();
  ASSERT_NE(gate, nullptr);
  const uint16_t history = varnok::net::Command::TestHistoryReply;
  auto entries = [&](int16_t count, int16_t sent) {
    return [=](JDMsgClass& m) {
      m.push(static_cast<uint32_t>(7));
      m.push(count);
      for (int16_t i = 0; i < sent; ++i) {
        m.push(int64_t{1766500000000000} + i);
        m.push(static_cast<int16_t>(10 + i));
      }
    };
  };
  Deliver(history, JDMsgClass::GetNewMsgNo(), entries(2, 2));
  Wait(0.3f);
  ASSERT_EQ(gate->GetHistory().size(), 2u);
  EXPECT_EQ(gate->GetHistory()[1].userNo, 7u);
  EXPECT_EQ(gate->GetHistory()[1].value, 1766500000000001);
  EXPECT_EQ(gate->GetHistory()[1].level, 11);
  // Damaged lists leave the kept one as it was.
  Deliver(history, JDMsgClass::GetNewMsgNo(), [&](JDMsgClass& m) {
    entries(1, 1)(m);
    m.push(static_cast<uint8_t>(0));
  });
  Deliver(history, JDMsgClass::GetNewMsgNo(), entries(-1, 0));
  Deliver(history, JDMsgClass::GetNewMsgNo(), entries(3, 2));
  Wait(0.3f);
  EXPECT_EQ(gate->GetHistory().size(), 2u);
  // A whole list replaces it, an empty one too.
  Deliver(history, JDMsgClass::GetNewMsgNo(), entries(0, 0));
  Wait(0.3f);
  EXPECT_TRUE(gate->GetHistory().empty());
}

}  // namespace
