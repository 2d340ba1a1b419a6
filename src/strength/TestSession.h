#pragma once
// One student's group test without its screen: the boards and their exchange with the server,
// the turns on the board in play, the feed that has the engine value every stone, the
// computer's moves, the sums, the saves after every computer move, the count and grade of an
// ended board, and the end check. The test screen is a view of it (TestSessionView: it draws
// and takes touches); the robot student, the ladder, the bench and tests drive it headless.
//
// Time: the session runs on ticks (Tick(dt), every frame on the screen) and keeps its own
// timers in that time; nothing here waits. The engine values stones and chooses its moves on
// the adapter's thread; the session polls it on every tick.
//
// A board in play: the student moves (a stone: the board locks, the stone is valued, then the
// computer is asked; a pass: measured at once), the computer answers (a stone is placed and
// valued; a pass). The pass flag is set by a pass of either side and cleared only by a stone
// of the computer, so the second pass in a row (as that flag counts them) ends the board:
// it stays closed, is counted 1.0 s later, finished 2.0 s after the count (graded, saved as
// ended, its game file written), its result shown, and the next board that has not ended
// starts. After the last board the end check waits until the server has acknowledged every
// ended board.
#include <Poco/AutoPtr.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/GoMove.h"
#include "groups/TestGroupInfo.h"
#include "settings/AppUserInfo.h"
#include "strength/BTestBoardList.h"
#include "strength/BTestExchange.h"
#include "strength/TestBoardSurface.h"
#include "strength/TestFeed.h"

// The message boxes the session asks its view to show; each ends the test when confirmed.
enum class TestBox {
  kComError,  // a failed all-boards, add-boards or board-data request (the error's text)
  kEngine,    // the engine cannot be reached
  kEndCheck,  // boards not acknowledged after the end check's rounds
};

// A counted board as the student reads it.
struct BoardTally {
  bool counted = false;            // false when the territory library failed
  int blackArea = 0, whiteArea = 0;  // territory in half points (a dead stone inside counts 4)
  int blackCaptures = 0, whiteCaptures = 0;  // stones taken by each side
  int black = 0, white = 0;        // the totals in half points, white's half point included
  // Black (the student) minus white, in half points.
  int Margin() const { return black - white; }
};

// What a session asks of whoever shows it. Every call has a default that shows nothing, so a
// headless session needs no view at all.
class TestSessionView {
 public:
  virtual ~TestSessionView() = default;
  // A new board of that size to play on; null when none can be made. By default the record
  // alone.
  virtual std::unique_ptr<TestBoardSurface> MakeBoard(int size);
  // True when the view animates a board's start and result: the session then waits for
  // StartShown() and ResultShown(); otherwise it goes on at once.
  virtual bool Animates() const { return false; }
  virtual void ShowWaiting(bool) {}
  // The board list is known: the student may start (the session waits for ReadyToPlay()).
  virtual void ShowReady() {}
  // Every board has ended and been acknowledged.
  virtual void ShowEnd() {}
  virtual void ShowBox(TestBox, const std::string&) {}
  virtual void ShowHistory(const BTestHisReply&) {}
  // Board index starts (after the ready screen when first, else after the last result).
  virtual void BoardStarting(int, bool) {}
  // The ended boards' stamps (after a board list).
  virtual void StampsChanged() {}
  // Board index ended, was graded and saved: its result (passed or failed) is to be shown.
  virtual void BoardResult(int, bool) {}
  virtual void ThinkingChanged(bool) {}
  virtual void ProgressChanged(int, int, bool) {}
  virtual void ElapsedChanged(int) {}
  // The student's stone stands on the board (the sound).
  virtual void StudentStonePlayed() {}
  // The session has finished closing (the engine idle or given up on).
  virtual void Closed() {}
};

class TestSession {
 public:
  // End-check rounds (5 s apart) before the test gives up waiting for acknowledgements.
  static constexpr int kEndCheckRounds = 6;
  // Checks (0.1 s apart) for the engine to go idle while closing, before it is stopped.
  static constexpr int kCloseWaitChecks = 30;
  // Board size of the next board; each board sets it from its own record.
  static int MyBPowerLine;

  // The test of a student of a group (the board count from the system code byte 1, held to
  // 1-5); messages go to the server through the transport, the view may be null.
  TestSession(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student, TestSessionView* view = nullptr);
  ~TestSession();
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;

