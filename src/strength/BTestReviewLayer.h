#pragma once
// The review of one finished test board, opened from the end screen: the board stepping move
// by move through its game file, and a graph of the student's worth per move (bars below the
// line are losses) with the three biggest mistakes marked; tapping a mistake shows its move.
#include <Poco/AutoPtr.h>

#include <vector>

#include "board/BKPanView.h"
#include "board/GameSgf.h"
#include "platform/scene/DrawNode.h"
#include "platform/scene/Label.h"
#include "ui/ModalLayer.h"

class BTestReviewLayer : public ModalLayer {
 public:
  // The review of board number boardNumber (1-based, for the title); null with a log line when
  // the game cannot be shown (a size other than 9, 13 or 19, or a move the rules refuse).
  static Poco::AutoPtr<BTestReviewLayer> create(const SgfGame& game, int boardNumber);

  // Indexes into game.moves of the student's (black's) measured moves with the largest losses
  // (worth x stage weight below 0), largest first, at most count of them.
  static std::vector<int> BiggestMistakes(const SgfGame& game, int count = 3);

  // Shows the board after the first n moves (0: only the prepared stones), n held to the game.
  void ShowMove(int n);
  // The number of moves shown.
  int CurrentMove() const { return shown_; }
  // The board view of the position shown.
  BKPanView* Board() const { return const_cast<BKPanView*>(board_.get()); }

  std::string describe() const override { return "BTestReviewLayer"; }

 protected:
  BTestReviewLayer() = default;
  ~BTestReviewLayer() override = default;

 private:
  bool Build(const SgfGame& game, int boardNumber);
  void DrawGraph();
  void AddButton(const std::string& picture, float x, float y, std::function<void()> onPress);

  SgfGame game_;
  std::vector<int> mistakes_;
  int shown_ = -1;
  varnok::scene::Node* panel_ = nullptr;
  Poco::AutoPtr<BKPanData> record_;
  Poco::AutoPtr<BKPanView> board_;
  varnok::scene::Label* moveLabel_ = nullptr;
  varnok::scene::DrawNode* graph_ = nullptr;
  varnok::scene::DrawNode* cursor_ = nullptr;
};
