// What a Korean manager sees on the group screens: every button does what it shows (the grey
// start button before the request says what comes first, no save once the tests run) and every
// text is Korean (the server's notice and the test's name in the manager's language, the price
// with its unit). Reference server on loopback, the real screens.
#include "groups/GroupAskPopupLayer.h"
#include "tests/groups/GroupsFixture.h"
#include "tests/server/ServerTestKit.h"
#include "ui/NoticeBoxLayer.h"
#include "ui/SliderMsgBoxLayer.h"

using namespace groupstest;
using varnok::server::testkit::Req;

namespace {

constexpr int64_t kGroupKey = 1766700000000000;

class KoreanGroupScreens : public GroupsScreenTest {
 protected:
  std::string Language() const override { return "ko"; }
  void Adjust(varnok::server::ServerConfig& c) override {
    c.notices = {{1, "Welcome to the Varnok academy server.", {{"ko", "바르녹 아카데미 서버에 오신 것을 환영합니다."}}}};
  }
  // The notice the server has for the manager comes up after login; it is read and closed.
  void CloseNotice() {
    if (!Pump([&] { return Find<NoticeBoxLayer>() != nullptr; })) return;
    Wait(0.3f);
    tk::Tap(Find<NoticeBoxLayer>()->GetButton());
    Wait(0.3f);
  }
  GroupUserListLayer* OpenGroup(int count, bool requested) {
    CloseNotice();
    Request(Req(3002).i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey).i16(static_cast<int16_t>(count))
                .text("토요반").text("이").text("서울").text("마포").Make(),
            3003);
    if (requested) Grant(kGroupKey);
    GroupListLayer* list = OpenList();
    if (!list || list->GetRows().empty()) return nullptr;
    tk::Tap(list->GetRows()[0]->GetViewButton());
    Settle();
    auto s = tk::FindAll<GroupUserListLayer>(Scene());
    return s.empty() ? nullptr : s.front();
  }
  std::string SliderText() {
    auto bars = tk::FindAll<SliderMsgBoxLayer>(Scene());
    return bars.empty() ? std::string() : bars.back()->GetText();
  }
};

// The notice after login is the server's Korean one.
TEST_F(KoreanGroupScreens, TheNoticeIsInTheManagersLanguage) {
  ASSERT_TRUE(Pump([&] { return Find<NoticeBoxLayer>() != nullptr; }));
  Wait(0.3f);
  EXPECT_EQ(Find<NoticeBoxLayer>()->GetTextLabel()->getString(), "바르녹 아카데미 서버에 오신 것을 환영합니다.");
}

TEST_F(KoreanGroupScreens, TheGreyStartButtonSaysTheTestMustBeRequestedFirst) {
  GroupUserListLayer* screen = OpenGroup(2, false);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->GetRows().size(), 2u);
  EXPECT_TRUE(screen->GetSaveButton()->isVisible());
  sc::Node* start = tk::FindByName(screen->GetRows()[0], "row.start");
  ASSERT_NE(start, nullptr);
  tk::Tap(start);
  Wait(0.5f);
  EXPECT_EQ(SliderText(), shelltest::CatalogueText("ko", "test.start.before.request"));
  EXPECT_TRUE(TestScreenStandIn::shown.empty());
}

// The request popup: the test's name in Korean, the price with its unit; after the request the
// locked rows leave nothing to save.
TEST_F(KoreanGroupScreens, TheRequestShowsAKoreanNameAndThePriceInWon) {
  GroupUserListLayer* screen = OpenGroup(2, false);
  ASSERT_NE(screen, nullptr);
  GroupUserBarSprite* rows[] = {screen->GetRows()[0], screen->GetRows()[1]};
  const char* names[] = {"민", "아라"};
  for (int i = 0; i < 2; ++i) {
    Type(rows[i]->GetNameBox(), names[i]);
    Type(rows[i]->GetBirthBox(), "100101");
    Type(rows[i]->GetCurrentBox(), "18");
    Type(rows[i]->GetTryBox(), "10");
  }
  tk::Tap(screen->GetSaveButton());
  Settle();
  AwaitBoxAndClose();
  tk::Tap(screen->GetApplyButton());
  Settle();
  auto asks = tk::FindAll<GroupAskPopupLayer>(Scene());
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_NE(tk::FindLabelByText(asks[0], "[바르녹 실력 테스트]"), nullptr);
  EXPECT_EQ(asks[0]->GetCostLabel()->getString(), "테스트 비용: 30,000원");
  tk::SaveFrame("controls/request_ko.png");
  tk::Tap(asks[0]->GetApplyButton());
  Settle();
  AwaitBoxAndClose();
  EXPECT_EQ(screen->GetGroup()->Status, 2);
  EXPECT_FALSE(screen->GetSaveButton()->isVisible());
  // The start buttons now start.
  tk::Tap(tk::FindByName(screen->GetRows()[0], "row.start"));
  Settle();
  EXPECT_EQ(TestScreenStandIn::shown.size(), 1u);
}

}  // namespace
