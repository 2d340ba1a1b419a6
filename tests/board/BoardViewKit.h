#pragma once
// Drives a board view as a person would: a headless scene on virtual time, the view in it,
// taps and drags through the event dispatcher, an owner that writes down every call, and
// ASCII diagrams of what the board shows and what the record holds.
#include <memory>
#include <string>
#include <vector>

#include "board/BKPanView.h"
#include "platform/scene/SceneTestKit.h"

namespace boardtest {

// Writes down every delegate call as a short line ("onPutDol flag=0 seq=3 changed=1").
class Recorder : public BKPanViewDelegateProtocol {
 public:
  std::vector<std::string> calls;
  // How often a call starting with `name` was made.
  int Count(const std::string& name) const;
  // The calls that start with `name`.
  std::vector<std::string> Named(const std::string& name) const;

  void onPutDol1st(BKPanView*, bool onExisting) override;
  void onPrePutDol(BKPanView*, int col, int row, int color, const std::vector<int16_t>& changed) override;
  void onPutDol(BKPanView*, bool flag, int remainingTime, int seq, uint8_t a, uint8_t b,
                const std::vector<int16_t>& changed) override;
  void onCantPutDol(BKPanView*) override;
  void onPassDol(BKPanView*, int seq, uint8_t a, uint8_t b, bool flag, int remainingTime) override;
  void onCalcEnd(BKPanView*) override;
  void onTouchPan(BKPanView*) override;
  void onTouchCurtainPan(BKPanView*) override;
  void onTouchPanPoint(BKPanView*, BKPoint* p) override;
  void onTouchPanPointAfter(BKPanView*, BKPoint* p) override;
  void onPutDolRefused(BKPanView*, int col, int row, int color, int code, bool flag) override;
};

// A scene with one board view in it, unlocked, its owner a Recorder.
class BoardScreen {
 public:
  struct Options {
    int size = 9;
    bool direct = true;         // one tap places (the test board's way)
    bool landscape = false;     // 1920 x 1080 design instead of 1080 x 1920
    float scale = 1.f;          // the view's scale
    bool inScrollView = false;  // the view inside a vertical scroll view
    bool art = true;            // the generated pictures (else the board draws shapes)
    bool plain = false;         // a plain board (numbers, triangle mark, no test modes)
  };
  explicit BoardScreen(const Options& o);
  explicit BoardScreen(int size, bool direct = true);
  ~BoardScreen();

  varnok::scene::testkit::Harness& harness() { return *harness_; }
  BKPanView* view() const { return varnok::scene::RawPtr(view_); }
  BKPanData* record() const { return view_->GetPanData(); }
  varnok::scene::Node* scrollNode() const { return varnok::scene::RawPtr(scroll_); }
  Recorder rec;

  // The world position of an intersection.
  varnok::scene::Vec2 World(int col, int row) const;
  // A tap on an intersection (touch id 1 unless given).
  void Tap(int col, int row, int touchId = 1);
  // Plays the stones of a diagram as preset stones (black ones first).
  void Preset(const std::vector<std::string>& diagram);

  // What the board shows: 'X' black, 'O' white, '.' empty, first line the top row. Only the
  // record's stones count; the tentative stone shows as 'x' / 'o'.
  std::vector<std::string> Shown() const;
  // The record's living stones in the same form.
  std::vector<std::string> Recorded() const;

 private:
  std::vector<std::string> savedPaths_;
  std::string savedGenerated_;
  std::unique_ptr<varnok::scene::testkit::Harness> harness_;
  BKPanViewPtr view_;
  varnok::scene::NodePtr scroll_;
};

// Empty when the stone sprites on the board equal the record's living stones point for point
// (colour, seq, position at the point's centre, one sprite per point), and the record equals
// the engine's position; else a description of the first differences.
std::string CheckSpritesMatchRecord(const BKPanView& view);

// The stones of an ASCII diagram (first line the top row): 'X' black, 'O' white.
struct DiagramStone {
  int col, row, color;
};
std::vector<DiagramStone> ParseDiagram(const std::vector<std::string>& rows);

}  // namespace boardtest
