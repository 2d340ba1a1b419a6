// The member list, the test-request popup and the test-end popup, driven as a manager uses
// them against the reference server on loopback with a fresh database.
#include "GroupsFixture.h"
#include "groups/GroupAddLayer.h"
#include "groups/GroupAskPopupLayer.h"
#include "groups/GroupListLayer.h"
#include "groups/GroupRequests.h"
#include "groups/GroupTestEndLayer.h"
#include "groups/GroupUserListLayer.h"
#include "groups/LevelRules.h"
#include "server/ErrorCodes.h"
#include "ui/SliderMsgBoxLayer.h"

using namespace groupstest;
using varnok::server::testkit::Req;

namespace {

constexpr int64_t kGroupKey = 1766500000000000;

struct Entry {
  std::string name, birth, current, target;
};

class Members : public GroupsScreenTest {
 protected:
  // A group of count students stored directly, then opened from the list.
  GroupUserListLayer* OpenGroup(int count, int8_t grant = 0) {
    Request(Req(3002).i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey).i16(static_cast<int16_t>(count))
                .text("Class A").text("Lee").text("Seoul").text("Mapo").Make(),
            3003);
    if (grant) Grant(kGroupKey);
    return OpenFromList();
  }
  // The group's n students stored directly (names "S1", "S2", ...; 10 kyu trying 8 kyu).
  void StoreStudents(int n) {
    auto slots = Stored();
    Req r(3024);
    r.i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey).i16(static_cast<int16_t>(n));
    for (int i = 0; i < n; ++i)
      r.u32(slots[static_cast<size_t>(i)].studentNo).i32(100101 + i).i16(17).i16(15).text("S" + std::to_string(i + 1));
    Request(r.Make(), 3025);
  }
  GroupUserListLayer* OpenFromList() {
    GroupListLayer* list = OpenList();
    if (!list) return nullptr;
    EXPECT_FALSE(list->GetRows().empty());
    if (list->GetRows().empty()) return nullptr;
    tk::Tap(list->GetRows()[0]->GetViewButton());
    Settle();
    return Screen();
  }
  GroupUserListLayer* Screen() {
    auto s = tk::FindAll<GroupUserListLayer>(Scene());
    return s.empty() ? nullptr : s.front();
  }
  template <class T>
  T* Popup() {
    auto p = tk::FindAll<T>(Scene());
    return p.empty() ? nullptr : p.front();
  }
  std::string SliderText() {
    auto bars = tk::FindAll<SliderMsgBoxLayer>(Scene());
    return bars.empty() ? std::string() : bars.back()->GetText();
  }
  // Clicks into the box and types, as a person does: no return key; the next click ends it.
  static void Click(sc::EditBox* box, const std::string& text) {
    ASSERT_NE(box, nullptr);
    tk::Tap(box);
    ASSERT_TRUE(box->isEditing()) << "a click begins editing";
    while (!box->getText().empty()) box->deleteBackward();
    box->insertText(text);
  }
  void ClickThrough(GroupUserBarSprite* row, const Entry& e) {
    Click(row->GetNameBox(), e.name);
    Click(row->GetBirthBox(), e.birth);
    Click(row->GetCurrentBox(), e.current);
    Click(row->GetTryBox(), e.target);
  }
  void Enter(GroupUserBarSprite* row, const Entry& e) {
    Type(row->GetNameBox(), e.name);
    Type(row->GetBirthBox(), e.birth);
    Type(row->GetCurrentBox(), e.current);
    Type(row->GetTryBox(), e.target);
  }
  std::vector<varnok::server::StudentRecord> Stored() {
    return Server().Store().ListStudents(User()->UserNo, kGroupKey);
  }
  // Presses save and returns the text of the box that answers.
  std::string Save(GroupUserListLayer* screen) {
    tk::Tap(screen->GetSaveButton());
    Settle();
    return AwaitBoxAndClose();
  }
};

