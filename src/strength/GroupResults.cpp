/*
 * Rebuilds the results of finished students from the boards the server stored and shows them as an
 * HTML page of the group or as one student's end screen. Both ways go through StartFetch, which
 * hangs a GroupResultsFetch in the scene. The fetch asks for one student at a time, turns each
 * reply into a StudentResult, leaves the scene and then hands the whole list to its callback.
 * Grades rest on the stored sums, while the local game file supplies the spread and the date.
 */
#include "strength/GroupResults.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/JDMainLayer.h"
#include "device/DeviceServices.h"
#include "groups/GroupUserListLayer.h"
#include "net/ComServerManager.h"
#include "platform/core/Assets.h"
#include "platform/core/HtmlPage.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "strength/BTestEndLayer.h"
#include "strength/GameScoring.h"
#include "strength/LevelText.h"
#include "strength/TestGameFiles.h"
#include "strength/TestGrading.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"
#include "ui/ModalLayer.h"
#include "ui/NodeHelpers.h"

using namespace varnok::scene;
using varnok::platform::HtmlText;

namespace strength {

namespace {

constexpr int kResends = 5;

// The student's stage-weighted worths as the game file keeps them (black is the student).
std::vector<int> StudentWorthsOf(const SgfGame& game) {
  // Moves without a worth are skipped, so a game rebuilt from stored moves gives an empty list.
  // Black is colour 0 here, whereas MeasureMove counts the student as colour 1.
  std::vector<int> worths;
  for (const SgfMove& m : game.moves)
    if (m.color == 0 && m.worth) worths.push_back(*m.worth * m.stageWeight);
  return worths;
}

std::string StrengthText(const StrengthEstimate& e) {
  if (!e.errorKnown) return FormatMessageString("test.strength", {e.strength});
  // Adding 0.5 before the cut to int rounds the error to the nearest whole number: 37.6 becomes 38
  // and 37.4 becomes 37.
  return FormatMessageString("test.strength.error", {e.strength, static_cast<int>(e.standardError + 0.5)});
}

int LevelOfStrength(int s) {
  // Poses the strength as a board with worth sum s against 0 over one student move, so that the
  // division gives s back: (s - 0) / 1 = s.
  return static_cast<int>(BoardLevel(AppIni::getInstance()->StepTable, s, 0, 1));
}

}  // namespace

// Boards and results are filled in the same pass, one of each per ended record, so an index means
// the same board in both. WholeTestOf and the end screen rely on that pairing.
StudentResult MakeStudentResult(TestUserInfo& student, int64_t groupKey, const std::vector<BTestBoardRecord>& records) {
  StudentResult out;
  // The true makes the pointer take a reference of its own instead of adopting the caller's, so
  // the student must be a reference-counted object and not one on the stack.
  out.student = TestUserInfoPtr(&student, true);
  std::vector<BTestBoardRecord> ended;
  for (const auto& r : records)
    if (r.status == TestPanInfo2::kEnded) ended.push_back(r);
  // The order of the records in the reply is not relied on; the columns of the page and the list
  // of the end screen follow this sort.
  std::sort(ended.begin(), ended.end(), [](const auto& a, const auto& b) { return a.boardNo < b.boardNo; });
  const std::string writable = varnok::platform::Assets::Shared().WritablePath();
  for (const auto& r : ended) {
    TestPanInfo2Ptr board(TestPanInfo2::create());
    board->owner = student.Owner;
    board->groupKey = groupKey;
    board->studentNo = student.StudentNo;
    board->boardNo = static_cast<int8_t>(r.boardNo);
    TakeBoardRecord(*board, r);
    out.boards.push_back(board);

    BoardResult res;
    res.boardNo = r.boardNo;
    res.level = r.level;
    // A smaller AStep is a stronger level: the board passes when it is at the target or above.
    res.passed = student.TryLevel >= r.level;
    const std::string file = TestGameFile(groupKey, student.StudentNo, r.boardNo);
    std::error_code ec;
    if (!std::filesystem::exists(writable + file, ec)) {
      // Played on another device: the stored moves make the game, without worths or date.
      if (SaveTestGame(GameFromTestBoard(*board, {}, student.Name, 0, "", ""), file)) res.gameFile = file;
    } else {
      res.gameFile = file;
    }
    std::vector<int> worths;
    if (!res.gameFile.empty()) {
      // A game written just above is read back here too and yields no worths and no date. If the
      // file cannot be loaded, the board keeps its grade and merely lacks the spread and the date.
      if (auto game = LoadTestGame(res.gameFile)) {
        worths = StudentWorthsOf(*game);
        res.date = game->date;
      }
    }
    res.studentWorths = worths;
    res.estimate = EstimateStrength(worths, r.computerWorthSum);
    // The grade's own strength, from the stored sums; the file's worths only give the spread.
    res.estimate.strength = BoardStrength(r.studentWorthSum, r.computerWorthSum, r.studentMoves);
    res.verdict = JudgeAgainstTarget(student.TryLevel, LevelsWithin(res.estimate, LevelOfStrength));
    out.results.push_back(res);
  }
  return out;
}

BTestEndTestExtra WholeTestOf(const StudentResult& r) {
  BTestEndTestExtra w;
  std::vector<std::vector<int>> worths;
  std::vector<int> computerSums;
  std::vector<grading::BoardSums> sums;
  int studentTotal = 0, computerTotal = 0, movesTotal = 0;
  for (size_t i = 0; i < r.boards.size() && i < r.results.size(); ++i) {
    const TestPanInfo2& b = *r.boards[i];
    worths.push_back(r.results[i].studentWorths);
    computerSums.push_back(b.computerWorthSum);
    sums.push_back({b.studentWorthSum, b.computerWorthSum, b.studentMoves});
    studentTotal += b.studentWorthSum;
    computerTotal += b.computerWorthSum;
    movesTotal += b.studentMoves;
  }
  // As the test screen and the server grade it: the level of the boards' pooled sums.
  w.level = TestLevel(AppIni::getInstance()->StepTable, sums);
  w.estimate = EstimateTestStrength(worths, computerSums);
  // The pooled sums weigh each board by its moves, which an average of board strengths would not.
  // With computer sums of 0, -100 over 10 moves and -100 over 40 give -200 / 50 = -4, though the
  // first board alone stands at -10.
  w.estimate.strength = BoardStrength(studentTotal, computerTotal, movesTotal);
  w.range = LevelsWithin(w.estimate, LevelOfStrength);
  w.verdict = JudgeAgainstTarget(r.student ? r.student->TryLevel : 0, w.range);
  return w;
}

// The name depends on the group key alone, so printing a group again replaces its earlier page.
std::string GroupResultsFile(int64_t groupKey) { return "results/group_" + std::to_string(groupKey) + ".html"; }

std::string RenderGroupResultsHtml(const TestGroupInfo& group, const std::vector<StudentResult>& students) {
  size_t columns = 0;
  // The student with the most boards sets the number of columns; shorter rows are filled up with
  // empty cells below, which keeps the table rectangular.
  for (const auto& s : students) columns = std::max(columns, s.results.size());
  const std::string title = GetMessageString("group.print.title");
  std::string out = varnok::platform::HtmlPageStart(title + ": " + group.Name, AppIni::getInstance()->Language);
  out += "<h1>" + HtmlText(group.Name) + "</h1>\n<p class=\"meta\">" + HtmlText(title) + " &middot; " +
         HtmlText(FormatMessageString("group.print.meta", {group.ManagerName, static_cast<int>(students.size())})) +
         "</p>\n";
  out += "<table id=\"results\"><thead><tr><th>" + HtmlText(GetMessageString("group.print.student")) + "</th><th>" +
         HtmlText(GetMessageString("user.cur.level")) + "</th><th>" + HtmlText(GetMessageString("user.try.level")) +
         "</th><th>" + HtmlText(GetMessageString("user.result.level")) + "</th>";
  for (size_t i = 0; i < columns; ++i)
    out += "<th>" + HtmlText(FormatMessageString("group.print.board", {static_cast<int>(i + 1)})) + "</th>";
  out += "</tr></thead><tbody>\n";
  for (const auto& s : students) {
    const TestUserInfo& st = *s.student;
    out += "<tr class=\"student\" data-student=\"" + std::to_string(st.StudentNo) + "\"><td class=\"name\">" +
           HtmlText(st.Name) + "</td><td>" + HtmlText(LevelText(st.CurrentLevel)) + "</td><td>" +
           HtmlText(LevelText(st.TryLevel)) + "</td><td class=\"result\">" +
           HtmlText(st.TestStatus == 2 ? LevelText(st.ResultLevel) : GetMessageString("group.print.not.finished"));
    // The band a test of this length typically carries around its recorded level.
    if (st.TestStatus == 2) {
      const std::string band = RecordedLevelBandText(st.ResultLevel);
      if (!band.empty()) out += "<br><small class=\"band\">" + HtmlText(band) + "</small>";
    }
    out += "</td>";
    for (size_t i = 0; i < columns; ++i) {
      if (i >= s.results.size()) {
        out += "<td></td>";
        continue;
      }
      const BoardResult& b = s.results[i];
      // Board numbers count from 0 in the records and from 1 on the page, so board 0 carries
      // data-board 1.
      out += std::string("<td class=\"test ") + (b.passed ? "pass" : "fail") + "\" data-board=\"" +
             std::to_string(b.boardNo + 1) + "\" data-level=\"" + std::to_string(b.level) + "\">" +
             HtmlText(LevelText(b.level)) + " " +
             HtmlText(GetMessageString(b.passed ? "group.print.passed" : "group.print.failed")) + "<br>" +
             HtmlText(StrengthText(b.estimate)) + "<br><small>" + HtmlText(b.date) + "</small></td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody></table>\n" + varnok::platform::HtmlPageEnd();
  return out;
}

}  // namespace strength

// ---- fetching ----

Poco::AutoPtr<GroupResultsFetch> GroupResultsFetch::create(AppUserInfo* user, TestGroupInfo* group,
                                                           std::vector<TestUserInfoPtr> students, Done done,
                                                           Failed failed) {
  // The new node's first reference is adopted here, while user and group get an extra one each,
  // because the replies arrive after the caller has returned.
  Poco::AutoPtr<GroupResultsFetch> f(new GroupResultsFetch());
  f->m_User = AppUserInfoPtr(user, true);
  f->m_Group = TestGroupInfoPtr(group, true);
  f->m_Students = std::move(students);
  f->m_Done = std::move(done);
  f->m_Failed = std::move(failed);
  return f;
}

GroupResultsFetch::~GroupResultsFetch() {
  // Covers a fetch destroyed before it finished: the server manager would otherwise keep a
  // delegate that no longer exists. Neither callback is run in that case.
  if (m_Registered) ComServerManager::getInstance()->resetComServerDelegate(this);
}

void GroupResultsFetch::onEnter() {
  Node::onEnter();
  // A node can enter the scene more than once; without this guard a second entry would send
  // another request while the first is still open.
  if (m_Started) return;
  m_Started = true;
  ComServerManager::getInstance()->setComServerDelegate(this);
  m_Registered = true;
  SendNext();
}

void GroupResultsFetch::SendNext() {
  // The number of results doubles as the position in the student list, so each reply must add
  // exactly one result before the next call. With an empty list the fetch finishes at once and
  // delivers no results.
  const size_t next = m_Results.size();
  if (next >= m_Students.size()) {
    Finish();
    return;
  }
  const TestUserInfo& s = *m_Students[next];
  JDMsgPtr m = MakeBTestInfoAllReq(m_User->UserNo, m_Group->GroupKey, s.StudentNo, s.TryLevel);
  // Noted before sending, so that the reply can be matched however soon it comes.
  m_InFlight = m->MsgNo;
  SendMsgToServer(m.get(), strength::kResends);
}

void GroupResultsFetch::Finish() {
  if (m_Registered) {
    ComServerManager::getInstance()->resetComServerDelegate(this);
    m_Registered = false;
  }
  // Leaving the parent may drop the last reference to this node, so one is held until the callback
  // has returned. The callback is moved to a local first, which also means it cannot run twice.
  Poco::AutoPtr<GroupResultsFetch> keep(this, true);
  Done done = std::move(m_Done);
  removeFromParent();
  if (done) done(std::move(m_Results));
}

bool GroupResultsFetch::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t messageNo) {
  if (command != BTestAllReply::kCommand || messageNo != m_InFlight || !message) return false;
  // Clearing the number makes a second reply to the same message fail the test above, so no
  // student gets two results.
  m_InFlight = 0;
  const auto reply = ReadBTestAllReply(*message);
  TestUserInfo& s = *m_Students[m_Results.size()];
  // A damaged reply reads as no boards: the student's row stays, without board cells.
  m_Results.push_back(strength::MakeStudentResult(s, m_Group->GroupKey,
                                                  reply ? reply->records : std::vector<BTestBoardRecord>()));
  SendNext();
  return true;
}

bool GroupResultsFetch::onComError(JDMsgClass*, int command, int code, int64_t messageNo) {
  // An error is reported under the command of the request, a success under that of the reply.
  // Message number 0 is accepted as an error of the current request.
  if (command != varnok::wire::AllBoardsRequest::kCommand || (messageNo != 0 && messageNo != m_InFlight)) return false;
  m_InFlight = 0;
  if (m_Registered) {
    ComServerManager::getInstance()->resetComServerDelegate(this);
    m_Registered = false;
  }
  // Leaves in the same order as Finish. One failed request ends the whole fetch, and the results
  // gathered so far are dropped with it.
  Poco::AutoPtr<GroupResultsFetch> keep(this, true);
  Failed failed = std::move(m_Failed);
  removeFromParent();
  if (failed) failed(code);
  return true;
}

// ---- the two roads ----

namespace {

std::vector<TestUserInfoPtr> Finished(const TestGroupInfo& group) {
  std::vector<TestUserInfoPtr> out;
  for (const auto& s : group.Students)
    if (s && s->TestStatus == 2) out.push_back(s);
  return out;
}

void StartFetch(Node* screen, AppUserInfo* user, TestGroupInfo* group, std::vector<TestUserInfoPtr> students,
                GroupResultsFetch::Done done) {
  Node* raw = screen;
  // Captured by both callbacks, this reference keeps the screen alive until the fetch is over,
  // which is why the callbacks passed in may use a plain screen pointer. The screen in turn owns
  // the fetch, and that ring opens when the fetch removes itself.
  Poco::AutoPtr<Node> hold(screen, true);
  // Must come before addChild: with no students to ask for, the fetch can finish inside that call,
  // and the animation would then be stopped before it was started and stay on.
  RunActionWaitAnimation(screen);
  Poco::AutoPtr<GroupResultsFetch> fetch = GroupResultsFetch::create(
      user, group, std::move(students),
      [hold, raw, done](std::vector<strength::StudentResult> results) {
        StopActionWaitAnimation(raw);
        done(std::move(results));
      },
      [hold, raw](int code) {
        StopActionWaitAnimation(raw);
        ShowMessageBox(GetErrMsg(code), raw, -1);
      });
  screen->addChild(fetch.get());
}

}  // namespace

void PrintGroupResults(Node* screen, AppUserInfo* user, TestGroupInfo* group) {
  if (!screen || !user || !group) return;
  TestGroupInfoPtr g(group, true);
  // Every student has a row; only the finished ones have boards to ask for.
  StartFetch(screen, user, group, Finished(*group), [screen, g](std::vector<strength::StudentResult> finished) {
    std::vector<strength::StudentResult> rows;
    for (const auto& s : g->Students) {
      // Compares object identity, not student numbers. It works because MakeStudentResult keeps a
      // pointer to the very object that stands in the group's list.
      auto it = std::find_if(finished.begin(), finished.end(), [&](const auto& r) { return r.student == s; });
      if (it != finished.end()) rows.push_back(*it);
      else rows.push_back(strength::StudentResult{s, {}, {}});
    }
    const std::string dir = varnok::platform::Assets::Shared().WritablePath();
    const std::string relative = strength::GroupResultsFile(g->GroupKey);
    const std::filesystem::path path = std::filesystem::absolute(dir + relative);
    std::error_code ec;
    // A failure here is not checked, since the stream below then cannot open and the write counts
    // as failed.
    std::filesystem::create_directories(path.parent_path(), ec);
    // The page is written under a temporary name and renamed once complete, so a failed write
    // leaves an earlier page as it was. The inner block closes the stream before the rename.
    const std::filesystem::path part = path.string() + ".part";
    bool written = false;
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out << strength::RenderGroupResultsHtml(*g, rows);
      // The flush brings out errors that buffering would hide, such as a full disk, before the old
      // page is replaced.
      written = static_cast<bool>(out.flush());
    }
    if (written) {
      std::filesystem::rename(part, path, ec);
      written = !ec;
    }
    if (!written) {
      VLOG("PrintGroupResults cannot write %s", path.c_str());
      std::filesystem::remove(part, ec);
      ShowMessageBox(FormatMessageString("group.print.fail", {path.string()}), screen, -1);
      return;
    }
    VLOG("PrintGroupResults wrote %s", path.c_str());
    const bool opened = OpenUrl("file://" + path.string());
    ShowMessageBox(FormatMessageString(opened ? "group.print.opened" : "group.print.saved", {path.string()}), screen, -1);
  });
}

