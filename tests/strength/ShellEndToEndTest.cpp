// The strength test as a manager and a student meet it, every step through the real screens:
// the manager logs in (typed into the login scene), opens the group list from the front gate
// and the group of three students, enters the students and saves them, requests the tests,
// starts the first student's test from the member list; the robot student plays both boards
// through taps with GNU Go behind the engine bridge; the end screen shows every stamp; back on
// the member list the manager closes the group's tests with the password. Reference server
// on loopback, fresh database, the art generator's pictures.
#include <filesystem>

#include "RobotStudent.h"
#include "groups/GroupAskPopupLayer.h"
#include "groups/GroupTestEndLayer.h"
#include "platform/gtp/GtpEngine.h"
#include "strength/RivovAdureFieldLayer.h"
#include "strength/StrengthScreens.h"
#include "tests/groups/GroupsFixture.h"

using namespace groupstest;
using varnok::server::testkit::Req;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kGroupKey = 1766500000000000;

class StrengthThroughTheScreens : public GroupsScreenTest {
 protected:
  void Adjust(varnok::server::ServerConfig& c) override {
    c.boardsPerTest = 2;
    c.boardData = {{0, 1, 4, 4, 0, 2, 0, 9, {0x84, 0x84, 0xc2, 0x86}}, {0, 2, 5, 5, 0, 2, 0, 9, {}}};
  }
  void SetUp() override {
    GroupsScreenTest::SetUp();
    InstallStrengthTestScreen();
    package = fs::temp_directory_path() / ("varnok-shell-e2e-" + std::to_string(getpid()));
    fs::create_directories(package / "lib");
    if (!fs::exists(package / "lib" / "libubterritory.so")) fs::create_symlink(UBTERRITORY_PATH, package / "lib" / "libubterritory.so");
    Device().packageDataPath = package.string();
    varnok::platform::GtpEngineSettings engine = varnok::platform::GtpEngineSettings::Defaults();
    engine.command = {"/usr/games/gnugo", "--mode", "gtp", "--level", "1"};
    engine.moveSeconds = 0;
    varnok::platform::InstallAIEngine(std::make_shared<varnok::platform::GtpEngine>(engine));
  }
  void TearDown() override {
    varnok::platform::InstallAIEngine(nullptr);
    GroupsScreenTest::TearDown();
    fs::remove_all(package);
  }
  GroupUserListLayer* Members() {
    auto s = tk::FindAll<GroupUserListLayer>(Scene());
    return s.empty() ? nullptr : s.front();
  }
  fs::path package;
};

TEST_F(StrengthThroughTheScreens, AManagerRunsAStudentsTestFromTheMemberListToTheEndScreen) {
  Request(Req(3002).i64(User()->LoginKey).u32(User()->UserNo).i64(kGroupKey).i16(3).text("Class A").text("Lee")
              .text("Seoul").text("Mapo").Make(),
          3003);
  GroupListLayer* list = OpenList();
  ASSERT_NE(list, nullptr);
  tk::Tap(list->GetRows()[0]->GetViewButton());
  Settle();
  GroupUserListLayer* members = Members();
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->GetRows().size(), 3u);
  const char* names[] = {"Min", "Ara", "Joon"};
  for (int i = 0; i < 3; ++i) {
    GroupUserBarSprite* row = members->GetRows()[static_cast<size_t>(i)];
    Type(row->GetNameBox(), names[i]);
    Type(row->GetBirthBox(), "10010" + std::to_string(i + 1));
    Type(row->GetCurrentBox(), "18");
    Type(row->GetTryBox(), "10");
  }
  tk::Tap(members->GetSaveButton());
  Settle();
  ASSERT_EQ(AwaitBoxAndClose(), Text("msg.process.ok"));
  // The tests are requested.
  tk::Tap(members->GetApplyButton());
  Settle();
  auto asks = tk::FindAll<GroupAskPopupLayer>(Scene());
  ASSERT_FALSE(asks.empty());
  tk::Tap(asks.front()->GetApplyButton());
  Settle();
  ASSERT_EQ(AwaitBoxAndClose(), Text("msg.process.ok"));

  // The first student's test.
  tk::Tap(members->GetRows()[0]->GetTestButton());
  ASSERT_TRUE(Until([&] { return Find<RivovAdureFieldLayer>() != nullptr; }, "the test screen"));
  RivovAdureFieldLayer* screen = Find<RivovAdureFieldLayer>();
  ASSERT_TRUE(Until([&] { return screen->GetReadyLayer() != nullptr; }, "the ready screen"));
  Advance(0.4f);
  tk::Tap(screen->GetReadyLayer()->GetYesButton());
  robot::RobotStudent student(screen, robot::MakeGnuGoMover(1));
  student.SetStoneLimit(6);
  ASSERT_TRUE(Pump([&] {
    student.Step();
    return screen->GetEndLayer() != nullptr;
  }, 180)) << "the end screen did not come";
  Advance(0.4f);
  BTestEndLayer* end = screen->GetEndLayer();
  const int16_t tryLevel = members->GetRows()[0]->GetStudent()->TryLevel;  // the AStep of "10" kyu
  const auto rows = Server().Store().ListBoards(User()->UserNo, kGroupKey, members->GetRows()[0]->GetStudent()->StudentNo);
  ASSERT_EQ(rows.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    ASSERT_NE(end->GetStamp(k), nullptr);
    EXPECT_TRUE(end->GetStamp(k)->isVisible());
    EXPECT_EQ(rows[static_cast<size_t>(k)].status, 2);
    EXPECT_GT(rows[static_cast<size_t>(k)].studentMoves, 0);
    const bool ok = end->GetStamp(k)->getName().find(".ok.") != std::string::npos;
    EXPECT_EQ(ok, tryLevel >= rows[static_cast<size_t>(k)].level) << k;
    EXPECT_EQ(rows[static_cast<size_t>(k)].level, screen->GetBoards()->Board(k)->level);
  }
  EXPECT_TRUE(student.Error().empty()) << student.Error();
  tk::SaveFrame("strength_shell_end.png");

  // Back on the member list: the student has finished, the group's tests can be closed.
  tk::Tap(end->GetCheckButton());
  ASSERT_TRUE(Until([&] { return Members() != nullptr && Find<RivovAdureFieldLayer>() == nullptr; }, "the member list"));
  members = Members();
  Settle();
  tk::Tap(members->GetIssueButton());
  Advance(0.3f);
  auto closing = tk::FindAll<GroupTestEndLayer>(Scene());
  ASSERT_FALSE(closing.empty());
  Type(closing.front()->GetPasswordBox(), kPassword);
  tk::Tap(closing.front()->GetOkButton());
  Settle();
  EXPECT_EQ(AwaitBoxAndClose(), Text("msg.print.ask.q.end"));
  EXPECT_EQ(Server().Store().FindGroup(User()->UserNo, kGroupKey)->status, 3);
}

}  // namespace
