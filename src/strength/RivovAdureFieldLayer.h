#pragma once
// The strength-test screen: the view of a test session (TestSession, which plays the test:
// turns, the engine, the sums, the saves). It draws the board in play, the level, the time,
// the board indicators with their stamps, the start and result animations, the ready and end
// screens, and hands the student's touches and passes to the session. It ticks the session
// every frame.
//
// While the computer thinks a "thinking" mark shows; while the stones a board starts from are
// being valued a progress mark shows.
//
// Whose turn it is shows in the top field (a stone of the side to move and its words); after
// the student's pass answered by a computer stone a line says why the board goes on; an ended
// board's count (territory, captures, komi, the totals and the margin) shows with its stamp
// until a tap, and only then does the stamp fly to its place and the next board start.
//
// Node names a person's eye (and a test) can find: "pass" (the pass button), "close",
// "thinking", "progress", "turn" ("turn.text", "turn.stone.black" / "turn.stone.white"),
// "pass.notice", "count" (the count panel, a button), "indicator.<k>" with "stamp.ok.<k>" /
// "stamp.fail.<k>", "board.scroll".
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
#include "strength/RivovAdureHisLayer.h"
#include "strength/TempReadyLayer.h"
#include "strength/TestFeed.h"
#include "strength/TestSession.h"
#include "ui/JDAnimationLayer.h"

class TimeNumSprite;

