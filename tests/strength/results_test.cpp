// A group's results got back after its tests were closed, the way a manager goes: front gate,
// history, the closed group, its member list. "Print" writes one self-contained page of the
// group (read back by headless Chromium: every student, every board with its level, pass or
// fail, strength and date) and opens it in the browser, or says where it is; a finished
// student's result button opens the end screen with the boards' stamps and reviews. Reference
// server on loopback, fresh database, the art generator's pictures.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "board/GameSgf.h"
#include "platform/scene/LayoutAudit.h"
#include "settings/AppIni.h"
#include "strength/BTestEndLayer.h"
#include "strength/BTestReviewLayer.h"
#include "strength/GroupResults.h"
#include "strength/LevelText.h"
#include "strength/StrengthScreens.h"
#include "strength/TestGameFiles.h"
#include "tests/groups/GroupsFixture.h"
#include "tests/support/HeadlessChromium.h"

using namespace groupstest;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kGroupKey = 1766600000000000;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ExpectReadable(const std::string& name) {
  tk::SaveFrame("controls/" + name + ".png");
  const auto faults = tk::AuditTextLayout(*sc::Director::getInstance()->getRunningScene());
  EXPECT_TRUE(faults.empty()) << name << tk::DescribeFaults(faults);
}

class GroupResultsTest : public GroupsScreenTest {
 protected:
  void SetUp() override {
    GroupsScreenTest::SetUp();
    InstallStrengthTestScreen();
    const auto& table = AppIni::getInstance()->StepTable;
    ASSERT_GE(table.size(), 6u);
    // Three kyu levels of the server's table (a smaller AStep is stronger).
    std::vector<int16_t> steps;
    for (const auto& row : table) steps.push_back(row->AStep);
    std::sort(steps.begin(), steps.end());
    strong = steps[steps.size() - 6];
    middle = steps[steps.size() - 4];
    weak = steps[steps.size() - 2];
    Seed();
  }
  void TearDown() override {
    SetGroupResultHooks({});
    GroupsScreenTest::TearDown();
  }

  // A closed group of three: Park finished on two boards (the first played on this device, its
  // game file here), "<Kim>" finished on one board played elsewhere, Lee never finished.
  void Seed() {
    auto& store = Server().Store();
    const uint32_t owner = User()->UserNo;
    varnok::server::GroupRecord g;
    g.owner = owner;
    g.groupKey = kGroupKey;
    g.status = 3;
    g.testCount = 3;
    g.name = "Saturday juniors";
    g.managerName = "Lee";
    g.address1 = "Seoul";
    g.address2 = "Mapo";
    store.PutGroup(g);
    struct Seat {
      const char* name;
      int8_t status;
      int16_t result;
      std::vector<int16_t> boards;
    };
    const Seat seats[] = {{"Park Jiwoo", 2, middle, {strong, weak}}, {"<Kim>", 2, weak, {weak}}, {"Lee", 1, 0, {}}};
    for (const Seat& seat : seats) {
      varnok::server::StudentRecord s;
      s.owner = owner;
      s.groupKey = kGroupKey;
      s.birthDate = 100101;
      s.currentLevel = static_cast<int16_t>(weak + 1);
      s.tryLevel = middle;
      s.resultLevel = seat.result;
      s.testStatus = seat.status;
      s.name = seat.name;
      const uint32_t no = store.PutStudent(s);
      studentNos.push_back(no);
      for (size_t k = 0; k < seat.boards.size(); ++k) {
        varnok::server::BoardRecord b;
        b.owner = owner;
        b.groupKey = kGroupKey;
        b.studentNo = no;
        b.boardNo = static_cast<int8_t>(k);
        b.studentWorth = 300;
        b.computerWorth = 100;
        b.studentMoves = 20;
        b.status = 2;
        b.level = seat.boards[k];
        store.PutBoard(b);
      }
    }
    // Park's first board was played here: its file holds the worths and the date.
    SgfGame game;
    game.blackName = "Park Jiwoo";
    game.whiteName = strength::kTestEngineName;
    game.date = "2026-12-30";
    const int worths[] = {12, 8, 10, 6};
    for (int i = 0; i < 4; ++i) {
      game.moves.push_back({0, false, {i, 2}, worths[i], 1});
      game.moves.push_back({1, false, {i, 6}, std::nullopt, 0});
    }
    ASSERT_TRUE(strength::SaveTestGame(game, strength::TestGameFile(kGroupKey, studentNos[0], 0)));
  }