TEST_F(Members, ManagerEntersFiveStudentsSavesEditsOneAndRemovesOne) {
  GroupUserListLayer* screen = OpenGroup(5);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->GetRows().size(), 5u);
  EXPECT_NE(tk::FindLabelByText(Scene(), "[Class A]"), nullptr);
  EXPECT_NE(screen->GetApplyButton(), nullptr);  // a new group offers the test request
  EXPECT_EQ(screen->GetIssueButton(), nullptr);

  const Entry entries[] = {{"Min", "100101", "18", "10"},
                           {"Ara", "100202", "10", "5"},
                           {"Joon", "090303", "5", "4"},
                           {"Seo", "090404", "", "8"},
                           {"Hana", "080505", "3", "1"}};
  for (size_t i = 0; i < 5; ++i) Enter(screen->GetRows()[i], entries[i]);
  // What the boxes show after editing.
  EXPECT_EQ(screen->GetRows()[0]->GetTryBox()->getText(), "10");
  EXPECT_EQ(screen->GetRows()[3]->GetCurrentBox()->getText(), "");
  EXPECT_EQ(Save(screen), Text("msg.process.ok"));
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 5u);
  struct Want {
    const char* name;
    int32_t birth;
    int16_t current, target;
  } want[] = {{"Min", 100101, 25, 17}, {"Ara", 100202, 17, 12}, {"Joon", 90303, 12, 11},
              {"Seo", 90404, 0, 15}, {"Hana", 80505, 10, 8}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(stored[i].name, want[i].name);
    EXPECT_EQ(stored[i].birthDate, want[i].birth);
    EXPECT_EQ(stored[i].currentLevel, want[i].current) << want[i].name;
    EXPECT_EQ(stored[i].tryLevel, want[i].target) << want[i].name;
  }

  // Edit one: a name keeps its inner blank; only the ends are trimmed.
  Type(screen->GetRows()[1]->GetNameBox(), " Ara Kim ");
  EXPECT_EQ(screen->GetRows()[1]->GetNameBox()->getText(), "Ara Kim");
  EXPECT_EQ(Save(screen), Text("msg.process.ok"));
  EXPECT_EQ(Stored()[1].name, "Ara Kim");

  // Remove one: the group is edited down to four students; the last one goes.
  tk::Tap(screen->GetBackButton());
  Advance(0.3f);
  ASSERT_EQ(tk::FindAll<GroupListLayer>(Scene()).size(), 1u);
  GroupListLayer* list = tk::FindAll<GroupListLayer>(Scene()).front();
  tk::Tap(list->GetRows()[0]->GetEditButton());
  Advance(0.3f);
  GroupAddLayer* form = Popup<GroupAddLayer>();
  ASSERT_NE(form, nullptr);
  Type(form->GetField(GroupAddLayer::FieldTestCount), "4");
  tk::Tap(form->GetRegisterButton());
  Settle();
  tk::Tap(list->GetRows()[0]->GetViewButton());
  Settle();
  screen = Screen();
  ASSERT_EQ(screen->GetRows().size(), 4u);
  EXPECT_EQ(screen->GetRows()[3]->GetNameBox()->getText(), "Seo");
  EXPECT_EQ(screen->GetRows()[1]->GetCurrentBox()->getText(), "10");
  EXPECT_EQ(Stored().size(), 4u);
}

