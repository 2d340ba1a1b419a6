/*
 * Shows a finished game move by move on a board view, with a graph of the graded worth of colour
 * 0's moves and shortcuts to its biggest losses. Build first proves that the whole game can be
 * replayed, then lays out the panel, draws the graph once and shows the final position. Every
 * button ends in ShowMove, which rebuilds the board from the first n moves and shifts the cursor
 * over the graph. Mistakes are kept as indexes from 0, while ShowMove takes a count of moves
 * played, so the two differ by one.
 */
#include "strength/BTestReviewLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "ui/ControlButtons.h"
#include "ui/ModalLayer.h"
#include "ui/NodeHelpers.h"
#include "ui/ScreenPieces.h"

using namespace varnok::scene;

namespace {

// Layout in the panel's points (a 1000 x 1760 panel on the 1080 x 1920 portrait screen).
constexpr float kPanelW = 1000, kPanelH = 1760;
// The board covers y 685 to 1565 (1125 plus and minus 440), which leaves the move text at 630 and
// the buttons at 550 clear beneath it.
constexpr float kBoardSide = 880, kBoardCentreY = 1125;
constexpr float kGraphLeft = 60, kGraphRight = 940, kGraphBottom = 190, kGraphTop = 440;
constexpr float kMistakeY = 95;
// The middle of the picture's title band (14 to 184 below its top edge): the title and the
// OK button stand on it, inside the frame drawn along the edge.
constexpr float kTitleBandY = kPanelH - 99;
const Color4B kLossColour(200, 60, 50, 255), kGainColour(60, 150, 80, 255), kAxisColour(90, 70, 50, 255);

// A worth of -3 at stage weight 2 counts as -6; a weight of 0 or less counts as 1. An ungraded
// move gives 0, the same as a move graded 0, so callers that must tell them apart test worth
// itself.
int GradedWorth(const SgfMove& m) { return m.worth ? *m.worth * std::max(1, m.stageWeight) : 0; }

// The middle of the move's slot. With 40 moves a slot is 22 wide, so the first bar stands at 71
// and the last at 929. The cursor and the mistake numbers use it as well, which keeps them lined
// up with the bars. The lower bound of 1 avoids dividing by zero for an empty game.
float BarX(size_t index, size_t moves) {
  return kGraphLeft + (static_cast<float>(index) + 0.5f) * (kGraphRight - kGraphLeft) / static_cast<float>(std::max<size_t>(1, moves));
}

Poco::AutoPtr<Label> MakeText(const std::string& text, float size, const Color4B& colour) {
  Poco::AutoPtr<Label> l = Label::createWithTTF(text, GetDefaultFontName(), size);
  l->setTextColor(colour);
  l->setAnchorPoint(Vec2(0.5f, 0.5f));
  return l;
}

}  // namespace

// Null when the game has an unplayable size or cannot be replayed, so the caller has to check
// before adding the layer.
Poco::AutoPtr<BTestReviewLayer> BTestReviewLayer::create(const SgfGame& game, int boardNumber) {
  Poco::AutoPtr<BTestReviewLayer> layer(new BTestReviewLayer());
  if (!layer->Build(game, boardNumber)) return {};
  // Like the other popups: 0.6 on the turned screen (the panel is taller than it), then the
  // tablet scale; it is centred at that scale when attached.
  if (!IsPortraitScreen()) layer->setScale(0.6f);
  SetIPadScale(layer.get());
  return layer;
}

// Returns indexes into game.moves, worst first. Worths of -2, -8 and -8 with a count of 2 give the
// two -8 moves in playing order. Fewer losses than asked for give a shorter list, and a negative
// count gives an empty one.
std::vector<int> BTestReviewLayer::BiggestMistakes(const SgfGame& game, int count) {
  std::vector<int> losses;
  for (size_t i = 0; i < game.moves.size(); ++i)
    if (game.moves[i].color == 0 && GradedWorth(game.moves[i]) < 0) losses.push_back(static_cast<int>(i));
  // Equal losses keep their order in the game, so the earlier mistake is listed first.
  std::stable_sort(losses.begin(), losses.end(),
                   [&](int a, int b) { return GradedWorth(game.moves[a]) < GradedWorth(game.moves[b]); });
  if (static_cast<int>(losses.size()) > count) losses.resize(static_cast<size_t>(std::max(0, count)));
  return losses;
}

