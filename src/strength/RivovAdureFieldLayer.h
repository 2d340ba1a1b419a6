#pragma once
// The strength-test screen: a student plays black against the computer on the boards of a
// group test, one after another, every stone valued by the engine, each ended board counted,
// graded, stamped and stored on the server board by board, so that a test resumes where it
// stopped.
//
// The main thread never waits on the engine: stones are valued and the computer's move is
// chosen on the engine adapter's thread, and this screen only polls the busy flag (feed every
// 0.1 s, the computer's turn every 1.0 s, its choice every 0.1 s). While the computer thinks
// the board stays locked and a "thinking" mark shows; while the stones a board starts from
// are being valued a progress mark shows. A board unlocks only when the computer's stone has
// been valued, so a save never holds a stone without its value.
//
// Node names a person's eye (and a test) can find: "pass" (the pass button), "close",
// "thinking", "progress", "indicator.<k>" with "stamp.ok.<k>" / "stamp.fail.<k>", "board.scroll".
#include <Poco/AutoPtr.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/BKPanView.h"
#include "board/BKPanViewDelegateProtocol.h"
#include "groups/TestGroupInfo.h"
#include "platform/scene/ControlButton.h"
#include "platform/scene/Label.h"
#include "platform/scene/ScrollView.h"
#include "settings/AppUserInfo.h"
#include "strength/BTestBoardList.h"
#include "strength/BTestEndLayer.h"
#include "strength/ProEngine.h"
#include "strength/RivovAdureHisLayer.h"
#include "strength/TempReadyLayer.h"
#include "strength/TestFeed.h"
#include "ui/JDAnimationLayer.h"

class TimeNumSprite;