class RivovAdureFieldLayer : public JDAnimationLayer,
                             public BKPanViewDelegateProtocol,
                             public TempReadyDelegateProtocol,
                             public BTestEndDelegateProtocol,
                             public TestSessionView {
 public:
  // Message box identifiers.
  static constexpr int kBoxEndConfirm = 5700;  // "word.power.test.end2", OK closes
  static constexpr int kBoxComError = 5710;    // a failed 3612 / 4148 / 3610, closes
  static constexpr int kBoxEngine = 5720;      // the engine cannot be reached, closes
  static constexpr int kBoxEndCheck = 5730;    // boards not acknowledged after the retries, closes
  static constexpr int kEndCheckRounds = TestSession::kEndCheckRounds;
  static constexpr int kCloseWaitChecks = TestSession::kCloseWaitChecks;

  // Board size of the next board (the session's); each board sets it from its own record.
  static int& MyBPowerLine;

  // The screen for a student's group test (the group-test flag set, the board count from the
  // system code byte 1, held to 1-5).
  static Poco::AutoPtr<RivovAdureFieldLayer> create(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student);

  // What closing does once the screen has finished (the main layer returns to the previous
  // screen); by default the screen removes itself.
  void SetCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
  // Lets the next history list (3507) for the logged-in user open the history popup.
  void AskHistory() { session_.AskHistory(); }

  // The test this screen shows.
  TestSession& Session() { return session_; }
  const TestSession& Session() const { return session_; }

  // ---- what a person sees (tests) ----
  BKPanView* GetPanView() const { return panView_; }
  varnok::scene::Node* GetPassButton() const { return passButton_; }
  varnok::scene::Node* GetCloseButton() const { return closeButton_; }
  varnok::scene::Label* GetThinkingMark() const { return thinking_; }
  varnok::scene::Label* GetProgressMark() const { return progress_; }
  // Whose turn it is ("turn.text"), the line after a pass the computer answered with a stone,
  // and the count panel of an ended board (null when none is shown; a tap on it goes on).
  varnok::scene::Node* GetTurnMark() const { return turn_; }
  varnok::scene::Label* GetPassNotice() const { return passNotice_; }
  varnok::scene::Node* GetCountPanel() const;
  // The stamp of board k's indicator (ok or fail).
  varnok::scene::Node* GetStamp(int k, bool ok) const;
  BTestEndLayer* GetEndLayer() const;
  TempReadyLayer* GetReadyLayer() const;
  // The board list (null before the first 3613) and the current board's index.
  const BTestBoardList* GetBoards() const { return session_.GetBoards(); }
  int GetGameIndex() const { return session_.GameIndex(); }
  int GetElapsedSeconds() const { return session_.ElapsedSeconds(); }
  // The current board's running sums.
  const ScoreBlock& GetScore() const { return session_.Score(); }
  // True while a board is being played (between its start and its count).
  bool BoardInPlay() const { return session_.BoardInPlay(); }
  // True once closing has begun.
  bool Closing() const { return session_.Closing(); }
  // Board k's game file relative to the writable directory (written when the board ends).
  std::string GetGameFile(int k) const { return session_.GameFile(k); }

  // ---- JDAnimationLayer ----
  bool onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address, int64_t messageNo) override;
  bool onComError(JDMsgClass* message, int command, int code, int64_t messageNo) override;
  bool onKeyBack() override;
  // The menu button and the Menu key open the settings.
  bool onKeyMenu() override;
  void onMsgBoxOkEnd(int id) override;
  void onMsgBoxCloseEnd(int id) override;
  void onEnter() override;
  void onExit() override;

  // ---- BKPanViewDelegateProtocol ----
  void onPutDol(BKPanView* view, bool flag, int remainingTime, int seq, uint8_t codeA, uint8_t codeB,
                const std::vector<int16_t>& changedSeqs) override;

  // ---- TempReadyDelegateProtocol / BTestEndDelegateProtocol ----
  void onTempReadyClose() override;
  void onTempReadyExit() override;
  void onBTestEndClose() override;

  // ---- TestSessionView ----
  std::unique_ptr<TestBoardSurface> MakeBoard(int size) override;
  bool Animates() const override { return true; }
  void ShowWaiting(bool on) override;
  void ShowReady() override;
  void ShowEnd() override;
  void ShowBox(TestBox box, const std::string& text) override;
  void ShowHistory(const BTestHisReply& reply) override;
  void BoardStarting(int index, bool first) override;
  void StampsChanged() override;
  void BoardResult(int index, bool passed) override;
  void ThinkingChanged(bool on) override;
  void ProgressChanged(int done, int total, bool visible) override;
  void ElapsedChanged(int seconds) override;
  void StudentStonePlayed() override;
  void Closed() override;

  std::string describe() const override { return "RivovAdureFieldLayer"; }

 protected:
  RivovAdureFieldLayer(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student);
  ~RivovAdureFieldLayer() override;

 private:
  void Build();
  void BuildBottomBar();
  void MakeScoreSprite(varnok::scene::Node* holder);
  void ShowTempReadyLayer();
  void StartSpriteAnimation();
  void OnPassPressed();
  void StartOKFailSpriteAnimation(int index, bool ok);
  void ShowCountPanel(int index, bool ok);
  void RefreshTurn();
  void MakeOKFailSprite(const TestPanInfo2& board, bool quiet);
  void VisibleOKFailSprite(int index, bool ok);
  void VisibleCountSprite(int index, bool first);
  void BTestEndShowMessage();
  void ShowEndMessageBox();
  void StartClose();

  Poco::AutoPtr<TestUserInfo> student_;
  Poco::AutoPtr<TestGroupInfo> group_;
  TestSession session_;
  int gameCount_ = 1;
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
  varnok::scene::Node* turn_ = nullptr;
  varnok::scene::Label* turnText_ = nullptr;
  varnok::scene::Node* turnBlack_ = nullptr;
  varnok::scene::Node* turnWhite_ = nullptr;
  varnok::scene::Label* info_ = nullptr;
  varnok::scene::Label* passNotice_ = nullptr;
  TimeNumSprite* time_ = nullptr;
  struct Indicator {
    varnok::scene::Node* first = nullptr;
    varnok::scene::Node* second = nullptr;
    varnok::scene::Node* ok = nullptr;
    varnok::scene::Node* fail = nullptr;
  };
  std::vector<Indicator> indicators_;
  bool firstShow_ = true;
  std::vector<StudentPowerHis> history_;
  std::function<void()> closeHandler_;
};
