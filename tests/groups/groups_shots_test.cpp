// Screenshots of the academy screens in the five languages (build/screenshots/groups/): the
// group list, the group form, the member list, the test-request and the test-end popup, drawn
// by the pixel renderer with the art generator's pictures.
#include "GroupsFixture.h"
#include "groups/GroupAddLayer.h"
#include "groups/GroupAskPopupLayer.h"
#include "groups/GroupTestEndLayer.h"
#include "groups/LevelRules.h"
#include "platform/scene/LayoutAudit.h"
#include "settings/AppMsg.h"
#include "ui/SliderMsgBoxLayer.h"

using namespace groupstest;
using varnok::server::testkit::Req;

namespace {

// Base for the test's group keys: the loop below adds 0, 1 and 2, so the three groups stay
// distinct.
constexpr int64_t kGroupKey = 1766500000000000;

// Runs each test once per language. The parameter sets the fixture's language and the picture's
// file suffix, so runs don't overwrite each other's files.
class Shots : public GroupsScreenTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string Language() const override { return GetParam(); }
  // The frame is saved before the audits, so a picture exists even when they report faults. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  void Shot(const std::string& what) {
    Advance(0.5f);
    ASSERT_TRUE(tk::SaveFrame("groups/" + what + "_" + Language() + ".png"));
    const auto faults = tk::AuditTextLayout(*Scene());
    EXPECT_TRUE(faults.empty()) << what << "_" << Language() << tk::DescribeFaults(faults);
    const auto small = tk::AuditTouchTargets(*Scene());
    EXPECT_TRUE(small.empty()) << what << "_" << Language() << tk::DescribeFaults(small);
  }
  // Like Shot, but writes to the forms folder and leaves out the touch-target audit.
  void FormShot(const std::string& what) {
    Advance(0.5f);
    ASSERT_TRUE(tk::SaveFrame("forms/" + what + "_" + Language() + ".png"));
    const auto faults = tk::AuditTextLayout(*Scene());
    EXPECT_TRUE(faults.empty()) << what << "_" << Language() << tk::DescribeFaults(faults);
  }
};

TEST_P(Shots, EmptyGroupListWithItsHint) {
  ASSERT_NE(OpenList(), nullptr);
  Shot("group_list_empty");
}

