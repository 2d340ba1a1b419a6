#pragma once
// The interactive Go board: a layer drawing the board picture, grid, star points and stones
// of its game record, turning touches into moves, and laying marks over points and stones.
// Without board pictures it draws the board, grid and stones as shapes, so it is never blank.
//
// Coordinates: points are (col, row), col 0 the left line and row 0 the bottom line; board
// positions are in the board picture's space, whose lower-left corner is the view's origin.
// Only boards of 9, 13 and 19 lines are made; the creators refuse any other size.
#include <Poco/AutoPtr.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/BKCoord.h"
#include "board/BKDolSprite.h"
#include "board/BKPanData.h"
#include "board/BKPanViewDelegateProtocol.h"
#include "board/BKPoint.h"
#include "platform/scene/EventListener.h"
#include "platform/scene/Layer.h"
#include "platform/scene/Sprite.h"

namespace varnok::scene {
class ScrollView;
}

// The grid of a board picture: distance from the edge to the first line, distance between
// lines, line width and star-point scale, all in picture units.
struct BKGridGeometry {
  float margin = 0;
  float spacing = 0;
  float lineWidth = 1;
  float starScale = 1;
};

class BKPanView : public varnok::scene::Layer {
 public:
  // Side of the board drawn as shapes when "board_big.png" is missing ("board_small.png": half).
  static constexpr float kShapeBoardSize = 1000.f;
  // Game state (header field 33) from which touches place no stone.
  static constexpr int kGameStateOver = 9;

  // True for the sizes a board view is made for: 9, 13 and 19.
  static bool IsPlayableSize(int size);

  // The strength-test board: no numbers, last-move mark on, test / overlay-tap modes on,
  // single-mark style, large style, a new record of size with its analysis on, my colour
  // black, locked. Null (with a log line naming the size) for a size other than 9, 13, 19.
  static Poco::AutoPtr<BKPanView> createTrainBig(int size);
  // The same board in the small style (small pictures, pass banner not shown).
  static Poco::AutoPtr<BKPanView> createTrainSmall(int size);
  // A plain board (no test modes, numbers on, last-move mark on, triangle mark) over an
  // existing record; null when the record is missing or its size is not 9, 13 or 19.
  static Poco::AutoPtr<BKPanView> createWithRecord(BKPanData* record, bool small);

  // ---- background and geometry ----
  // Builds the board for the record: board picture (or shapes), grid, star points and the
  // point records; current colour white after preset stones, else black. False (nothing
  // built, a log line naming the size) when the record is missing or its size is not 9, 13 or 19.
  bool MakeBackground(BKPanData* record, bool small);
  // Rebuilds the board for the remembered record.
  bool MakeBackground(bool small);
  // Removes the board picture and everything on it; the point records stay.
  void RemoveBackgroundSprite();
  // The point record of (col, row), or null.
  BKPoint* GetBKPointByColRow(int col, int row) const;
  // The first point (row by row from row 0) whose hit square, mapped into the parent's space by
  // the view's position and scale, holds p (edges inclusive); null when none does.
  BKPoint* GetBKPointByPoint(const varnok::scene::Vec2& p) const;
  float GetSpacing() const { return spacing_; }
  float GetMargin() const { return margin_; }
  int GetSize() const { return size_; }
  // Line width of the grid, in board-picture units.
  float GetLineWidth() const { return lineWidth_; }
  // Scale of the star points.
  float GetStarScale() const { return starScale_; }
  const std::vector<std::unique_ptr<BKPoint>>& GetPoints() const { return points_; }
  // The grid of an n-line board (n >= 2) on a picture w wide; resolutionType is the screen
  // class (1 large, 0 small), which thickens lines on pictures wider than 540.
  static BKGridGeometry GridGeometry(float w, int n, int resolutionType);
  // The star points of a board of size n, as (col, row).
  static std::vector<std::pair<int, int>> StarPoints(int n);
  // The board picture (parent of grid, stars and stones), or null before MakeBackground.
  varnok::scene::Node* GetBoardImage() const { return varnok::scene::RawPtr(board_); }