TEST_F(Members, LevelBoxesFollowTheRules) {
  GroupUserListLayer* screen = OpenGroup(1);
  ASSERT_NE(screen, nullptr);
  GroupUserBarSprite* row = screen->GetRows()[0];
  const std::string notStronger = Text("test.no.lower.ask.level");
  auto outside = [](int typed) { return FormatMessageString("user.level.range.error", {typed, "18 kyu", "1 kyu"}); };
  struct Case {
    std::string current, target;  // typed ("-" leaves the box as it is)
    std::string currentShown, targetShown, refusal;
  } cases[] = {
      {"19", "-", "", "", outside(19)},             // weaker than 18 kyu: refused, the box as before
      {"0", "-", "", "", ""},
      {"18", "10", "18", "10", ""},                 // next level group: allowed
      {"-", "3", "18", "10", FormatMessageString("test.no.over.group", {4})},  // two groups up
      {"-", "0", "18", "10", Text("test.no.ask.level")},
      {"5", "5", "5", "10", notStronger},           // equal to the current level
      {"5", "7", "5", "10", notStronger},           // weaker than the current level
      {"5", "4", "5", "4", ""},
      {"", "30", "", "4", outside(30)},             // not moved onto 18 kyu: refused
  };
  for (const Case& c : cases) {
    if (c.current != "-") Type(row->GetCurrentBox(), c.current);
    if (c.target != "-") Type(row->GetTryBox(), c.target);
    Advance(0.3f);
    EXPECT_EQ(row->GetCurrentBox()->getText(), c.currentShown) << c.current << " / " << c.target;
    EXPECT_EQ(row->GetTryBox()->getText(), c.targetShown) << c.current << " / " << c.target;
    EXPECT_EQ(SliderText(), c.refusal) << c.current << " / " << c.target;
    if (!c.refusal.empty()) {
      tk::Tap(tk::FindAll<SliderMsgBoxLayer>(Scene()).back()->GetOkButton());
      Advance(0.3f);
    }
  }
  // Saving checks the levels, then the name and birth date.
  Type(row->GetCurrentBox(), "10");
  Type(row->GetTryBox(), "9");
  Type(row->GetNameBox(), "Min");
  EXPECT_EQ(Save(screen), FormatMessageString("msg.at.row", {GetErrMsg(-10431), 1}));  // no birth date yet
  Type(row->GetBirthBox(), "100101");
  Type(row->GetCurrentBox(), "0");
  Type(row->GetTryBox(), "3");
  EXPECT_EQ(Save(screen), FormatMessageString("test.level.error.0", {"Min"}));
  Type(row->GetTryBox(), "8");  // eight kyu: ten steps above the weakest, allowed without a current level
  EXPECT_EQ(Save(screen), Text("msg.process.ok"));
  EXPECT_EQ(Stored()[0].tryLevel, 15);
}