bool BTestReviewLayer::Build(const SgfGame& game, int boardNumber) {
  if (!BKPanView::IsPlayableSize(game.size)) {
    VLOG("a board of %d lines cannot be reviewed", game.size);
    return false;
  }
  std::string error;
  // The record is thrown away; the replay only shows that the game is valid. It comes before any
  // node is made, so a refused game leaves nothing half built.
  if (!RecordFromSgf(game, &error)) {
    VLOG("the board cannot be reviewed: %s", error.c_str());
    return false;
  }
  // A copy, because the buttons go on using the game after the caller's object is gone.
  game_ = game;
  mistakes_ = BiggestMistakes(game_);

  Poco::AutoPtr<Sprite> panel = PictureOrStandIn("review_bg.png");
  if (panel->getContentSize().width < 1) panel->setContentSize(Size(kPanelW, kPanelH));
  const Size size = panel->getContentSize();
  setContentSize(size);
  panel->setAnchorPoint(Vec2(0.5f, 0.5f));
  panel->setPosition(Vec2(size.width / 2, size.height / 2));
  addChild(panel.get());
  SetDialogPicture(panel.get());
  panel_ = panel.get();

  auto title = MakeText(FormatMessageString("test.review.title", {boardNumber}), 48, Color4B(250, 235, 200, 255));
  title->setAnchorPoint(Vec2(0, 0.5f));
  title->setPosition(Vec2(60, kTitleBandY));
  panel_->addChild(title.get());
  auto close = ButtonOrStandIn(GetImageNameByLang("btn_check.png"), {}, [this] { onBackKey(); });
  close->setPosition(Vec2(kPanelW - 160, kTitleBandY));
  panel_->addChild(close.get());

  auto moveLabel = MakeText("", 40, Color4B(250, 235, 200, 255));
  moveLabel->setPosition(Vec2(kPanelW / 2, 630));
  panel_->addChild(moveLabel.get());
  moveLabel_ = moveLabel.get();

  const int last = static_cast<int>(game_.moves.size());
  AddButton("review_btn_first.png", 230, 550, [this] { ShowMove(0); });
  AddButton("review_btn_prev.png", 410, 550, [this] { ShowMove(shown_ - 1); });
  AddButton("review_btn_next.png", 590, 550, [this] { ShowMove(shown_ + 1); });
  AddButton("review_btn_last.png", 770, 550, [this, last] { ShowMove(last); });

  DrawGraph();
  for (size_t k = 0; k < mistakes_.size(); ++k) {
    const int move = mistakes_[k];
    // Places for three: k = 0, 1 and 2 stand at x 200, 500 and 800. A single mistake stands at
    // 200, not in the middle.
    const float x = kPanelW / 2 + (static_cast<float>(k) - 1.f) * 300.f;
    // One more than the index, so the board shows the position just after the mistake: index 11
    // shows 12 moves.
    AddButton("review_btn_mistake.png", x, kMistakeY, [this, move] { ShowMove(move + 1); });
    auto text = MakeText(FormatMessageString("test.review.mistake",
                                             {static_cast<int>(k + 1), move + 1, GradedWorth(game_.moves[static_cast<size_t>(move)])}),
                         32, Color4B(255, 255, 255, 255));
    text->setPosition(Vec2(x, kMistakeY));
    panel_->addChild(text.get(), 2);
  }
  // Comes last because ShowMove writes to the move label and the cursor, which have to exist by
  // then.
  ShowMove(last);
  return true;
}

void BTestReviewLayer::AddButton(const std::string& picture, float x, float y, std::function<void()> onPress) {
  auto button = MakeControlButton2(picture);
  // Without a button the panel simply lacks that control, and the rest of the review still opens.
  if (!button) return;
  // The picture's name up to the first dot, such as "review_btn_prev". The mistake buttons
  // therefore all share one name.
  button->setName(picture.substr(0, picture.find('.')));
  button->setAnchorPoint(Vec2(0.5f, 0.5f));
  button->setPosition(Vec2(x, y));
  button->addTargetWithActionForControlEvents(this, [onPress](Node*, ControlEvent) { onPress(); },
                                              kControlEventTouchUpInside);
  panel_->addChild(button.get(), 1);
}