  // ---- record, owner, flags ----
  BKPanData* GetPanData() const { return varnok::scene::RawPtr(record_); }
  void SetDelegate(BKPanViewDelegateProtocol* d) { delegate_ = d; }
  BKPanViewDelegateProtocol* GetDelegate() const { return delegate_; }
  // While set the board takes no moves from touches; set at construction.
  void SetLockFlag(bool on) { MyLockFlag = on; }
  bool GetLockFlag() const { return MyLockFlag; }
  // The curtain: while set the board takes no moves.
  void SetCurtainFlag(bool on) { MyCurtainFlag = on; }
  bool GetCurtainFlag() const { return MyCurtainFlag; }
  bool IsSmall() const { return MySmallFlag; }
  int GetCurrentColor() const { return currentColor_; }
  void SetCurrentColor(int color) { currentColor_ = color == 1 ? 1 : 0; }
  int GetPresetCount() const { return presetCount_; }
  // 0 the local user plays black, 1 white, 2 neither (turn check without test mode).
  void SetMyColor(int c) { myColor_ = c; }
  int GetMyColor() const { return myColor_; }
  // Mode flags.
  void SetNumberView(bool on);
  bool GetNumberView() const { return numberView_; }
  void SetLastMarkView(bool on) { lastMark_ = on; }
  void SetSingleMark(bool on) { singleMark_ = on; }
  void SetTestMode(bool on) { testMode_ = on; }
  bool GetTestMode() const { return testMode_; }
  void SetOverlayTapMode(bool on) { overlayTap_ = on; }
  // One touch places the stone at once (the test screen sets it when it places the view).
  void SetDirectPutFlag(bool on) { directPut_ = on; }
  bool GetDirectPutFlag() const { return directPut_; }
  // Touches place preset stones of the current colour.
  void SetPresetPutFlag(bool on) { presetPut_ = on; }
  // Touches are taken whatever the game state.
  void SetIgnoreGameState(bool on) { ignoreGameState_ = on; }
  // Another view repeating every move of this one (not owned; null for none).
  void SetMirrorView(BKPanView* mirror) { mirror_ = mirror; }
  // The scroll view found among the parents when the view was added, or null.
  varnok::scene::ScrollView* GetParentScrollView() const { return scroll_; }

  // ---- stones ----
  // One entry per record move, index = seq (passes too, never shown).
  const std::vector<BKDolSpritePtr>& GetDolSprites() const { return dolSprites_; }
  // The stones the last placement removed.
  const std::vector<BKDolSpritePtr>& GetCapturedSprites() const { return capturedSprites_; }
  // The sprite of the living stone at (col, row), or null.
  BKDolSprite* GetAliveDolSprite(int col, int row) const;
  // The tentative stone (or highlighted existing stone) of two-step placement, or null.
  BKDolSprite* GetTentativeDol() const { return varnok::scene::RawPtr(tentative_); }
  // The point waiting for confirmation, or null.
  BKPoint* GetPendingPoint() const { return pending_; }

  // ---- placement ----
  // Confirms the pending point: places a stone of the current colour there (flag false).
  void PutDol2Step();
  // Places a stone of colour at (col, row) at once; flag reaches onPutDol unchanged. Returns 1,
  // or the record's error code: then nothing is drawn, the current colour stays as it was and
  // the owner is told through onPutDolRefused.
  int PutDol(int col, int row, int color, bool flag);
  // Sets the current colour to colour and places a preset stone; 1 or the record's error code.
  int PrevPutDolColor(int col, int row, int color);
  // A preset stone of the current colour (the colour is not flipped); 1 or an error code.
  int PrevPutDol(int col, int row);
  // A pass of the current colour (see the two-passes rule in the .cpp); mirrored repeats a
  // move of another view without touching the record.
  void PassDol(bool flag, bool mirrored);
  // Unless locked or curtained: removes the pass banner, then PassDol(flag, false).
  void PassDolCheck(bool flag);
  // Slides the pass banner away; 1 when one was shown, else 0.
  int RemovePassDolSprite(bool mirrored);
  // The pass banner while shown (not while sliding away), else null.
  varnok::scene::Node* GetPassSprite() const { return varnok::scene::RawPtr(passSprite_); }
  // Takes back the last move on the record and the board (preset stones are refused with
  // -100); returns the record's result.
  int TakeBack();

  // ---- forbidden points ----
  void PushPreventDolVector(int col, int row, int color);
  // Draws a shield for every forbidden point.
  void AddSinglePreventDolVector();
  // Empties the list and removes all shields.
  void ClearPreventDolVector();
  const std::vector<Poco::AutoPtr<BKCoord>>& GetPreventDols() const { return prevent_; }
  const std::vector<varnok::scene::SpritePtr>& GetShieldSprites() const { return shields_; }