TEST_F(Members, ManagerRequestsTheTestsAndClosesThem) {
  GroupUserListLayer* screen = OpenGroup(2);
  ASSERT_NE(screen, nullptr);
  Enter(screen->GetRows()[0], {"Min", "100101", "18", "10"});
  Enter(screen->GetRows()[1], {"Ara", "100202", "10", "5"});
  ASSERT_EQ(Save(screen), Text("msg.process.ok"));

  // The price comes from the server the first time, then the popup shows the cost.
  tk::Tap(screen->GetApplyButton());
  Settle();
  GroupAskPopupLayer* ask = Popup<GroupAskPopupLayer>();
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(Link().Sent(varnok::net::Command::TestPrice), 1);
  EXPECT_NE(tk::FindLabelByText(ask, "[" + testName + "]"), nullptr);
  EXPECT_NE(tk::FindLabelByText(ask, FormatMessageString("test.ask.msg.count", {2})), nullptr);
  EXPECT_EQ(ask->GetCostLabel()->getString(), FormatMessageString("test.ask.msg.money", {"30,000"}));
  tk::Tap(ask->GetApplyButton());
  Settle();
  EXPECT_EQ(Popup<GroupAskPopupLayer>(), nullptr);
  EXPECT_EQ(AwaitBoxAndClose(), Text("msg.process.ok"));
  EXPECT_EQ(screen->GetGroup()->Status, 2);
  EXPECT_EQ(screen->GetApplyButton(), nullptr);
  ASSERT_NE(screen->GetIssueButton(), nullptr);
  EXPECT_FALSE(screen->GetRows()[0]->GetNameBox()->isEnabled());  // the list is frozen now

  // Closing: an empty password is asked for, a wrong one is refused by the server.
  tk::Tap(screen->GetIssueButton());
  Advance(0.3f);
  GroupTestEndLayer* end = Popup<GroupTestEndLayer>();
  ASSERT_NE(end, nullptr);
  tk::Tap(end->GetOkButton());
  EXPECT_EQ(AwaitBoxAndClose(), Text("msg.input.password"));
  ASSERT_NE(Popup<GroupTestEndLayer>(), nullptr);
  Type(end->GetPasswordBox(), "not-my-password");
  tk::Tap(end->GetOkButton());
  Settle();
  EXPECT_EQ(AwaitBoxAndClose(), GetErrMsg(varnok::server::kErrWrongNameOrPassword));
  EXPECT_EQ(screen->GetGroup()->Status, 2);
  EXPECT_EQ(Server().Store().FindGroup(User()->UserNo, kGroupKey)->status, 2);

  tk::Tap(screen->GetIssueButton());
  Advance(0.3f);
  Type(Popup<GroupTestEndLayer>()->GetPasswordBox(), "academy!");
  tk::Tap(Popup<GroupTestEndLayer>()->GetOkButton());
  Settle();
  EXPECT_EQ(AwaitBoxAndClose(), Text("msg.print.ask.q.end"));
  EXPECT_EQ(screen->GetGroup()->Status, 3);
  EXPECT_EQ(Server().Store().FindGroup(User()->UserNo, kGroupKey)->status, 3);
  EXPECT_EQ(screen->GetIssueButton(), nullptr);

  // A wrong password on a closed group is refused as well and changes nothing.
  EXPECT_EQ(Refused(MakeGroupStatusMsg(User()->UserNo, kGroupKey, 3, GetPasswordString("not-my-password"))),
            varnok::server::kErrWrongNameOrPassword);
  EXPECT_EQ(Server().Store().FindGroup(User()->UserNo, kGroupKey)->status, 3);
}

TEST_F(Members, StartingAStudentsTestHandsThemToTheTestScreen) {
  Request(Req(3002).i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey).i16(2).text("Class A").text("Lee")
              .text("Seoul").text("Mapo").Make(),
          3003);
  auto slots = Stored();
  Request(Req(3024).i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey).i16(2)
              .u32(slots[0].studentNo).i32(100101).i16(25).i16(17).text("Min")
              .u32(slots[1].studentNo).i32(100202).i16(17).i16(12).text("Ara").Make(),
          3025);
  Grant(kGroupKey);
  GroupUserListLayer* screen = OpenFromList();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->GetRows().size(), 2u);
  tk::Tap(screen->GetRows()[1]->GetTestButton());
  Settle();
  ASSERT_EQ(TestScreenStandIn::shown.size(), 1u);
  EXPECT_EQ(TestScreenStandIn::shown[0], std::make_pair(kGroupKey, slots[1].studentNo));
  EXPECT_EQ(screen->GetRows()[1]->GetStudent()->TestStatus, 1);
  EXPECT_EQ(Stored()[1].testStatus, 1);
  // The test screen is shown in place of the list, which comes back when it closes.
  EXPECT_NE(Find<TestScreenStandIn>(), nullptr);
  EXPECT_EQ(Find<GroupUserListLayer>(), nullptr);
  main->PopMidLayer(true);
  Advance(0.3f);
  ASSERT_EQ(Find<GroupUserListLayer>(), screen);
  // A test in progress opens again without asking the server; closing waits for it.
  const int starts = Link().Sent(varnok::net::Command::TestStart);
  tk::Tap(screen->GetRows()[1]->GetTestButton());
  Settle();
  main->PopMidLayer(true);
  Advance(0.3f);
  EXPECT_EQ(TestScreenStandIn::shown.size(), 2u);
  EXPECT_EQ(Link().Sent(varnok::net::Command::TestStart), starts);
  tk::Tap(screen->GetIssueButton());
  EXPECT_EQ(AwaitBoxAndClose(), Text("test.end.exist.ing"));
  // A finished student's test cannot start again.
  screen->GetRows()[0]->GetStudent()->TestStatus = 2;
  screen->Refresh();
  EXPECT_EQ(screen->GetRows()[0]->GetTestButton(), nullptr);
  screen->onTestBPower(screen->GetRows()[0]->GetStudent());
  EXPECT_EQ(AwaitBoxAndClose(), Text("test.end.already.end"));
}