  // Where messages go (by default the transport's server socket, 5 resends); returns the
  // message number.
  void SetSender(std::function<int64_t(JDMsgClass&)> send) { send_ = std::move(send); }
  // How a board the server holds no moves for gets its prepared stones (the test's random
  // start by default); a tool sets a seeded one to replay the same start.
  void SetPrepare(BTestBoardList::Prepare prepare) { prepare_ = std::move(prepare); }
  // Called with every move measured on the board in play, in the order measured, both sides'
  // (calibration tools sum worths of their own from it). A stone is reported right after the
  // engine's value of it was read: the engine has started nothing since, so whatever else it
  // measured for that stone can still be read from it.
  void SetMeasuredHook(std::function<void(const MeasuredMove&)> hook) { measuredHook_ = std::move(hook); }

  // ---- driving ----
  // The empty, locked board shown before the test's boards are known.
  void ShowEmptyBoard();
  // The test is shown: 0.1 s later the boards are asked for.
  void Open();
  // Advances the session's time (seconds, or microseconds).
  void Tick(float dt);
  void TickMicros(int64_t dt);
  // A reply from the server; true when it was the test's.
  bool OnReply(JDMsgClass& message, int command, int64_t messageNo);
  // A transport error; true when the test handled it.
  bool OnError(int command, int code);
  // The student is ready: the first board that has not ended starts (or the end opens).
  void ReadyToPlay();
  // Lets the next history list (3507) for the logged-in user reach the view.
  void AskHistory() { historyAsked_ = true; }
  // Ends the test: feeding stops, the session waits (bounded) for the engine to go idle and
  // tells the view Closed().
  void Close();
  // The view's start and result displays have ended (when it animates).
  void StartShown();
  void ResultShown();

  // ---- the student ----
  // Plays the student's stone at (col, row) on the board in play; false when it is not the
  // student's turn or the rules refuse the point.
  bool PlayStone(int col, int row);
  // The student's pass; false when it is not the student's turn.
  bool Pass();
  // A stone the view placed for the student by a touch.
  void OnStudentStone(const PlacedMove& placed);

  // ---- what can be seen ----
  TestBoardSurface* Surface() const { return surface_.get(); }
  BKPanData* Record() const { return surface_ ? surface_->Record() : nullptr; }
  const BTestBoardList* GetBoards() const { return boards_.get(); }
  int GameIndex() const { return gameIndex_; }
  int GameCount() const { return gameCount_; }
  TestPanInfo2* Current() const;
  int ElapsedSeconds() const { return elapsed_; }
  const ScoreBlock& Score() const { return feed_.Score(); }
  // True while a board is being played (between its start and its count).
  bool BoardInPlay() const { return inPlay_; }
  // True when the student may move now (the board open, nothing pending).
  bool StudentsTurn() const;
  // True once the board in play has started (its start shown, its stones valued).
  bool Started() const { return boardOpened_ && inPlay_; }
  // Every move played so far has been measured.
  bool Settled() const;
  // True while the computer chooses its move.
  bool Thinking() const { return computer_ == Computer::kThinking; }
  bool Closing() const { return closing_; }
  bool Closed() const { return closed_; }
  bool EngineFailed() const { return engineFailed_; }
  // The last count in half points (0, 0 when none), and as the student reads it.
  int16_t BlackResult() const { return blackResult_; }
  int16_t WhiteResult() const { return whiteResult_; }
  const BoardTally& LastTally() const { return tally_; }
  // True after the student's pass was answered by a computer stone (the board did not end),
  // until the student's next move.
  bool PlayedOnAfterPass() const { return playedOn_; }
  // Per board number, the moves measured in this run (both sides).
  const std::map<int, std::vector<MeasuredMove>>& Measured() const { return measured_; }
  // Board k's game file relative to the writable directory (written when the board ends).
  std::string GameFile(int k) const;
  // The folder of the game files relative to the writable directory.
  std::string GameFolder() const;
  const TestUserInfo* Student() const { return student_.get(); }

 private:
  // kOpening: the computer's stone stands, its worth known; the board opens once the
  // student's stones before it are valued.
  enum class Computer { kIdle, kWaiting, kThinking, kMeasuring, kOpening };
  using ReplyHandler = void (TestSession::*)(JDMsgClass&, int64_t);
  struct Timer {
    int id = 0;
    std::string name;
    int64_t interval = 0;  // microseconds
    int64_t elapsed = 0;
    bool repeat = false;
    std::function<void()> fn;
  };