// One continuous session, so order matters: later steps rely on the rows typed, the box left in
// focus and the save made earlier.
TEST_P(Shots, GroupListFormMembersAndPopups) {
  const std::string names[] = {"Baduk Class A", "Saturday Juniors", "Advanced Dan Group"};
  for (int i = 0; i < 3; ++i) {
    Request(Req(3002).i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey + i).i16(5).text(names[i])
                .text("Lee").text("Seoul Mapo-gu").text("Worldcup-ro 12").Make(),
            3003);
  }
  GroupListLayer* list = OpenList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetRows().size(), 3u);
  Shot("group_list");

  tk::Tap(list->GetAddButton());
  Shot("group_form_new");
  // The form must be gone before the next one opens, because the lookup takes the first
  // GroupAddLayer in the scene.
  tk::Tap(tk::FindAll<GroupAddLayer>(Scene()).front()->GetCloseButton());
  Advance(0.3f);

  tk::Tap(list->GetRows()[0]->GetEditButton());
  Shot("group_form");
  tk::Tap(tk::FindAll<GroupAddLayer>(Scene()).front()->GetCloseButton());
  Advance(0.3f);

  tk::Tap(list->GetRows()[2]->GetViewButton());
  Settle();
  GroupUserListLayer* members = Find<GroupUserListLayer>();
  ASSERT_NE(members, nullptr);
  // Columns are name, birth date, current level and tried level. The fourth row leaves the current
  // level empty; the first row's 18 is checked again after the refusal.
  const char* students[][4] = {{"Minjun", "100101", "18", "10"}, {"Seoyeon", "100202", "10", "5"},
                               {"Jiho", "090303", "5", "4"},    {"Haeun", "090404", "", "8"},
                               {"Doyun", "080505", "3", "1"}};
  for (size_t i = 0; i < 5; ++i) {
    GroupUserBarSprite* row = members->GetRows()[i];
    Type(row->GetNameBox(), students[i][0]);
    Type(row->GetBirthBox(), students[i][1]);
    Type(row->GetCurrentBox(), students[i][2]);
    Type(row->GetTryBox(), students[i][3]);
  }
  // The allowed levels stand beside the boxes.
  EXPECT_EQ(members->GetRangeLabel()->getString(), LevelRangeText());
  Shot("member_list");
  // The column headers above the boxes stay readable: at least 30 of their 40 points, on two
  // lines where one would have to shrink further.
  for (const char* key : {"user.name.msg", "user.badate.work", "user.cur.level", "user.try.level", "user.result.level"}) {
    sc::Label* header = tk::FindLabelByText(members->GetRows()[0], GetMessageString(key));
    ASSERT_NE(header, nullptr) << key;
    // Font size times the label's own scale gives the effective size: 40 at scale 0.75 is 30 and
    // passes, at 0.7 it is 28 and fails.
    EXPECT_GE(header->getFontSize() * header->getScale(), 30.f) << key << " " << header->getString();
  }

  // A box being edited shows its focus frame and cursor; a level outside the range, left by
  // a click into the next box, is refused with the range named; a request before saving is
  // refused.
  GroupUserBarSprite* first = members->GetRows()[0];
  tk::Tap(first->GetCurrentBox());
  while (!first->GetCurrentBox()->getText().empty()) first->GetCurrentBox()->deleteBackward();
  first->GetCurrentBox()->insertText("25");
  EXPECT_TRUE(first->GetCurrentBox()->getFocusFrame()->isVisible());
  // Lets time pass with the box in focus, so the checks below show that editing and the frame
  // outlast an update.
  Advance(0.1f);
  EXPECT_TRUE(first->GetCurrentBox()->isEditing());
  EXPECT_TRUE(first->GetCurrentBox()->getFocusFrame()->isVisible());
  EXPECT_FALSE(first->GetCurrentBox()->getFocusFrame()->getPrimitives().empty());
  {
    tk::Frame f;
    const sc::Vec2 o = first->GetCurrentBox()->convertToWorldSpace(sc::Vec2(0, 0));
    // Samples the rendered picture halfway along the box and 3 units from its origin edge, where
    // the frame's line should be; visibility flags alone wouldn't prove it was drawn.
    const sc::Color4B c = f.at(o + sc::Vec2(first->GetCurrentBox()->getContentSize().width / 2, 3));
    EXPECT_GT(c.r, 200) << "the focus frame is drawn";
  }
  // Saved directly, without FormShot's half-second advance or its text audit.
  ASSERT_TRUE(tk::SaveFrame("forms/member_list_editing_" + Language() + ".png"));
  // Moving to the next box ends the edit and triggers the range check on 25.
  tk::Tap(first->GetTryBox());
  auto bars = tk::FindAll<SliderMsgBoxLayer>(Scene());
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.back()->GetText(), FormatMessageString("user.level.range.error", {25, LevelName(25), LevelName(8)}));
  // The refused 25 is dropped and the box returns to the 18 typed earlier.
  EXPECT_EQ(first->GetCurrentBox()->getText(), "18");
  FormShot("level_refused");
  // The tap above left this box in edit, so its keyboard is closed before the message is
  // confirmed.
  first->GetTryBox()->closeKeyboard();
  tk::Tap(bars.back()->GetOkButton());
  Advance(0.3f);
  tk::Tap(members->GetApplyButton());
  Until([&] { return Box() != nullptr; }, "the refusal");
  EXPECT_EQ(BoxText(), GetMessageString("test.ask.unsaved"));
  FormShot("request_refused");
  AwaitBoxAndClose();

  // Saving lifts the refusal: the same apply button, tapped again below, now opens the request
  // popup.
  tk::Tap(members->GetSaveButton());
  Settle();
  AwaitBoxAndClose();
  tk::Tap(members->GetApplyButton());
  Settle();
  ASSERT_NE(Find<GroupAskPopupLayer>(), nullptr);
  Shot("test_request");
  tk::Tap(Find<GroupAskPopupLayer>()->GetApplyButton());
  Settle();
  AwaitBoxAndClose();
  // The issue button is needed for the last step, so the test stops here if the request didn't
  // bring it.
  ASSERT_NE(members->GetIssueButton(), nullptr);
  Shot("member_list_granted");
  tk::Tap(members->GetIssueButton());
  Shot("test_end");
}

// Five languages times two tests give ten runs.
INSTANTIATE_TEST_SUITE_P(Languages, Shots, ::testing::Values("ko", "en", "ja", "zhrcn", "zhrtw"));

}  // namespace