TEST_F(Members, LostRequestsShowTheirErrorAndLeaveTheScreensUsable) {
  GroupUserListLayer* screen = OpenGroup(1);
  ASSERT_NE(screen, nullptr);
  Enter(screen->GetRows()[0], {"Min", "100101", "18", "10"});
  // The save is lost: its error shows, and saving again works.
  Link().Drop(varnok::net::Command::StudentSave);
  tk::Tap(screen->GetSaveButton());
  Advance(0.3f);
  EXPECT_EQ(AwaitLossAndClose(), GetErrMsg(ComServerManager::ErrTimedOut));
  Link().StopDropping(varnok::net::Command::StudentSave);
  EXPECT_EQ(Save(screen), Text("msg.process.ok"));

  // The test request is lost: the popup shows the error and still closes.
  tk::Tap(screen->GetApplyButton());
  Settle();
  ASSERT_NE(Popup<GroupAskPopupLayer>(), nullptr);
  Link().Drop(varnok::net::Command::TestRequest);
  tk::Tap(Popup<GroupAskPopupLayer>()->GetApplyButton());
  Advance(0.3f);
  EXPECT_EQ(AwaitLossAndClose(), GetErrMsg(ComServerManager::ErrTimedOut));
  Link().StopDropping(varnok::net::Command::TestRequest);
  tk::Tap(Popup<GroupAskPopupLayer>()->GetApplyButton());
  Settle();
  EXPECT_EQ(AwaitBoxAndClose(), Text("msg.process.ok"));
  EXPECT_EQ(screen->GetGroup()->Status, 2);
}

TEST_F(Members, RepliesForAnotherUserOrGroupChangeNothing) {
  GroupUserListLayer* screen = OpenGroup(2);
  ASSERT_NE(screen, nullptr);
  Enter(screen->GetRows()[0], {"Min", "100101", "18", "10"});
  Enter(screen->GetRows()[1], {"Ara", "100202", "10", "5"});
  const uint32_t me = User()->UserNo;
  // A late student list of another group (the one opened before) arrives.
  Deliver(3021, JDMsgClass::GetNewMsgNo(), [&](JDMsgClass& m) {
    m.push(me);
    m.push(kGroupKey + 1);
    m.push(int32_t{1});
    m.push(uint32_t{987654});
    m.push(int64_t{0});
    m.push(int32_t{90101});
    m.push(int16_t{20});
    m.push(int16_t{15});
    m.push(int16_t{0});
    m.push(int8_t{0});
    m.push(int8_t{0});
    m.push(std::string("Stranger"));
  });
  // A status change and a test start that answer nothing this screen asked.
  Deliver(3015, JDMsgClass::GetNewMsgNo(), [&](JDMsgClass& m) {
    m.push(me + 1);
    m.push(int64_t{0});
    m.push(int8_t{3});
  });
  Deliver(3607, JDMsgClass::GetNewMsgNo(), [&](JDMsgClass& m) {
    m.push(me + 1);
    m.push(int64_t{0});
    m.push(int8_t{1});
    m.push(int64_t{5});
  });
  Advance(0.3f);
  ASSERT_EQ(screen->GetRows().size(), 2u);
  EXPECT_EQ(screen->GetRows()[0]->GetNameBox()->getText(), "Min");
  EXPECT_EQ(screen->GetGroup()->Status, 0);
  EXPECT_TRUE(TestScreenStandIn::shown.empty());
  // The next save stores this group's own students.
  EXPECT_EQ(Save(screen), Text("msg.process.ok"));
  ASSERT_EQ(Stored().size(), 2u);
  EXPECT_EQ(Stored()[0].name, "Min");
}