class RivovAdureFieldLayer : public JDAnimationLayer,
                             public BKPanViewDelegateProtocol,
                             public TempReadyDelegateProtocol,
                             public BTestEndDelegateProtocol {
 public:
  // Message box identifiers.
  static constexpr int kBoxEndConfirm = 5700;  // "word.power.test.end2", OK closes
  static constexpr int kBoxComError = 5710;    // a failed 3612 / 4148 / 3610, closes
  static constexpr int kBoxEngine = 5720;      // the engine cannot be reached, closes
  static constexpr int kBoxEndCheck = 5730;    // boards not acknowledged after the retries, closes
  // End-check rounds (5 s apart) before the test gives up waiting for acknowledgements.
  static constexpr int kEndCheckRounds = 6;
  // Checks (0.1 s apart) for the engine to go idle while closing, before it is stopped.
  static constexpr int kCloseWaitChecks = 30;

  // Board size of the next board; each board sets it from its own record.
  static int MyBPowerLine;

  // The screen for a student's group test (the group-test flag set, the board count from the
  // system code byte 1, held to 1-5).
  static Poco::AutoPtr<RivovAdureFieldLayer> create(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student);

  // What closing does once the screen has finished (the main layer returns to the previous
  // screen); by default the screen removes itself.
  void SetCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
  // Lets the next history list (3507) for the logged-in user open the history popup.
  void AskHistory() { historyAsked_ = true; }

  // ---- what a person sees (tests) ----
  BKPanView* GetPanView() const { return panView_; }
  varnok::scene::Node* GetPassButton() const { return passButton_; }
  varnok::scene::Node* GetCloseButton() const { return closeButton_; }
  varnok::scene::Label* GetThinkingMark() const { return thinking_; }
  varnok::scene::Label* GetProgressMark() const { return progress_; }
  // The stamp of board k's indicator (ok or fail).
  varnok::scene::Node* GetStamp(int k, bool ok) const;
  BTestEndLayer* GetEndLayer() const;
  TempReadyLayer* GetReadyLayer() const;
  // The board list (null before the first 3613) and the current board's index.
  const BTestBoardList* GetBoards() const { return boards_.get(); }
  int GetGameIndex() const { return gameIndex_; }
  int GetElapsedSeconds() const { return elapsed_; }
  // The current board's running sums.
  const ScoreBlock& GetScore() const { return feed_.Score(); }
  // True while a board is being played (between its start and its count).
  bool BoardInPlay() const { return inPlay_; }
  // True once closing has begun.
  bool Closing() const { return closing_; }
  // Board k's game file relative to the writable directory (written when the board ends).
  std::string GetGameFile(int k) const;

  // ---- JDAnimationLayer ----
  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address, int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  bool onKeyBack() override;
  void onMsgBoxOkEnd(int id) override;
  void onMsgBoxCloseEnd(int id) override;
  void onEnter() override;
  void onExit() override;

  // ---- BKPanViewDelegateProtocol ----
  void onPutDol(BKPanView* view, bool flag, int remainingTime, int seq, uint8_t codeA, uint8_t codeB,
                const std::vector<int16_t>& changedSeqs) override;
  void onPutDolRefused(BKPanView* view, int col, int row, int color, int errorCode, bool flag) override;

  // ---- TempReadyDelegateProtocol / BTestEndDelegateProtocol ----
  void onTempReadyClose() override;
  void onTempReadyExit() override;
  void onBTestEndClose() override;

  std::string describe() const override { return "RivovAdureFieldLayer"; }

 protected:
  RivovAdureFieldLayer(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student);
  ~RivovAdureFieldLayer() override;

 private:
  enum class Computer { kIdle, kWaiting, kThinking, kMeasuring };
  using ReplyHandler = void (RivovAdureFieldLayer::*)(JDMsgClass&, int64_t);

  void Build();
  void BuildBottomBar();
  void MakeScoreSprite(varnok::scene::Node* holder);
  // Boards.
  void MakeNewPanView();
  void MakeNewPanViewAll(int size);
  void RemakePanView();
  void MakePrevRandomDol();
  void MakeBTestPrevDol();
  void PBInitGame();
  void StartEndBTest();
  void StartSpriteAnimation();
  void StartNextBoard();
  void UnlockWhenReady();
  // Exchange.
  void SendBTestInfoAllReq();
  void SendBTestInfoMultiAddReq();
  int64_t SendBTestInfoAddReq(const TestPanInfo2& board);
  void ProcessBTestAllReq(JDMsgClass& m, int64_t msgNo);
  void ProcessBTestDataMultiReq(JDMsgClass& m, int64_t msgNo);
  void ProcessBTestMultiAdd(JDMsgClass& m, int64_t msgNo);
  void ProcessBTestAdd(JDMsgClass& m, int64_t msgNo);
  void ProcessPowerTestHis(JDMsgClass& m, int64_t msgNo);
  void FollowBoardList(const BTestBoardList::Next& next);
  void ShowTempReadyLayer();
  void ScheduleBTestEnd();
  // Play.
  void ScheduleAutoCheckPutDolAn(float dt);
  void Apply(const MeasuredMove& m);
  void AI2NextSu();
  void ScheduleNextPutDolAI2(float dt);
  void PBComThink2();
  void PollComThink(float dt);
  void OnPassPressed();
  void AppendLastMove(int movesBefore);
  void ScheduleJudgeAIBattle();
  void CheckerGameAIBattle();
  void ScheduleSendBPowerTestResult();
  void StartOKFailSpriteAnimation();
  void MakeOKFailSprite(const TestPanInfo2& board, bool quiet);
  void VisibleOKFailSprite(int index, bool ok);
  void VisibleCountSprite(int index, bool first);
  void BTestEndShowMessage();
  // Writes the ended board's game file with the worths measured in this run.
  void SaveGameFile(const TestPanInfo2& board);
  void EngineFailed();
  // Closing.
  void ShowEndMessageBox();
  void StartClose();
  void CloseStep(float dt);

  TestPanInfo2* Current() const;
  static const std::vector<std::pair<int, ReplyHandler>>& Handlers();

  ProEngine engine_;
  TestFeed feed_{engine_};
  Poco::AutoPtr<AppUserInfo> user_;
  Poco::AutoPtr<TestGroupInfo> group_;
  Poco::AutoPtr<TestUserInfo> student_;
  int gameCount_ = 1;
  int gameIndex_ = 0;
  std::unique_ptr<BTestBoardList> boards_;
  BKPanView* panView_ = nullptr;
  varnok::scene::ScrollView* scroll_ = nullptr;
  varnok::scene::Node* passButton_ = nullptr;
  varnok::scene::Node* closeButton_ = nullptr;
  varnok::scene::Node* bottomBar_ = nullptr;
  // What holds the bars and the labels around the board: the screen itself in portrait; on
  // the turned screen a column at the right edge, drawn smaller, beside the board.
  varnok::scene::Node* column_ = nullptr;
  varnok::scene::Label* thinking_ = nullptr;
  varnok::scene::Label* progress_ = nullptr;
  TimeNumSprite* time_ = nullptr;
  struct Indicator {
    varnok::scene::Node* first = nullptr;
    varnok::scene::Node* second = nullptr;
    varnok::scene::Node* ok = nullptr;
    varnok::scene::Node* fail = nullptr;
  };
  std::vector<Indicator> indicators_;
  bool passFlag_ = false;
  bool inputFlag_ = true;
  bool inPlay_ = false;
  bool started_ = false;      // the start animation has ended
  bool firstShow_ = true;
  bool closing_ = false;
  bool historyAsked_ = false;
  bool engineFailed_ = false;
  int elapsed_ = 0;
  Computer computer_ = Computer::kIdle;
  int awaitSeq_ = -1;         // the computer's stone being valued
  int endChecks_ = 0;
  int closeChecks_ = 0;
  int16_t blackResult_ = 0, whiteResult_ = 0;
  int64_t allReqMsgNo_ = 0;
  std::vector<StudentPowerHis> history_;
  // Per board number, the moves measured in this run (both sides), for the game files.
  std::map<int, std::vector<MeasuredMove>> measured_;
  std::function<void()> closeHandler_;
};