  // ---- overlays ----
  // One byte per point (0 = no mark), col 0 .. size-1, within a col row size-1 down to 0.
  void SetCheckerBytes(const std::vector<uint8_t>& bytes) { checker_ = bytes; }
  const std::vector<uint8_t>& GetCheckerBytes() const { return checker_; }
  // show: draw the checker bytes as territory marks (or result marks when asResult); else remove them.
  void ViewSingleCheckerVector(bool show, bool asResult);
  bool IsCheckerShown() const { return checkerShown_; }
  const std::vector<varnok::scene::NodePtr>& GetCheckerMarks() const { return checkerMarks_; }
  // Result marks shown by the owner (hidden by the next tap in overlay tap mode).
  void SetResultShown(bool on) { resultShown_ = on; }
  bool IsResultShown() const { return resultShown_; }
  // Slides a take-back banner away; 1 when one was shown (the test board has none), else 0.
  int RemoveTakeBackSprite(bool mirrored);
  // Removes all letter marks (none on the test board).
  void ClearStudyAlphaSpriteVec();
  // Removes every stone sprite, tentative stone, mark, shield and banner from the board; the
  // record is not touched.
  void ClearAllDolSprites();

  // Touch handlers (public so that a mirror or a robot may feed touches; normally the listener).
  void OnTouchesBegan(const std::vector<varnok::scene::Touch*>& touches);
  void OnTouchesMoved(const std::vector<varnok::scene::Touch*>& touches);
  void OnTouchesEnded(const std::vector<varnok::scene::Touch*>& touches);
  void OnTouchesCancelled(const std::vector<varnok::scene::Touch*>& touches);

  void setParent(varnok::scene::Node* parent) override;
  std::string describe() const override { return "BKPanView"; }

  // Views alive in the process.
  static int LiveCount();

 protected:
  BKPanView();
  ~BKPanView() override;

 private:
  void DrawLinePoint(int n);
  void MakeBKPoint(int n);
  BKDolSpritePtr NewDolSprite(int color, int seq) const;
  void PlaceDolSprite(BKDolSprite* s, BKPoint* point);
  int PutDolByBKPoint(BKPoint* point, int color, bool flag, bool mirrored);
  void PutDolReal(BKPoint* point);
  void PrePutDol(const varnok::scene::Vec2& location);
  void RemoveTentative();
  void RedrawRecordStones();
  void ShowPassBanner();
  void PlayShield(int col, int row);
  void HidePrevLastMark(int seq);
  void RemoveListener();

  Poco::AutoPtr<BKPanData> record_;
  BKPanViewDelegateProtocol* delegate_ = nullptr;
  varnok::scene::SpritePtr board_;
  float spacing_ = 0;
  float margin_ = 0;
  float lineWidth_ = 1;
  float starScale_ = 1;
  int size_ = 0;
  std::vector<std::unique_ptr<BKPoint>> points_;

  bool MyLockFlag = true;
  bool MyCurtainFlag = false;
  bool MySmallFlag = false;
  int currentColor_ = 0;
  int presetCount_ = 0;
  int myColor_ = 2;
  bool numberView_ = true;
  bool lastMark_ = true;
  bool singleMark_ = false;
  bool testMode_ = false;
  bool overlayTap_ = false;
  bool directPut_ = false;
  bool presetPut_ = false;
  bool ignoreGameState_ = false;
  BKPanView* mirror_ = nullptr;

  std::vector<BKDolSpritePtr> dolSprites_;
  std::vector<BKDolSpritePtr> capturedSprites_;
  BKDolSpritePtr tentative_;
  bool tentativeIsExisting_ = false;
  BKPoint* pending_ = nullptr;
  varnok::scene::NodePtr passSprite_;

  std::vector<Poco::AutoPtr<BKCoord>> prevent_;
  std::vector<varnok::scene::SpritePtr> shields_;
  std::vector<uint8_t> checker_;
  std::vector<varnok::scene::NodePtr> checkerMarks_;
  bool checkerShown_ = false;
  bool resultShown_ = false;

  // Touch tracking.
  Poco::AutoPtr<varnok::scene::EventListenerTouchAllAtOnce> listener_;
  varnok::scene::ScrollView* scroll_ = nullptr;
  bool tracking_ = false;
  int trackedId_ = -1;
  varnok::scene::Vec2 startLocation_;
  bool moved_ = false;
  bool scrolling_ = false;
  int SimulTouchCount = 0;
};

using BKPanViewPtr = Poco::AutoPtr<BKPanView>;