TEST_F(Members, EntriesClickedFromBoxToBoxWithoutReturnAreSaved) {
  GroupUserListLayer* screen = OpenGroup(2);
  ASSERT_NE(screen, nullptr);
  ClickThrough(screen->GetRows()[0], {"Lee Minho ", "100101", "18", "10"});
  // The box being edited shows its focus; the one left behind no longer does.
  EXPECT_TRUE(screen->GetRows()[0]->GetTryBox()->getFocusFrame()->isVisible());
  EXPECT_FALSE(screen->GetRows()[0]->GetNameBox()->getFocusFrame()->isVisible());
  ClickThrough(screen->GetRows()[1], {"Ara", "100202", "10", "5"});
  // Save is pressed while the last box is still being edited.
  EXPECT_EQ(Save(screen), Text("msg.process.ok"));
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].name, "Lee Minho");  // inner blank kept, the end trimmed
  EXPECT_EQ(screen->GetRows()[0]->GetNameBox()->getText(), "Lee Minho");
  EXPECT_EQ(stored[0].currentLevel, 25);
  EXPECT_EQ(stored[0].tryLevel, 17);
  EXPECT_EQ(stored[1].name, "Ara");
  EXPECT_EQ(stored[1].tryLevel, 12);
  // A level outside the range, left by a click, is refused with the range named.
  Click(screen->GetRows()[1]->GetCurrentBox(), "25");
  Click(screen->GetRows()[1]->GetNameBox(), "Ara");
  Advance(0.3f);
  EXPECT_EQ(SliderText(), FormatMessageString("user.level.range.error", {25, "18 kyu", "1 kyu"}));
  EXPECT_EQ(screen->GetRows()[1]->GetCurrentBox()->getText(), "10");
  EXPECT_EQ(screen->GetRows()[1]->GetStudent()->CurrentLevel, 17);
}

TEST_F(Members, BackHalfwayAsksBeforeTypedStudentsAreLost) {
  GroupUserListLayer* screen = OpenGroup(1);
  ASSERT_NE(screen, nullptr);
  Click(screen->GetRows()[0]->GetNameBox(), "Min");
  tk::Tap(screen->GetBackButton());  // while the name is still being typed
  Advance(0.3f);
  ASSERT_NE(Box(), nullptr) << "Back left the typed student without a word";
  EXPECT_EQ(BoxText(), Text("user.unsaved.leave.q"));
  tk::Tap(Box()->GetCancelButton());
  Advance(0.3f);
  ASSERT_EQ(Find<GroupUserListLayer>(), screen) << "Cancel stays on the list";
  EXPECT_EQ(screen->GetRows()[0]->GetStudent()->Name, "Min");
  // The Back key asks the same; OK leaves without saving.
  tk::PressKey(sc::KeyCode::Back);
  Advance(0.3f);
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(BoxText(), Text("user.unsaved.leave.q"));
  tk::Tap(Box()->GetOkButton());
  Advance(0.4f);
  EXPECT_EQ(Find<GroupUserListLayer>(), nullptr);
  EXPECT_NE(Find<GroupListLayer>(), nullptr);
  EXPECT_EQ(Stored()[0].name, "");
  // Once saved, Back leaves at once.
  screen = OpenFromList();
  ASSERT_NE(screen, nullptr);
  ClickThrough(screen->GetRows()[0], {"Min", "100101", "18", "10"});
  EXPECT_EQ(Save(screen), Text("msg.process.ok"));
  tk::Tap(screen->GetBackButton());
  Advance(0.4f);
  EXPECT_EQ(Box(), nullptr);
  EXPECT_NE(Find<GroupListLayer>(), nullptr);
}

