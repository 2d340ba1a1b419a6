// A manager's and a student's first session through the real desktop window on the test
// command's own X server: every tap is a mouse click sent through the X server (xdotool) and
// every text is typed through it; no return key anywhere, boxes are left by clicking the next
// one. Sign-up, the main menu, a new group, two students entered box to box, save, the test
// request, the test itself (stones by clicks, then passes until the board is counted) and its
// end screen. Reference server on loopback with a fresh database, GNU Go behind the engine
// bridge. A picture of every step goes to build/screenshots/first_session/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "RobotStudent.h"
#include "account/AccountCreateLayer.h"
#include "app/JDMainLayer.h"
#include "app/LoginScene.h"
#include "board/BKPanView.h"
#include "groups/FrontGateLayer.h"
#include "groups/GroupAddLayer.h"
#include "groups/GroupAskPopupLayer.h"
#include "groups/GroupListLayer.h"
#include "groups/GroupTestEndLayer.h"
#include "groups/GroupUserListLayer.h"
#include "platform/core/Assets.h"
#include "platform/gtp/GtpEngine.h"
#include "platform/scene/Director.h"
#include "platform/scene/LayoutAudit.h"
#include "platform/window/DesktopWindow.h"
#include "settings/AppMsg.h"
#include "strength/BTestEndLayer.h"
#include "strength/GroupResults.h"
#include "strength/RivovAdureFieldLayer.h"
#include "strength/StrengthScreens.h"
#include "strength/TempReadyLayer.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/Installed.h"
#include "tests/support/ShellTestKit.h"

namespace sc = varnok::scene;
namespace tk = varnok::scene::testkit;
namespace fs = std::filesystem;

namespace {

// Runs the app, its server and a real X11 window in one process and plays a person's part from
// outside. Helpers turn scene nodes into window pixels, hand clicks and keys to xdotool, then run
// frames until the scene shows the result. The beforeFrame hook ties the two sides together,
// because it takes the X events in while the test waits. The single test is one long story: each
// stage needs the account, group or board the stage before it left behind.
class FirstSession : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    // The needed programs are checked before any directory, engine or window is made.
    VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
    VARNOK_REQUIRE(varnok::testsupport::MissingProgram("/usr/bin/xdotool", "xdotool"));
    language = "ko";
    // Set before Launch(). With one board per test, the end screens later have their review button
    // at index 0.
    adjustServer = [](varnok::server::ServerConfig& c) { c.boardsPerTest = 1; };
    package = fs::temp_directory_path() / ("varnok-first-session-" + std::to_string(getpid()));
    // The directory name carries the process id, so two runs at the same time do not share it.
    fs::create_directories(package / "lib");
    // create_symlink throws when the link exists, which happens if a directory was left over under
    // the same process id.
    if (!fs::exists(package / "lib" / "libubterritory.so"))
      fs::create_symlink(UBTERRITORY_PATH, package / "lib" / "libubterritory.so");
    varnok::platform::GtpEngineSettings engine = varnok::platform::GtpEngineSettings::Defaults();
    // GNU Go is run as a child that speaks GTP; a low level keeps its answers quick.
    engine.command = {"/usr/games/gnugo", "--mode", "gtp", "--level", "1"};
    engine.moveSeconds = 0;
    varnok::platform::InstallAIEngine(std::make_shared<varnok::platform::GtpEngine>(engine));
    Launch();
    // The directory whose lib/ holds the link made above.
    Device().packageDataPath = package.string();
    InstallStrengthTestScreen();
    varnok::window::WindowOptions options;
    options.width = 540;
    options.height = 960;
    std::string why;
    window = varnok::window::DesktopWindow::Open(options, &why);
    ASSERT_TRUE(window) << why;
    xid = std::to_string(window->x11Window());
    // xdotool addresses the window by this id, so without one no click or key could be aimed.
    ASSERT_NE(xid, "0") << "not an X11 window";
    // Takes in the clicks and keys xdotool has sent. Only every eighth frame is drawn to the
    // window (8, 16, 24 and so on), which keeps the long game from spending its time on pictures.
    beforeFrame = [this] {
      window->pumpEvents();
      if (++frames % 8 == 0) window->present();
    };
    Wait(0.3f);
    // Typed text goes to the window that has the X server's focus, so the focus is set after the
    // window has had some frames to appear.
    Run("xdotool windowfocus " + xid);
  }
  // Also runs when SetUp stopped early, with the window still null. The hook is cleared first
  // because it uses the window on each call.
  void TearDown() override {
    beforeFrame = nullptr;
    window.reset();
    varnok::platform::InstallAIEngine(nullptr);
    fs::remove_all(package);
  }

  // A failed ASSERT leaves only this helper, not the test that called it; the same holds for the
  // helpers below.
  void Run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
  // A mouse click through the X server at the node's centre, then the frames that deliver it.
  void Click(const sc::Node* node) {
    ASSERT_NE(node, nullptr);
    ClickAt(tk::WorldCentre(node));
  }
  void ClickAt(const sc::Vec2& design) {
    const sc::Vec2 at = window->designToWindow(design);
    // --sync holds the click back until the pointer has arrived. Fractions of a pixel are cut off,
    // which does not matter near the centre of a button.
    Run("xdotool mousemove --sync --window " + xid + " " + std::to_string(static_cast<int>(at.x)) + " " +
        std::to_string(static_cast<int>(at.y)) + " click 1");
    Wait(0.15f);
  }
  // Clicks into the box and types the text through the X server's keyboard.
  void ClickAndType(sc::EditBox* box, const std::string& text) {
    Click(box);
    ASSERT_TRUE(box->isEditing()) << "the click did not begin editing";
    // The text stands in single quotes for the shell, so it must not contain one itself. The "--"
    // keeps a text that begins with a dash from being read as an option.
    Run("xdotool type --delay 10 -- '" + text + "'");
    // The keys arrive over several frames, so the box is polled until it holds exactly the text.
    // It therefore has to be empty before typing.
    ASSERT_TRUE(Pump([&] { return box->getText() == text; }, 5)) << "typed '" << text << "', box shows '"
                                                                  << box->getText() << "'";
  }
  // A picture of the window's frame, checked the way a person reads it.
  void Shot(const std::string& name) {
    // Gives running transitions time to settle, so the picture and the layout check see the screen
    // at rest.
    Wait(0.4f);
    ASSERT_TRUE(tk::SaveFrame("first_session/" + name + ".png"));
    const auto faults = tk::AuditTextLayout(*sc::Director::getInstance()->getRunningScene());
    // A layout fault is reported but does not stop the session; a picture that cannot be saved
    // ends this helper.
    EXPECT_TRUE(faults.empty()) << name << tk::DescribeFaults(faults);
  }
  std::string Text(const std::string& key) { return GetMessageString(key); }
  // Waits for a message box, checks its text and closes it by a click.
  void AnswerBox(const std::string& expected, const char* what) {
    // The box comes some frames after the click that caused it, so it is awaited rather than
    // looked up.
    MessageBoxLayer* box = AwaitBox();
    ASSERT_NE(box, nullptr) << what;
    EXPECT_EQ(box->GetText(), expected) << what;
    Click(box->GetOkButton());
    Wait(0.3f);
  }

  std::unique_ptr<varnok::window::DesktopWindow> window;
  std::string xid;
  fs::path package;
  unsigned frames = 0;
};

