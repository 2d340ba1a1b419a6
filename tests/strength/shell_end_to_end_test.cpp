// The strength test as a manager and a student meet it, every step through the real screens:
// the manager logs in (typed into the login scene), opens the group list from the front gate
// and the group of three students, enters the students and saves them, requests the tests,
// starts the first student's test from the member list; the robot student plays both boards
// through taps (random stones) with GNU Go behind the engine bridge; the end screen shows every
// stamp, each board's game file (read back by our reader and by GNU Go) and its review; back on
// the member list the manager closes the group's tests with the password. Reference server
// on loopback, fresh database, the art generator's pictures.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "GtpPeer.h"
#include "account/ConfigLayer.h"
#include "RobotStudent.h"
#include "board/BKDolData.h"
#include "board/GameSgf.h"
#include "groups/GroupAskPopupLayer.h"
#include "groups/GroupTestEndLayer.h"
#include "platform/gtp/GtpEngine.h"
#include "platform/scene/LayoutAudit.h"
#include "settings/AppIni.h"
#include "strength/LevelEstimate.h"
#include "strength/LevelText.h"
#include "strength/RivovAdureFieldLayer.h"
#include "strength/TestGrading.h"
#include "strength/StrengthScreens.h"
#include "tests/groups/GroupsFixture.h"
#include "tests/support/Installed.h"

using namespace groupstest;
using varnok::server::testkit::Req;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kGroupKey = 1766500000000000;

using Point = std::array<int, 2>;
using Stones = std::set<Point>;