  // The member list of the closed group, reached through the history.
  GroupUserListLayer* OpenClosedGroup() {
    if (!Find<FrontGateLayer>()) main->MakeFrontGateLayer();
    Wait(0.2f);
    tk::Tap(Find<FrontGateLayer>()->GetHistoryButton());
    Settle();
    GroupListLayer* list = Find<GroupListLayer>();
    if (!list || list->GetRows().empty()) {
      ADD_FAILURE() << "the history shows no group";
      return nullptr;
    }
    tk::Tap(list->GetRows()[0]->GetViewButton());
    Settle();
    auto all = tk::FindAll<GroupUserListLayer>(Scene());
    return all.empty() ? nullptr : all.front();
  }

  int16_t strong = 0, middle = 0, weak = 0;
  std::vector<uint32_t> studentNos;
};

TEST_F(GroupResultsTest, PrintWritesThePageOfTheWholeGroupAndChromiumShowsEveryBoard) {
  GroupUserListLayer* members = OpenClosedGroup();
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->GetRows().size(), 3u);
  // Closed: nothing to save, nothing to start; the print button is there.
  EXPECT_FALSE(members->GetSaveButton()->isVisible());
  ASSERT_NE(members->GetPrintButton(), nullptr);
  EXPECT_EQ(tk::FindByName(members->GetRows()[2], "row.start"), nullptr);
  ExpectReadable("closed_group_members");

  // Without a browser the box says where the page is.
  tk::Tap(members->GetPrintButton());
  Settle();
  const fs::path page = fs::absolute(WritableDir() + "/" + strength::GroupResultsFile(kGroupKey));
  ASSERT_TRUE(fs::exists(page)) << page;
  ASSERT_EQ(Device().openedUrls.size(), 1u);
  EXPECT_EQ(Device().openedUrls[0], "file://" + page.lexically_normal().string());
  const std::string said = BoxText();
  EXPECT_NE(said.find(page.lexically_normal().string()), std::string::npos) << said;
  EXPECT_NE(said.find("Open it in a browser"), std::string::npos) << said;
  ExpectReadable("print_saved");
  AwaitBoxAndClose();

  // With one the page opens; the box still names the file.
  Device().hasBrowser = true;
  tk::Tap(members->GetPrintButton());
  Settle();
  EXPECT_EQ(Device().openedUrls.size(), 2u);
  EXPECT_NE(BoxText().find("open in your browser"), std::string::npos) << BoxText();
  AwaitBoxAndClose();

  const std::string chromium = headless::FindChromium();
  ASSERT_FALSE(chromium.empty()) << "headless Chromium is needed (scripts/install-deps installs it)";
  const fs::path profile = fs::path(WritableDir()) / "chromium-profile";
  int status = 0;
  const std::string dom = headless::Shell(chromium + " " + headless::ChromiumFlags(profile.string()) +
                                              " --dump-dom file://" + page.string() + " 2>/dev/null",
                                          &status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(dom.find("<table id=\"results\">"), std::string::npos) << dom.substr(0, 400);
  EXPECT_NE(dom.find("<h1>Saturday juniors</h1>"), std::string::npos);
  const std::regex row("<tr class=\"student\" data-student=\"\\d+\"><td class=\"name\">([^<]*)</td>");
  std::vector<std::string> names;
  for (std::sregex_iterator it(dom.begin(), dom.end(), row), end; it != end; ++it) names.push_back((*it)[1]);
  // The name is text of the page, never markup.
  EXPECT_EQ(names, (std::vector<std::string>{"Park Jiwoo", "&lt;Kim&gt;", "Lee"}));
  const std::regex cell("<td class=\"test (pass|fail)\" data-board=\"(\\d)\" data-level=\"\\d+\">([^<]*)<br>([^<]*)<br><small>([^<]*)</small>");
  std::vector<std::string> cells;
  for (std::sregex_iterator it(dom.begin(), dom.end(), cell), end; it != end; ++it)
    cells.push_back((*it)[1].str() + "|" + (*it)[2].str() + "|" + (*it)[3].str() + "|" + (*it)[4].str() + "|" +
                    (*it)[5].str());
  // Strength (300 - 100) / 20 = 10 per move; the spread of 12, 8, 10, 6 is known only where the
  // game file is.
  const std::vector<std::string> expected = {
      "pass|1|" + strength::LevelText(strong) + " passed|Strength 10 ± 1 per move|2026-12-30",
      "fail|2|" + strength::LevelText(weak) + " failed|Strength 10 per move|",
      "fail|1|" + strength::LevelText(weak) + " failed|Strength 10 per move|",
  };
  EXPECT_EQ(cells, expected);
  EXPECT_NE(dom.find(Text("group.print.not.finished")), std::string::npos);
  // Each finished test's level with the band such a test typically carries.
  const std::regex result("<td class=\"result\">([^<]*)(<br><small class=\"band\">([^<]*)</small>)?</td>");
  std::vector<std::string> results;
  for (std::sregex_iterator it(dom.begin(), dom.end(), result), end; it != end; ++it)
    results.push_back((*it)[1].str() + "|" + (*it)[3].str());
  EXPECT_EQ(results, (std::vector<std::string>{
                         strength::LevelText(middle) + "|" + strength::RecordedLevelBandText(middle),
                         strength::LevelText(weak) + "|" + strength::RecordedLevelBandText(weak),
                         Text("group.print.not.finished") + "|"}));
  EXPECT_FALSE(strength::RecordedLevelBandText(middle).empty());

  const fs::path shot = fs::path(tk::ScreenshotDir()) / "controls" / "group_results_page.png";
  fs::create_directories(shot.parent_path());
  fs::remove(shot);
  headless::Shell(chromium + " " + headless::ChromiumFlags(profile.string()) + " --window-size=1100,420 --screenshot=" +
                      fs::absolute(shot).string() + " file://" + page.string() + " >/dev/null 2>&1",
                  &status);
  EXPECT_TRUE(fs::exists(shot) && fs::file_size(shot) > 1000) << shot;
}