void ShowStudentResults(Node* screen, AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student) {
  if (!screen || !user || !group || !student || student->TestStatus != 2) return;
  StartFetch(screen, user, group, {TestUserInfoPtr(student, true)},
             [screen](std::vector<strength::StudentResult> results) {
               if (results.empty()) return;
               strength::StudentResult& r = results.front();
               std::vector<BTestEndBoardExtra> extras;
               // Follows the order of r.results, which is also that of r.boards, so each extra
               // lands on its own board.
               for (const auto& b : r.results) extras.push_back({b.gameFile, b.estimate, b.verdict});
               std::optional<BTestEndTestExtra> whole;
               // A damaged reply leaves no boards; the end screen then gets no whole-test figures
               // instead of ones worked out from nothing.
               if (!r.boards.empty()) whole = strength::WholeTestOf(r);
               Poco::AutoPtr<BTestEndLayer> end = BTestEndLayer::create(r.student.get(), r.boards, extras, "", whole);
               end->setName("results.end");
               // As over the test screen: 0.6 on the turned screen, then the tablet scale.
               if (!IsPortraitScreen()) end->setScale(0.6f);
               SetIPadScale(end.get());
               screen->addChild(end.get(), DialogZ::Dialog);
             });
}

void InstallGroupResultScreens() {
  GroupResultHooks hooks;
  hooks.print = [](Node* screen, AppUserInfo* user, TestGroupInfo* group) { PrintGroupResults(screen, user, group); };
  hooks.results = [](Node* screen, AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student) {
    ShowStudentResults(screen, user, group, student);
  };
  SetGroupResultHooks(std::move(hooks));
}