// The stored move codes as prepared stones by colour and played moves (col, row, colour,
// stone) in order.
struct SplitMoves {
  Stones prepared[2];
  std::vector<std::array<int, 4>> played;
  bool operator==(const SplitMoves& o) const {
    return prepared[0] == o.prepared[0] && prepared[1] == o.prepared[1] && played == o.played;
  }
};
SplitMoves Split(const std::vector<uint8_t>& moves) {
  SplitMoves out;
  for (size_t i = 0; i + 1 < moves.size(); i += 2) {
    Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(moves[i], moves[i + 1], 0));
    if (!d->played) {
      if (d->isStone) out.prepared[d->color & 1].insert({d->col, d->row});
    } else {
      out.played.push_back({d->isStone ? d->col : -1, d->isStone ? d->row : -1, d->color, d->isStone});
    }
  }
  return out;
}
Stones Living(const BKPanData& record, int color) {
  Stones out;
  for (const auto& d : record.Moves())
    if (d->isStone && d->alive && d->color == color) out.insert({d->col, d->row});
  return out;
}
Stones FromGtpList(const std::string& list) {
  Stones out;
  std::istringstream in(list);
  std::string v;
  int c = 0, r = 0;
  while (in >> v)
    if (enginetest::GtpPeer::ParseVertex(v, &c, &r)) out.insert({c, r});
  return out;
}
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class StrengthThroughTheScreens : public GroupsScreenTest {
 protected:
  void Adjust(varnok::server::ServerConfig& c) override {
    c.boardsPerTest = 2;
    c.boardData = {{0, 1, 4, 4, 0, 2, 0, 9, {0x84, 0x84, 0xc2, 0x86}}, {0, 2, 5, 5, 0, 2, 0, 9, {}}};
  }
  void SetUp() override {
    VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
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

// Saves the frame and checks its texts and buttons as a person reads them.
void ExpectReadable(const std::string& name) {
  tk::SaveFrame(name);
  const auto faults = tk::AuditTextLayout(*sc::Director::getInstance()->getRunningScene());
  EXPECT_TRUE(faults.empty()) << name << tk::DescribeFaults(faults);
}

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
  Advance(0.2f);
  // The menu button opens the settings over the board; closing them goes back to the board.
  tk::Tap(tk::FindByName(screen, "menu"));
  ASSERT_TRUE(Until([&] { return Find<ConfigLayer>() != nullptr; }, "the settings"));
  Advance(0.4f);
  tk::Tap(Find<ConfigLayer>()->GetCloseButton());
  Advance(0.4f);
  EXPECT_EQ(Find<ConfigLayer>(), nullptr);
  // A random student loses points the engine measures, so the worths and the review's graph
  // are not all zero (a GNU Go student plays the engine's own choices, each worth 0).
  robot::RobotStudent student(screen, robot::MakeRandomMover(7));
  student.SetStoneLimit(6);
  ASSERT_TRUE(Pump([&] {
    student.Step();
    return screen->GetEndLayer() != nullptr;
  }, 180)) << "the end screen did not come";
  Advance(0.4f);
  BTestEndLayer* end = screen->GetEndLayer();
  const int16_t tryLevel = members->GetRows()[0]->GetStudent()->TryLevel;  // the AStep of "10" kyu
  const uint32_t studentNo = members->GetRows()[0]->GetStudent()->StudentNo;
  Until([&] { return Server().Store().ListBoards(User()->UserNo, kGroupKey, studentNo).size() == 2; },
        "both boards stored by the server");
  const auto rows = Server().Store().ListBoards(User()->UserNo, kGroupKey, studentNo);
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
  ExpectReadable("strength_shell_end.png");

  // One game file per board: our reader gives back the board's stored stones and the worths
  // its sums were made of, and GNU Go loads the same position.
  enginetest::GtpPeer gnugo;
  ASSERT_TRUE(gnugo.Ok());
  for (int k = 0; k < 2; ++k) {
    const TestPanInfo2* board = screen->GetBoards()->Board(k);
    const std::string path = WritableDir() + screen->GetGameFile(k);
    EXPECT_NE(path.find("games/" + std::to_string(kGroupKey) + "/"), std::string::npos);
    EXPECT_EQ(path.substr(path.size() - 10), "board" + std::to_string(k + 1) + ".sgf");
    SgfGame game;
    std::string error;
    ASSERT_TRUE(ReadSgf(ReadText(path), &game, &error)) << path << ": " << error;
    EXPECT_EQ(game.blackName, "Min");
    EXPECT_EQ(game.whiteName, "GNU Go");
    EXPECT_EQ(game.date.size(), 10u);
    EXPECT_FALSE(game.result.empty());
    Poco::AutoPtr<BKPanData> record = RecordFromSgf(game, &error);
    ASSERT_TRUE(record) << error;
    EXPECT_TRUE(Split(record->MoveBytes()) == Split(board->moves)) << k;
    int studentSum = 0, computerSum = 0, measured = 0;
    std::vector<int> studentWorths;
    for (const auto& m : game.moves) {
      if (!m.worth) continue;
      ++measured;
      (m.color == 0 ? studentSum : computerSum) += *m.worth * m.stageWeight;
      if (m.color == 0) studentWorths.push_back(*m.worth * m.stageWeight);
    }
    EXPECT_EQ(studentSum, board->studentWorthSum) << k;
    EXPECT_EQ(computerSum, board->computerWorthSum) << k;
    EXPECT_GE(measured, board->studentMoves) << k;
    std::string reply;
    ASSERT_TRUE(gnugo.Command("loadsgf " + path, &reply)) << path << ": " << reply;
    ASSERT_TRUE(gnugo.Command("list_stones black", &reply));
    EXPECT_EQ(FromGtpList(reply), Living(*record, 0)) << k;
    ASSERT_TRUE(gnugo.Command("list_stones white", &reply));
    EXPECT_EQ(FromGtpList(reply), Living(*record, 1)) << k;
    // Beside the stamp: the strength with its error.
    auto* strengthLine = dynamic_cast<varnok::scene::Label*>(tk::FindByName(end, "end.strength." + std::to_string(k)));
    ASSERT_NE(strengthLine, nullptr);
    EXPECT_NE(strengthLine->getString().find(" ± "), std::string::npos) << strengthLine->getString();
    // "Close to the target" exactly when the file's worths put the range across the target.
    const auto& table = AppIni::getInstance()->StepTable;
    const auto estimate = strength::EstimateStrength(studentWorths, computerSum);
    const auto range = strength::LevelsWithin(estimate, [&](int s) { return static_cast<int>(strength::BoardLevel(table, s, 0, 1)); });
    const bool close = strength::JudgeAgainstTarget(tryLevel, range) == strength::TargetVerdict::CloseToTarget;
    EXPECT_EQ(tk::FindByName(end, "end.close." + std::to_string(k)) != nullptr, close) << k;
  }
  // The student is shown no folder path: the review buttons stand for the kept games.
  EXPECT_EQ(tk::FindByName(end, "end.folder"), nullptr);
  for (auto* l : tk::FindAll<varnok::scene::Label>(end))
    EXPECT_EQ(l->getString().find(WritableDir()), std::string::npos) << l->getString();
  // Above the boards: the level the server recorded for the whole test, and the pooled
  // strength with its error.
  Until([&] { return Server().Store().FindLatestTest(User()->UserNo, kGroupKey, studentNo).has_value(); },
        "the test's level recorded by the server");
  const auto recorded = Server().Store().FindLatestTest(User()->UserNo, kGroupKey, studentNo);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->state, 2);
  auto* testLevel = dynamic_cast<varnok::scene::Label*>(tk::FindByName(end, "end.test.level"));
  ASSERT_NE(testLevel, nullptr);
  const std::string levelLine = FormatMessageString("test.level.whole", {strength::LevelText(recorded->resultLevel)});
  EXPECT_EQ(testLevel->getString().substr(0, levelLine.size()), levelLine) << testLevel->getString();
  auto* testStrength = dynamic_cast<varnok::scene::Label*>(tk::FindByName(end, "end.test.strength"));
  ASSERT_NE(testStrength, nullptr);
  EXPECT_NE(testStrength->getString().find(" ± "), std::string::npos) << testStrength->getString();
  ExpectReadable("strength_end_review.png");

  // The review of the second board, from its button, over the end screen.
  ASSERT_NE(end->GetReviewButton(1), nullptr);
  tk::Tap(end->GetReviewButton(1));
  Advance(0.5f);
  BTestReviewLayer* review = end->GetReview();
  ASSERT_NE(review, nullptr);
  {
    SgfGame game;
    std::string error;
    ASSERT_TRUE(ReadSgf(ReadText(WritableDir() + screen->GetGameFile(1)), &game, &error));
    const int last = static_cast<int>(game.moves.size());
    EXPECT_EQ(review->CurrentMove(), last);
    EXPECT_NE(tk::FindLabelByText(Scene(), "Move " + std::to_string(last) + " / " + std::to_string(last)), nullptr);
    Poco::AutoPtr<BKPanData> record = RecordFromSgf(game, &error);
    ASSERT_TRUE(record);
    for (int color = 0; color < 2; ++color)
      for (const auto& p : Living(*record, color)) EXPECT_NE(review->Board()->GetAliveDolSprite(p[0], p[1]), nullptr);
  }
  ExpectReadable("strength_review_played.png");
  tk::PressKey(varnok::scene::KeyCode::Back);
  Advance(0.5f);
  EXPECT_EQ(end->GetReview(), nullptr);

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