  void Every(const std::string& name, float interval, std::function<void()> fn);
  void Once(const std::string& name, float delay, std::function<void()> fn);
  void Stop(const std::string& name);
  bool Running(const std::string& name) const;

  // Boards.
  void MakeNewPanView();
  void MakeNewPanViewAll(int size);
  void RemakePanView();
  void MakePrevRandomDol();
  // The prepare function in use: the one set, or the test's random start.
  BTestBoardList::Prepare Preparer() const;
  void MakeBTestPrevDol();
  void PBInitGame();
  void StartEndBTest();
  void StartBoard(bool first);
  void RestoreElapsed();
  void UnlockWhenReady();
  void StartNextBoard();
  // Exchange.
  void SendBTestInfoAllReq();
  void SendBTestInfoMultiAddReq();
  int64_t SendBTestInfoAddReq(const TestPanInfo2& board);
  int64_t Send(JDMsgClass& m);
  void ProcessBTestAllReq(JDMsgClass& m, int64_t msgNo);
  void ProcessBTestDataMultiReq(JDMsgClass& m, int64_t msgNo);
  void ProcessBTestMultiAdd(JDMsgClass& m, int64_t msgNo);
  void ProcessBTestAdd(JDMsgClass& m, int64_t msgNo);
  void ProcessPowerTestHis(JDMsgClass& m, int64_t msgNo);
  void FollowBoardList(const BTestBoardList::Next& next);
  void ScheduleBTestEnd();
  // Play.
  void FeedTick();
  void Apply(const MeasuredMove& m);
  void StudentStone(const PlacedMove& placed);
  void AI2NextSu();
  void ComputerTick();
  void PBComThink2();
  void PollComThink();
  void ComputerPass();
  void AppendLastMove(const std::optional<PlacedMove>& placed);
  void ScheduleJudgeAIBattle();
  void CheckerGameAIBattle();
  void ScheduleSendBPowerTestResult();
  void SaveGameFile(const TestPanInfo2& board);
  void FailEngine();
  void OpenAfterComputer();
  void CloseStep();
  void SetLocked(bool locked);
  static const std::vector<std::pair<int, ReplyHandler>>& Handlers();

  TestSessionView* view_;
  TestSessionView none_;
  std::function<int64_t(JDMsgClass&)> send_;
  BTestBoardList::Prepare prepare_;
  std::function<void(const MeasuredMove&)> measuredHook_;
  TestFeed feed_;
  Poco::AutoPtr<AppUserInfo> user_;
  Poco::AutoPtr<TestGroupInfo> group_;
  Poco::AutoPtr<TestUserInfo> student_;
  int gameCount_ = 1;
  int gameIndex_ = 0;
  std::unique_ptr<BTestBoardList> boards_;
  std::unique_ptr<TestBoardSurface> surface_;
  std::vector<Timer> timers_;
  // False once the session is gone: a timer's work may close the screen that owns it (the
  // end screen's OK), and the tick must not touch the timers after that.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int nextTimer_ = 0;
  bool passFlag_ = false;
  bool inputFlag_ = true;
  bool inPlay_ = false;
  bool started_ = false;  // the start display has ended
  bool opened_ = false;
  bool closing_ = false;
  bool closed_ = false;
  bool historyAsked_ = false;
  bool engineFailed_ = false;
  bool placing_ = false;  // the session is placing a stone itself
  bool aside_ = false;    // the computer's move is chosen on the engine's second process
  std::deque<int> pendingPasses_;  // the student's passes waiting for the stones before them
  int elapsed_ = 0;
  Computer computer_ = Computer::kIdle;
  int awaitSeq_ = -1;  // the computer's stone being valued
  int endChecks_ = 0;
  int closeChecks_ = 0;
  int16_t blackResult_ = 0, whiteResult_ = 0;
  BoardTally tally_;
  bool studentPassed_ = false;  // the student's last move was a pass
  bool playedOn_ = false;
  bool elapsedRestored_ = false;
  bool boardOpened_ = false;  // the board in play has opened to the student once
  std::map<int, std::vector<MeasuredMove>> measured_;
};