TEST_F(Members, ATestRequestIsRefusedNamingTheRowUntilEveryRowIsReadyAndSaved) {
  GroupUserListLayer* screen = OpenGroup(2);
  ASSERT_NE(screen, nullptr);
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string refusal;  // empty: the request popup opens
  } steps[] = {
      {"two empty rows", [] {}, FormatMessageString("test.ask.row.empty", {1})},
      {"the second row empty", [&] { ClickThrough(screen->GetRows()[0], {"Min", "100101", "18", "10"}); },
       FormatMessageString("test.ask.row.empty", {2})},
      {"no levels for Ara", [&] { Click(screen->GetRows()[1]->GetNameBox(), "Ara");
                                   Click(screen->GetRows()[1]->GetBirthBox(), "100202"); },
       FormatMessageString("test.level.error.0", {"Ara"})},
      {"typed, not saved", [&] { Click(screen->GetRows()[1]->GetCurrentBox(), "10");
                                  Click(screen->GetRows()[1]->GetTryBox(), "5"); },
       Text("test.ask.unsaved")},
      {"saved", [&] { EXPECT_EQ(Save(screen), Text("msg.process.ok")); }, ""},
  };
  for (const Step& step : steps) {
    step.act();
    tk::Tap(screen->GetApplyButton());  // the request is pressed right after the typing
    Settle();
    if (!step.refusal.empty()) {
      EXPECT_EQ(AwaitBoxAndClose(), step.refusal) << step.what;
      EXPECT_EQ(Popup<GroupAskPopupLayer>(), nullptr) << step.what;
      EXPECT_EQ(Link().Sent(varnok::net::Command::TestRequest), 0) << step.what;
      EXPECT_EQ(screen->GetGroup()->Status, 0) << step.what;
      continue;
    }
    GroupAskPopupLayer* ask = Popup<GroupAskPopupLayer>();
    ASSERT_NE(ask, nullptr) << step.what;
    EXPECT_NE(tk::FindLabelByText(ask, FormatMessageString("test.ask.msg.count", {2})), nullptr);
    EXPECT_EQ(ask->GetCostLabel()->getString(), FormatMessageString("test.ask.msg.money", {"30,000"}));
  }
}

TEST(MemberRows, ThePriceCountsTheStudentsThatWillBeTested) {
  std::vector<TestUserInfoPtr> rows;
  for (const char* name : {"Min", "", "Ara", ""}) {
    TestUserInfoPtr s = TestUserInfo::create();
    s->Name = name;
    s->BirthDate = *name ? 100101 : 0;
    rows.push_back(s);
  }
  EXPECT_EQ(CountTestable(rows), 2);
  rows[1]->Name = "Joon";  // a name without a birth date is not ready either
  EXPECT_EQ(CountTestable(rows), 2);
}

class MembersAtTheHighestPrice : public Members {
 protected:
  void Adjust(varnok::server::ServerConfig& c) override { c.testPrice = 2147483647; }
};