// From the history each finished student's boards come back, with their reviews: the one
// played here from its file, the one played elsewhere from the stored moves.
TEST_F(GroupResultsTest, TheHistoryReachesEveryBoardsReview) {
  GroupUserListLayer* members = OpenClosedGroup();
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->GetRows().size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    sc::Node* results = tk::FindByName(members->GetRows()[i], "row.results");
    ASSERT_NE(results, nullptr);
    tk::Tap(results);
    Settle();
    BTestEndLayer* end = Find<BTestEndLayer>();
    ASSERT_NE(end, nullptr);
    const int boards = i == 0 ? 2 : 1;
    for (int k = 0; k < boards; ++k) {
      EXPECT_NE(end->GetStamp(k), nullptr);
      ASSERT_NE(end->GetReviewButton(k), nullptr) << k;
    }
    ExpectReadable("history_results_" + std::to_string(i));
    tk::Tap(end->GetReviewButton(0));
    Wait(0.5f);
    ASSERT_NE(end->GetReview(), nullptr);
    ExpectReadable("history_review_" + std::to_string(i));
    tk::PressKey(sc::KeyCode::Back);
    Wait(0.5f);
    if (Find<BTestReviewLayer>()) tk::PressKey(sc::KeyCode::Back), Wait(0.5f);
    end = Find<BTestEndLayer>();
    if (end) tk::Tap(end->GetCheckButton());
    Wait(0.5f);
    EXPECT_EQ(Find<BTestEndLayer>(), nullptr);
  }
  // The student who never finished has no result button.
  EXPECT_EQ(tk::FindByName(members->GetRows()[2], "row.results"), nullptr);
}

}  // namespace