TEST_F(FirstSession, SignUpGroupStudentsRequestAndATestBoardByClicks) {
  // ---- sign-up ----
  LoginScene* login = AwaitLogin();
  ASSERT_NE(login, nullptr);
  Shot("01_login");
  Click(login->GetJoinButton());
  auto* signup = Find<AccountCreateLayer>();
  ASSERT_NE(signup, nullptr);
  Wait(0.3f);
  ClickAndType(signup->GetBoxes()[0], "Lee Sora");
  ClickAndType(signup->GetBoxes()[1], "19800101");
  ClickAndType(signup->GetBoxes()[2], "01012345678");
  Shot("02_signup_step1");
  Click(signup->GetConfirmButton());
  // The same layer shows both steps. GetBoxes() has to be asked again afterwards, since index 0
  // now takes the login name and no longer the person's name.
  ASSERT_TRUE(Pump([&] { return signup->GetStep() == 2; })) << "step 2 did not come";
  Wait(0.3f);
  ClickAndType(signup->GetBoxes()[0], "sora01");
  // This password is asked for once more when the tests are closed.
  ClickAndType(signup->GetBoxes()[1], "secret-pass");
  ClickAndType(signup->GetBoxes()[2], "secret-pass");
  ClickAndType(signup->GetBoxes()[3], "sora@example.org");
  Shot("03_signup_step2");
  Click(signup->GetConfirmButton());
  ASSERT_NE(AwaitMain(20), nullptr) << "the sign-up did not log in";
  ASSERT_TRUE(Pump([&] { return Find<FrontGateLayer>() != nullptr; }));
  Shot("04_front_gate");

  // ---- a new group ----
  Click(Find<FrontGateLayer>()->GetGroupListButton());
  // The layer being there is not enough: the next click also waits until the node tagged 6000 has
  // left the scene.
  ASSERT_TRUE(Pump([&] { return Find<GroupListLayer>() != nullptr && tk::FindByTag(Scene(), 6000) == nullptr; }));
  Wait(0.3f);
  Click(Find<GroupListLayer>()->GetAddButton());
  GroupAddLayer* form = Find<GroupAddLayer>();
  ASSERT_NE(form, nullptr);
  Wait(0.3f);
  ClickAndType(form->GetField(GroupAddLayer::FieldName), "Saturday Class");
  ClickAndType(form->GetField(GroupAddLayer::FieldAddress1), "Seoul Mapo-gu");
  ClickAndType(form->GetField(GroupAddLayer::FieldAddress2), "Worldcup-ro 12");
  ClickAndType(form->GetField(GroupAddLayer::FieldTestCount), "2");
  ClickAndType(form->GetField(GroupAddLayer::FieldManagerName), "Lee");
  Shot("05_group_form");
  Click(form->GetRegisterButton());
  GroupListLayer* list = Find<GroupListLayer>();
  // Registering is finished when the form has gone and the list below it has its new row; either
  // alone could come first.
  ASSERT_TRUE(Pump([&] { return Find<GroupAddLayer>() == nullptr && !list->GetRows().empty(); }));
  EXPECT_NE(tk::FindLabelByText(list, "Saturday Class"), nullptr);
  Shot("06_group_list");

  // ---- two students, box to box ----
  Click(list->GetRows()[0]->GetViewButton());
  // The layer exists before its rows do, so IsLoaded() is awaited as well.
  ASSERT_TRUE(Pump([&] { return Find<GroupUserListLayer>() && Find<GroupUserListLayer>()->IsLoaded(); }));
  GroupUserListLayer* members = Find<GroupUserListLayer>();
  // Nobody has been entered yet, but there are already two rows, matching the test count typed
  // into the form.
  ASSERT_EQ(members->GetRows().size(), 2u);
  Wait(0.3f);
  // For each student the name, the birth date, the current grade and the grade to try for, in the
  // order of the row's boxes.
  const char* students[2][4] = {{"Park Jiwoo", "150101", "18", "10"}, {"Kim Ara", "150202", "15", "9"}};
  for (size_t i = 0; i < 2; ++i) {
    GroupUserBarSprite* row = members->GetRows()[i];
    ClickAndType(row->GetNameBox(), students[i][0]);
    ClickAndType(row->GetBirthBox(), students[i][1]);
    ClickAndType(row->GetCurrentBox(), students[i][2]);
    ClickAndType(row->GetTryBox(), students[i][3]);
  }
  Shot("07_students_typed");
  // Request before saving: refused, and the list says why.
  Click(members->GetApplyButton());
  AnswerBox(Text("test.ask.unsaved"), "request before saving");
  Click(members->GetSaveButton());
  AnswerBox(Text("msg.process.ok"), "save");
  // Reads the server's store directly, so the check covers what was saved and not just what the
  // screen shows.
  const auto stored = Server().Store().ListStudents(AppUserInfo::getInstance()->UserNo, members->GetGroup()->GroupKey);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].name, "Park Jiwoo");
  EXPECT_EQ(stored[1].name, "Kim Ara");
  EXPECT_EQ(stored[1].tryLevel, 16);  // 9 kyu

  // ---- the test request ----
  Click(members->GetApplyButton());
  ASSERT_TRUE(Pump([&] { return Find<GroupAskPopupLayer>() != nullptr; }));
  // The popup must count both saved students.
  EXPECT_NE(tk::FindLabelByText(Find<GroupAskPopupLayer>(), FormatMessageString("test.ask.msg.count", {2})), nullptr);
  Shot("08_test_request");
  Click(Find<GroupAskPopupLayer>()->GetApplyButton());
  AnswerBox(Text("msg.process.ok"), "request");
  // The status is 2 once the request went through and becomes 3 when the tests are closed further
  // down.
  ASSERT_EQ(members->GetGroup()->Status, 2);
  Shot("09_tests_granted");

  // ---- the first student's test: stones by clicks, then passes until the board is counted ----
  Click(members->GetRows()[0]->GetTestButton());
  ASSERT_TRUE(Pump([&] { return Find<RivovAdureFieldLayer>() != nullptr; }, 20));
  RivovAdureFieldLayer* test = Find<RivovAdureFieldLayer>();
  // Opening the test, its ready panel and the start of the board are three separate waits;
  // clicking Yes before the panel exists would have no target.
  ASSERT_TRUE(Pump([&] { return test->GetReadyLayer() != nullptr; }, 20));
  Wait(0.4f);
  Shot("10_ready");
  Click(test->GetReadyLayer()->GetYesButton());
  ASSERT_TRUE(Pump([&] { return test->BoardInPlay(); }, 30)) << "the board did not start";
  std::unique_ptr<robot::Mover> mover = robot::MakeRandomMover(11);
  int stones = 0, passes = 0;
  bool shotInPlay = false;
  bool countRead = false;
  // Pump calls this again and again until the end layer exists. Each call does at most one thing,
  // a click on the count, a stone or a pass, and returns false to let the app answer. Click and
  // Shot run frames of their own inside it, so the state is read afresh on each call.
  const bool ended = Pump([&] {
    if (test->GetEndLayer() != nullptr) return true;
    // The ended board's count waits, with its stamp, until it is read and clicked on.
    if (varnok::scene::Node* count = test->GetCountPanel(); count && count->isVisible()) {
      // The picture is taken once and before the click that dismisses the panel.
      if (!countRead) Shot("11b_board_count");
      countRead = true;
      Click(varnok::scene::testkit::FindByName(count, "count.next"));
      return false;
    }
    BKPanView* view = test->GetPanView();
    // Waits while the board is not in play, is locked, or the other colour is to move; a click
    // then would not be the student's move.
    if (!test->BoardInPlay() || !view || view->GetLockFlag() || view->GetCurrentColor() != 0) return false;
    BKPanData* record = view->GetPanData();
    // The length of the record before the click tells afterwards whether the stone was really
    // placed.
    const size_t before = record->Moves().size();
    // After four stones no more moves are chosen, so p stays null and each further turn is a pass.
    std::optional<robot::Point> move = stones < 4 ? mover->Choose(*record) : std::nullopt;
    const BKPoint* p = move ? view->GetBKPointByColRow(move->col, move->row) : nullptr;
    if (p) {
      ClickAt(view->convertToWorldSpace(p->centre));
      // A click that adds no move to the record falls through to the pass button, so a refused
      // point cannot hold the game up forever.
      if (record->Moves().size() > before) {
        ++stones;
        if (!shotInPlay) {
          shotInPlay = true;
          Shot("11_board_in_play");
        }
        return false;
      }
    }
    Click(test->GetPassButton());
    ++passes;
    return false;
  }, 480);
  // The counters go into the message to show how far a game that ran out of time had come.
  ASSERT_TRUE(ended) << "the test did not end (" << stones << " stones, " << passes << " passes)";
  EXPECT_GT(stones, 0);
  EXPECT_GE(passes, 2);
  EXPECT_TRUE(countRead);
  Shot("12_end_screen");

  // ---- the board's review, closed with the Escape key (the Back key) ----
  BTestEndLayer* end = test->GetEndLayer();
  ASSERT_NE(end->GetReviewButton(0), nullptr);
  Click(end->GetReviewButton(0));
  ASSERT_TRUE(Pump([&] { return end->GetReview() != nullptr; })) << "the review did not open";
  Shot("13_review");
  // The key goes through the X server to the window, the same way a pressed key would.
  Run("xdotool key --window " + xid + " Escape");
  ASSERT_TRUE(Pump([&] { return end->GetReview() == nullptr; })) << "Escape did not close the review";
  Click(end->GetCheckButton());
  ASSERT_TRUE(Pump([&] { return Find<RivovAdureFieldLayer>() == nullptr && Find<GroupUserListLayer>() != nullptr; }, 20));
  // The list is looked up again, since the pointer from before the test may no longer be the layer
  // on screen.
  members = Find<GroupUserListLayer>();
  Wait(0.5f);

  // ---- closing the tests with the password ----
  ASSERT_NE(members->GetIssueButton(), nullptr);
  Click(members->GetIssueButton());
  ASSERT_TRUE(Pump([&] { return Find<GroupTestEndLayer>() != nullptr; }));
  Wait(0.3f);
  // The password chosen at sign-up.
  ClickAndType(Find<GroupTestEndLayer>()->GetPasswordBox(), "secret-pass");
  Shot("14_close_tests");
  Click(Find<GroupTestEndLayer>()->GetOkButton());
  MessageBoxLayer* closed = AwaitBox();
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->GetText(), Text("msg.print.ask.q.end"));
  Shot("15_tests_closed");
  Click(closed->GetOkButton());
  Wait(0.3f);
  EXPECT_EQ(members->GetGroup()->Status, 3);

  // ---- printing the results: one page of the group, read back by headless Chromium ----
  ASSERT_NE(members->GetPrintButton(), nullptr) << "a closed group shows no print button";
  Click(members->GetPrintButton());
  MessageBoxLayer* printed = AwaitBox();
  ASSERT_NE(printed, nullptr) << "printing said nothing";
  // Made absolute and normalised because the message box must contain this very path as text; a
  // leftover "./" would make the comparison fail.
  const fs::path page = fs::absolute(fs::path(varnok::platform::Assets::Shared().WritablePath()) /
                                     strength::GroupResultsFile(members->GetGroup()->GroupKey))
                            .lexically_normal();
  ASSERT_TRUE(fs::exists(page)) << page;
  EXPECT_NE(printed->GetText().find(page.string()), std::string::npos) << printed->GetText();
  Shot("15b_printed");
  Click(printed->GetOkButton());
  Wait(0.3f);
  {
    const std::string chromium = headless::FindChromium();
    ASSERT_FALSE(chromium.empty()) << "headless Chromium is needed (scripts/install-deps installs it)";
    // The browser gets a profile of its own beside the page, removed once both runs are done.
    const fs::path profile = page.parent_path() / "chromium-profile";
    int status = 0;
    // --dump-dom loads the page and prints the resulting document, so the names are checked as the
    // browser understood them.
    const std::string dom = headless::Shell(chromium + " " + headless::ChromiumFlags(profile.string()) +
                                                " --dump-dom file://" + page.string() + " 2>/dev/null",
                                            &status);
    ASSERT_EQ(status, 0);
    // With the angle brackets around it, the name has to be the complete text between two tags,
    // not part of a longer one.
    EXPECT_NE(dom.find(">Park Jiwoo<"), std::string::npos) << dom.substr(0, 400);
    EXPECT_NE(dom.find(">Kim Ara<"), std::string::npos) << dom.substr(0, 400);
    // The second run renders the same page into a picture for people to look at.
    headless::Shell(chromium + " " + headless::ChromiumFlags(profile.string()) + " --window-size=1100,420 --screenshot=" +
                        fs::absolute(fs::path(tk::ScreenshotDir()) / "first_session" / "15c_results_page.png").string() +
                        " file://" + page.string() + " >/dev/null 2>&1",
                    &status);
    fs::remove_all(profile);
  }

  // ---- the closed group's board review, reached from the student's results ----
  sc::Node* results = tk::FindByName(members->GetRows()[0], "row.results");
  ASSERT_NE(results, nullptr) << "the finished student has no results button";
  Click(results);
  ASSERT_TRUE(Pump([&] { return Find<BTestEndLayer>() != nullptr; })) << "the results did not open";
  // The same kind of end layer as after the test, but opened from the student list, so the review
  // now works from stored results.
  BTestEndLayer* past = Find<BTestEndLayer>();
  Wait(0.3f);
  ASSERT_NE(past->GetReviewButton(0), nullptr);
  Click(past->GetReviewButton(0));
  ASSERT_TRUE(Pump([&] { return past->GetReview() != nullptr; })) << "the closed group's review did not open";
  Shot("15d_history_review");
  Run("xdotool key --window " + xid + " Escape");
  ASSERT_TRUE(Pump([&] { return past->GetReview() == nullptr; }));
  Click(past->GetCheckButton());
  ASSERT_TRUE(Pump([&] { return Find<BTestEndLayer>() == nullptr; }));
  Wait(0.3f);

  // ---- back to the main menu, and out through the power button with its question ----
  Click(members->GetBackButton());
  // Each Back click uncovers the layer below, so that layer is awaited before its button is
  // clicked.
  ASSERT_TRUE(Pump([&] { return Find<GroupListLayer>() != nullptr; }));
  Wait(0.3f);
  Click(Find<GroupListLayer>()->GetBackButton());
  ASSERT_TRUE(Pump([&] { return Find<FrontGateLayer>() != nullptr; }));
  Wait(0.3f);
  Click(Find<FrontGateLayer>()->GetLogoutButton());
  MessageBoxLayer* quit = AwaitBox();
  ASSERT_NE(quit, nullptr) << "the power button did not ask";
  EXPECT_EQ(quit->GetText(), Text("msg.end.check"));
  // The power button may only ask; the app must go on running until the question is answered with
  // OK.
  EXPECT_FALSE(sc::Director::getInstance()->isEnded());
  Shot("16_quit_question");
  Click(quit->GetOkButton());
  EXPECT_TRUE(Pump([] { return sc::Director::getInstance()->isEnded(); }, 20)) << "the app did not end";
}

}  // namespace