TEST_F(MembersAtTheHighestPrice, CostIsWorkedOutInSixtyFourBits) {
  Request(Req(3002).i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey).i16(5).text("Class A").text("Lee")
              .text("Seoul").text("Mapo").Make(),
          3003);
  StoreStudents(5);
  GroupUserListLayer* screen = OpenFromList();
  ASSERT_NE(screen, nullptr);
  tk::Tap(screen->GetApplyButton());
  Settle();
  GroupAskPopupLayer* ask = Popup<GroupAskPopupLayer>();
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->GetCostLabel()->getString(), FormatMessageString("test.ask.msg.money", {"10,737,418,235"}));
  tk::Tap(ask->GetCloseButton());
  Advance(0.3f);
  // A price that makes no sense is not offered: the popup (opened from the stored price,
  // without asking the server) says so and cannot be sent.
  AppIni::getInstance()->TestPricePerStudent = -15000;
  tk::Tap(screen->GetApplyButton());
  Settle();
  EXPECT_EQ(Link().Sent(varnok::net::Command::TestPrice), 1);
  ask = Popup<GroupAskPopupLayer>();
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->GetCostLabel()->getString(), Text("test.ask.msg.money.error"));
  EXPECT_FALSE(ask->GetApplyButton()->isEnabled());
  tk::Tap(ask->GetApplyButton());
  Settle();
  EXPECT_EQ(Link().Sent(varnok::net::Command::TestRequest), 0);
}

TEST_F(Members, ALostListIsAskedForAgainByPullingTheList) {
  Request(Req(3002).i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey).i16(3).text("Class A").text("Lee")
              .text("Seoul").text("Mapo").Make(),
          3003);
  GroupListLayer* list = OpenList();
  ASSERT_NE(list, nullptr);
  Link().Drop(varnok::net::Command::StudentList);
  tk::Tap(list->GetRows()[0]->GetViewButton());
  Advance(0.3f);
  EXPECT_EQ(AwaitLossAndClose(), GetErrMsg(ComServerManager::ErrTimedOut));
  Link().StopDropping(varnok::net::Command::StudentList);
  GroupUserListLayer* screen = Screen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->GetRows().empty());
  // Pulling the empty list past its bottom asks again.
  sc::ScrollView* view = screen->GetScrollView();
  const sc::Vec2 from = view->convertToWorldSpace(sc::Vec2(60, 60));
  auto* d = sc::Director::getInstance()->getEventDispatcher();
  d->touchBegan(7, from);
  for (int i = 1; i <= 8; ++i) d->touchMoved(7, from + sc::Vec2(0, 20.f * static_cast<float>(i)));
  d->touchEnded(7, from + sc::Vec2(0, 160));
  Settle();
  EXPECT_TRUE(screen->IsLoaded());
  EXPECT_EQ(screen->GetRows().size(), 3u);
}

TEST_F(Members, AFinishedTestShowsItsResultInPlaceOfTheButton) {
  Request(Req(3002).i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey).i16(2).text("Class A").text("Lee")
              .text("Seoul").text("Mapo").Make(),
          3003);
  Grant(kGroupKey);
  // Two finished tests with a target of 8 kyu (AStep 15): one ended stronger, one weaker.
  auto rows = Stored();
  const int16_t results[] = {12, 17};
  for (size_t i = 0; i < 2; ++i) {
    varnok::server::StudentRecord s = rows[i];
    s.name = i == 0 ? "Min" : "Ara";
    s.birthDate = 100101;
    s.currentLevel = 20;
    s.tryLevel = 15;
    s.resultLevel = results[i];
    s.testStatus = 2;
    Server().Store().PutStudent(s);
  }
  GroupUserListLayer* screen = OpenFromList();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->GetRows().size(), 2u);
  const sc::Color3B colours[] = {GroupUserBarSprite::kResultAboveColour, GroupUserBarSprite::kResultColour};
  const char* shown[] = {"5", "10"};
  for (size_t i = 0; i < 2; ++i) {
    GroupUserBarSprite* row = screen->GetRows()[i];
    EXPECT_EQ(row->GetTestButton(), nullptr);
    ASSERT_TRUE(row->GetResultLabel()->isVisibleInTree());
    EXPECT_EQ(row->GetResultLabel()->getString(), shown[i]);
    const sc::Color4B c = row->GetResultLabel()->getTextColor();
    EXPECT_EQ(sc::Color3B(c.r, c.g, c.b), colours[i]) << shown[i];
    EXPECT_FALSE(row->GetNameBox()->isEnabled());
  }
}

}  // namespace