void BTestReviewLayer::DrawGraph() {
  Poco::AutoPtr<DrawNode> graph = DrawNode::create();
  const size_t n = game_.moves.size();
  // Starts at 1 so that a game with no graded moves, or only zeros, does not divide by zero when
  // the bars are scaled.
  int biggest = 1;
  for (const auto& m : game_.moves)
    if (m.color == 0) biggest = std::max(biggest, std::abs(GradedWorth(m)));
  const float zero = (kGraphBottom + kGraphTop) / 2;
  // Bars keep clear of the graph's edges so a mistake's number fits below the longest one.
  const float half = (kGraphTop - kGraphBottom) / 2 - 30;
  graph->drawSolidRect(Vec2(kGraphLeft - 10, kGraphBottom - 10), Vec2(kGraphRight + 10, kGraphTop + 10),
                       Color4B(250, 244, 230, 255));
  graph->drawLine(Vec2(kGraphLeft, zero), Vec2(kGraphRight, zero), kAxisColour);
  // Seven tenths of a slot, so neighbouring bars stay apart: 15.4 wide for 40 moves. Very long
  // games stop at 2 so that the bars remain visible.
  const float barWidth = std::max(2.f, 0.7f * (kGraphRight - kGraphLeft) / static_cast<float>(std::max<size_t>(1, n)));
  for (size_t i = 0; i < n; ++i) {
    const auto& m = game_.moves[i];
    if (m.color != 0 || !m.worth) continue;
    const int w = GradedWorth(m);
    const float x = BarX(i, n);
    // Scaled to the largest worth in this game, so heights cannot be compared between games. A
    // worth of -6 where the largest is 12 reaches 47.5 below the axis. A graded 0 still gets 2
    // points, drawn upwards in the gain colour.
    const float h = std::max(2.f, half * static_cast<float>(std::abs(w)) / static_cast<float>(biggest));
    graph->drawSolidRect(Vec2(x - barWidth / 2, w < 0 ? zero - h : zero), Vec2(x + barWidth / 2, w < 0 ? zero : zero + h),
                         w < 0 ? kLossColour : kGainColour);
  }
  panel_->addChild(graph.get());
  graph_ = graph.get();
  // The cursor runs beneath the mistakes' numbers, which keep a rim of the graph's colour, so
  // the number of the move it stands on still reads.
  Poco::AutoPtr<DrawNode> cursor = DrawNode::create();
  panel_->addChild(cursor.get(), 1);
  cursor_ = cursor.get();
  for (size_t k = 0; k < mistakes_.size(); ++k) {
    const size_t i = static_cast<size_t>(mistakes_[k]);
    // The same scale as the bars, so each number sits 16 below the end of its own bar.
    const float h = half * static_cast<float>(std::abs(GradedWorth(game_.moves[i]))) / static_cast<float>(biggest);
    auto mark = MakeText(std::to_string(k + 1), 28, kLossColour);
    mark->enableOutline(Color4B(250, 244, 230, 255), 2);
    mark->setPosition(Vec2(BarX(i, n), zero - std::max(2.f, h) - 16));
    panel_->addChild(mark.get(), 1);
  }
  auto axis = MakeText(GetMessageString("test.review.graph"), 28, Color4B(250, 235, 200, 255));
  axis->setPosition(Vec2(kPanelW / 2, kGraphTop + 34));
  panel_->addChild(axis.get());
}

// Each step replays the game from the start and replaces the board view, so going back needs no
// undo.
void BTestReviewLayer::ShowMove(int n) {
  const int last = static_cast<int>(game_.moves.size());
  // Lets the previous and next buttons pass shown_ - 1 and shown_ + 1 unchecked. At either end the
  // clamped value equals shown_, and the call stops there without a rebuild.
  n = std::clamp(n, 0, last);
  if (n == shown_) return;
  SgfGame upTo = game_;
  upTo.moves.resize(static_cast<size_t>(n));
  std::string error;
  auto record = RecordFromSgf(upTo, &error);
  if (!record) return;  // the whole game was replayed at creation, so a prefix always is
  if (board_) board_->removeFromParent();
  board_ = BKPanView::createWithRecord(record.get(), false);
  // Set after board_ has been replaced, so the old view is given up before the record it was made
  // from.
  record_ = record;
  if (board_) {
    // Fits any board size to the same 880 points; the lower bound of 1 avoids dividing by a zero
    // width.
    const float scale = kBoardSide / std::max(1.f, board_->getContentSize().width);
    board_->setScale(scale);
    board_->SetLockFlag(true);
    board_->setAnchorPoint(Vec2(0, 0));
    board_->setPosition(Vec2((kPanelW - kBoardSide) / 2, kBoardCentreY - kBoardSide / 2));
    panel_->addChild(board_.get());
  }
  shown_ = n;
  moveLabel_->setString(FormatMessageString("test.review.move", {n, last}));
  cursor_->clear();
  if (n > 0) {
    // The cursor marks the last move played, hence n - 1. At the start position there is no such
    // move, and the cleared cursor stays empty.
    const float x = BarX(static_cast<size_t>(n - 1), game_.moves.size());
    cursor_->drawSegment(Vec2(x, kGraphBottom - 6), Vec2(x, kGraphTop + 6), 2, Color4B(40, 90, 200, 220));
  }
}
