#pragma once
// What a board view tells its owner. Every call is made on the main thread, synchronously,
// from inside the view's operations; the owner may call back into the view (PutDol2Step).
// Every operation does nothing by default.
#include <cstdint>
#include <vector>

class BKPanView;
class BKPoint;

class BKPanViewDelegateProtocol {
 public:
  virtual ~BKPanViewDelegateProtocol() = default;

  // A tentative stone was shown (false), or the touched point holds a stone, which was
  // highlighted instead (true).
  virtual void onPutDol1st(BKPanView* view, bool onExistingStone) { (void)view, (void)onExistingStone; }
  // A preset stone was drawn; changedSeqs are the record's seqs of the stones it captured.
  virtual void onPrePutDol(BKPanView* view, int col, int row, int color, const std::vector<int16_t>& changedSeqs) {
    (void)view, (void)col, (void)row, (void)color, (void)changedSeqs;
  }
  virtual void onPrePutDolEnd(BKPanView* view) { (void)view; }
  // A stone was placed and drawn. flag is the caller's (false for the user's moves),
  // remainingTime the mover's remaining seconds, seq and codeA/codeB the new move, changedSeqs
  // the record seqs of the stones it captured.
  virtual void onPutDol(BKPanView* view, bool flag, int remainingTime, int seq, uint8_t codeA, uint8_t codeB,
                        const std::vector<int16_t>& changedSeqs) {
    (void)view, (void)flag, (void)remainingTime, (void)seq, (void)codeA, (void)codeB, (void)changedSeqs;
  }
  // A direct placement was refused because the device is offline (never in test mode).
  virtual void onCantPutDol(BKPanView* view) { (void)view; }
  // A pass was made.
  virtual void onPassDol(BKPanView* view, int seq, uint8_t codeA, uint8_t codeB, bool flag, int remainingTime) {
    (void)view, (void)seq, (void)codeA, (void)codeB, (void)flag, (void)remainingTime;
  }
  // A second pass in a row ended the game.
  virtual void onCalcEnd(BKPanView* view) { (void)view; }
  // A touch ended on the board (no curtain shown / curtain shown).
  virtual void onTouchPan(BKPanView* view) { (void)view; }
  virtual void onTouchCurtainPan(BKPanView* view) { (void)view; }
  // That touch hit an intersection.
  virtual void onTouchPanPoint(BKPanView* view, BKPoint* point) { (void)view, (void)point; }
  // The board handled a touch on an intersection (also while locked).
  virtual void onTouchPanPointAfter(BKPanView* view, BKPoint* point) { (void)view, (void)point; }
  virtual void onDelPan(BKPanView* view) { (void)view; }
  virtual void onDrawPan(BKPanView* view) { (void)view; }
  virtual void onMatchRemakeCurtainEnd(BKPanView* view) { (void)view; }
  virtual void onNewGame(BKPanView* view) { (void)view; }
  virtual void onCancelMatch(BKPanView* view) { (void)view; }
  virtual void onGiboSave(BKPanView* view) { (void)view; }
  virtual void onGiboDel(BKPanView* view) { (void)view; }
  // An owner's PutDol was refused by the record (errorCode: -1001 occupied, -1003 ko, -1004
  // suicide, -1000 off the board, -1005 record full); the board and its colour are unchanged.
  virtual void onPutDolRefused(BKPanView* view, int col, int row, int color, int errorCode, bool flag) {
    (void)view, (void)col, (void)row, (void)color, (void)errorCode, (void)flag;
  }
};
