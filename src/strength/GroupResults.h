#pragma once
// A group's results got back after its tests: for every student who finished, the boards the
// server stored (level, pass or fail against the try level, the strength from the stored sums)
// with the standard error and the date taken from the board's game file on this device. A
// board without a game file here (the test ran on another device) gets one written from the
// stored moves, without worths, so that its review can still be opened.
//
// The manager reaches them from the member list (GroupUserListLayer's result hooks, installed
// by InstallGroupResultScreens): "Print" writes one self-contained page of the whole group to
// the writable directory and opens it in the system's browser, or shows where it is; a
// finished student's result button opens the end screen with the boards and their reviews.
#include <functional>
#include <string>
#include <vector>

#include "groups/TestGroupInfo.h"
#include "net/ComServerManagerDelegateProtocol.h"
#include "platform/scene/Node.h"
#include "settings/AppUserInfo.h"
#include "strength/BTestEndLayer.h"
#include "strength/BTestExchange.h"
#include "strength/LevelEstimate.h"
#include "strength/TestPanInfo2.h"

namespace strength {

struct BoardResult {
  int boardNo = 0;
  int level = 0;        // AStep of the board's grade
  bool passed = false;  // the board's level reaches the try level
  StrengthEstimate estimate;
  TargetVerdict verdict = TargetVerdict::Passed;
  std::string date;      // YYYY-MM-DD from the game file, "" when unknown
  std::string gameFile;  // relative to the writable directory, "" when none could be written
  std::vector<int> studentWorths;  // stage-weighted, from the game file (the spread)
};

struct StudentResult {
  TestUserInfoPtr student;
  std::vector<TestPanInfo2Ptr> boards;  // the ended boards, in board order
  std::vector<BoardResult> results;     // one per board of `boards`
};

// The student's results from the stored board records (ended boards only).
StudentResult MakeStudentResult(TestUserInfo& student, int64_t groupKey, const std::vector<BTestBoardRecord>& records);

// What the end screen shows of the whole test, from its boards.
BTestEndTestExtra WholeTestOf(const StudentResult& result);

// The group's page: one row per student (name, current and target level, the test's level with
// the band such a test typically carries),
// one column per board (level, passed or failed, strength +- error, date); texts from the
// catalogue in the current language, every name escaped.
std::string RenderGroupResultsHtml(const TestGroupInfo& group, const std::vector<StudentResult>& students);
// Where the page of a group is written, relative to the writable directory.
std::string GroupResultsFile(int64_t groupKey);

}  // namespace strength

// Asks the server for the stored boards of the finished students, one student after another,
// while it hangs in the scene (a node, the transport's delegate while alive). `done` hears the
// results in the order given, `failed` the error code of the first request that failed; the
// fetch removes itself after either.
class GroupResultsFetch : public varnok::scene::Node, public ComServerManagerDelegateProtocol {
 public:
  using Done = std::function<void(std::vector<strength::StudentResult>)>;
  using Failed = std::function<void(int code)>;
  static Poco::AutoPtr<GroupResultsFetch> create(AppUserInfo* user, TestGroupInfo* group,
                                                 std::vector<TestUserInfoPtr> students, Done done, Failed failed);
  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address, int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  void onEnter() override;
  std::string describe() const override { return "GroupResultsFetch"; }

 protected:
  GroupResultsFetch() = default;
  ~GroupResultsFetch() override;

 private:
  void SendNext();
  void Finish();

  AppUserInfoPtr m_User;
  TestGroupInfoPtr m_Group;
  std::vector<TestUserInfoPtr> m_Students;
  std::vector<strength::StudentResult> m_Results;
  Done m_Done;
  Failed m_Failed;
  int64_t m_InFlight = 0;
  bool m_Started = false;
  bool m_Registered = false;
};

// Writes the group's page and opens it (the waiting indicator on screen meanwhile); a box
// says where the page is, or why there is none.
void PrintGroupResults(varnok::scene::Node* screen, AppUserInfo* user, TestGroupInfo* group);
// Opens a finished student's end screen (boards, stamps, strengths, reviews) over the screen.
void ShowStudentResults(varnok::scene::Node* screen, AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student);
// Puts the two behind the member list's result hooks. The shell calls this once before launch.
void InstallGroupResultScreens();
