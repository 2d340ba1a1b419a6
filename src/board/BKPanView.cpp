/*
 * Turns a game record into a board on the screen and keeps the two in step. MakeBackground builds
 * the board, its grid and its points, then draws the moves the record already holds. Moves, passes
 * and take-backs go to the record first; once it accepts, the stones it lists as changed are taken
 * off or put back. Index i of dolSprites_ belongs to the move with seq i, passes and captured
 * stones included, and most of the code here relies on that. A delegate hears of moves, and a
 * mirror view repeats stones and passes without recording them again.
 */
#include "board/BKPanView.h"

#include <atomic>

#include "engine/JSMain.h"
#include "engine/JSTypes.h"
#include "platform/core/Log.h"
#include "platform/scene/Actions.h"
#include "platform/scene/Director.h"
#include "platform/scene/DrawNode.h"
#include "settings/AppIni.h"
#include "settings/Language.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

namespace {

// Counts the views alive in the process; the constructor adds one and the destructor takes it off.
std::atomic<int> g_live{0};

const Color4B kBoardColour(222, 178, 96, 255);
const Color4B kLineColour(0, 0, 0, 255);

// The pass banner drawn as shapes: a bar in the passing side's colour with a stone on it.
SpritePtr ShapePassBanner(float boardWidth, bool black) {
  // All measures follow the board's width: a board 500 wide gives a bar of 300 x 100 with the
  // stone centred at (60, 50), radius 30. The stone and the frame take the opposite shade,
  // otherwise they would vanish in the bar.
  auto s = Sprite::create();
  const Size size(boardWidth * 0.6f, boardWidth * 0.2f);
  s->setContentSize(size);
  auto d = DrawNode::create();
  d->setContentSize(size);
  const Color4B bar = black ? Color4B(30, 30, 34, 235) : Color4B(246, 246, 242, 235);
  const Color4B edge = black ? Color4B(246, 246, 242, 255) : Color4B(30, 30, 34, 255);
  d->drawSolidRect(Vec2(0, 0), Vec2(size.width, size.height), bar);
  d->drawRect(Vec2(4, 4), Vec2(size.width - 4, size.height - 4), edge);
  d->drawDot(Vec2(size.height * 0.6f, size.height / 2), size.height * 0.3f, edge);
  s->addChild(RawPtr(d));
  return s;
}

}  // namespace

BKPanView::BKPanView() {
  g_live.fetch_add(1);
  // GetBKPointByPoint turns board positions into outer ones by scale and position alone, which
  // holds only while the anchor is (0, 0).
  setAnchorPoint(Vec2(0, 0));
  setContentSize(Size(0, 0));
}

BKPanView::~BKPanView() {
  RemoveListener();
  g_live.fetch_sub(1);
}

int BKPanView::LiveCount() { return g_live.load(); }

bool BKPanView::IsPlayableSize(int size) { return size == 9 || size == 13 || size == 19; }

// Returns null for a size outside 9, 13 and 19 or when the record or the board cannot be made. The
// display flags are set before MakeBackground because drawing the stones reads them.
Poco::AutoPtr<BKPanView> BKPanView::createTrainBig(int size) {
  if (!IsPlayableSize(size)) {
    VLOG("board size %d refused: a board has 9, 13 or 19 lines", size);
    return Poco::AutoPtr<BKPanView>();
  }
  Poco::AutoPtr<BKPanView> v(new BKPanView());
  v->numberView_ = false;
  v->lastMark_ = true;
  v->testMode_ = true;
  v->overlayTap_ = true;
  v->singleMark_ = true;
  // The record starts with a count of 1, which this pointer takes over; the view adds its own
  // reference in MakeBackground, so the record outlives this function.
  Poco::AutoPtr<BKPanData> record(BKPanData::create(size));
  if (!record) return Poco::AutoPtr<BKPanView>();
  record->SetExtraFlag(true);
  if (!v->MakeBackground(RawPtr(record), false)) return Poco::AutoPtr<BKPanView>();
  v->myColor_ = 0;
  return v;
}

Poco::AutoPtr<BKPanView> BKPanView::createTrainSmall(int size) {
  if (!IsPlayableSize(size)) {
    VLOG("board size %d refused: a board has 9, 13 or 19 lines", size);
    return Poco::AutoPtr<BKPanView>();
  }
  // Builds the big board first for its record and flags, then rebuilds the same view small over
  // that same record.
  Poco::AutoPtr<BKPanView> v = createTrainBig(size);
  if (v && !v->MakeBackground(v->GetPanData(), true)) return Poco::AutoPtr<BKPanView>();
  return v;
}

// The caller keeps its own reference to the record. The view's flags stay at their defaults,
// unlike in createTrainBig.
Poco::AutoPtr<BKPanView> BKPanView::createWithRecord(BKPanData* record, bool small) {
  Poco::AutoPtr<BKPanView> v(new BKPanView());
  if (!v->MakeBackground(record, small)) return Poco::AutoPtr<BKPanView>();
  return v;
}

// Every check comes before the old board is torn down, so a refused record leaves the view as it
// was. Header and engine must agree on the size, since points are laid out from one and legality
// is decided by the other.
bool BKPanView::MakeBackground(BKPanData* record, bool small) {
  if (record == nullptr) {
    VLOG("no record: no board is built");
    return false;
  }
  const int n = record->Header()->panSize;
  if (!IsPlayableSize(n) || record->Engine() == nullptr || record->Engine()->GetSize() != n) {
    // A size from outside would index past the 19 x 19 arrays or divide by zero (n = 1).
    VLOG("board size %d refused: a board has 9, 13 or 19 lines", n);
    return false;
  }
  // The true adds a reference instead of taking over the caller's.
  Poco::AutoPtr<BKPanData> keep(record, true);
  RemoveBackgroundSprite();
  record_ = keep;
  // Must be set before any stone is drawn: each sprite receives this count when it is created and
  // uses it for its number and marks.
  presetCount_ = record->Header()->handicapCount;
  MySmallFlag = small;
  size_ = n;

  const std::string name = small ? "board_small.png" : "board_big.png";
  board_ = createSprite(name);
  if (!board_) {
    board_ = Sprite::create();
    const float side = small ? kShapeBoardSize / 2 : kShapeBoardSize;
    board_->setContentSize(Size(side, side));
    auto wood = DrawNode::create();
    wood->setContentSize(board_->getContentSize());
    wood->drawSolidRect(Vec2(0, 0), Vec2(side, side), kBoardColour);
    board_->addChild(RawPtr(wood), -10);
  }
  board_->setAnchorPoint(Vec2(0, 0));
  board_->setPosition(0, 0);
  setContentSize(board_->getContentSize());
  addChild(RawPtr(board_), 0);
  // Sets spacing_ and fills points_, both of which placing stones needs, so it has to run before
  // RedrawRecordStones.
  DrawLinePoint(n);
  // With handicap stones white moves first. If the record already holds moves, RedrawRecordStones
  // replaces this with the side opposite the last move.
  currentColor_ = presetCount_ != 0 ? 1 : 0;
  RedrawRecordStones();
  return true;
}

bool BKPanView::MakeBackground(bool small) { return MakeBackground(RawPtr(record_), small); }

// Lets go of everything that belongs to the old board. pending_ points into points_, which
// MakeBKPoint frees on the next build, so it must not survive.
void BKPanView::RemoveBackgroundSprite() {
  if (board_) board_->removeFromParent();
  board_ = nullptr;
  dolSprites_.clear();
  capturedSprites_.clear();
  tentative_ = nullptr;
  tentativeIsExisting_ = false;
  pending_ = nullptr;
  passSprite_ = nullptr;
  shields_.clear();
  checkerMarks_.clear();
  checkerShown_ = false;
  resultShown_ = false;
}

void BKPanView::DrawLinePoint(int n) {
  const float w = board_->getContentSize().width;
  const BKGridGeometry g = GridGeometry(w, n, AppIni::getInstance()->ResolutionType);
  margin_ = g.margin;
  spacing_ = g.spacing;
  lineWidth_ = g.lineWidth;
  starScale_ = g.starScale;
  auto grid = DrawNode::create();
  grid->setContentSize(board_->getContentSize());
  for (int i = 0; i < n; ++i) {
    const float y = margin_ + static_cast<float>(i) * spacing_;
    grid->drawSegment(Vec2(margin_, y), Vec2(w - margin_, y), lineWidth_ / 2, kLineColour);
  }
  for (int i = 0; i < n; ++i) {
    const float x = margin_ + static_cast<float>(i) * spacing_;
    grid->drawSegment(Vec2(x, margin_), Vec2(x, w - margin_), lineWidth_ / 2, kLineColour);
  }
  board_->addChild(RawPtr(grid), 1);
  // The star loop below looks its positions up in points_, so the points have to exist first.
  MakeBKPoint(n);
  for (const auto& [c, r] : StarPoints(n)) {
    const BKPoint* p = GetBKPointByColRow(c, r);
    if (!p) continue;
    NodePtr star;
    if (SpritePtr pic = createSprite("circle-10.png")) {
      pic->setScale(starScale_);
      // duplicate() adds a reference for star to own; without it pic and star would both release
      // the same one.
      star = NodePtr(pic.duplicate());
    } else {
      auto dot = DrawNode::create();
      // The content size makes the centre anchor set below fall on the middle of the dot.
      dot->setContentSize(Size(10, 10));
      dot->drawDot(Vec2(5, 5), 5, kLineColour);
      dot->setScale(starScale_);
      star = NodePtr(dot.duplicate());
    }
    star->setAnchorPoint(Vec2(0.5f, 0.5f));
    star->setPosition(p->centre);
    board_->addChild(RawPtr(star), 2);
  }
}

BKGridGeometry BKPanView::GridGeometry(float w, int n, int resolutionType) {
  BKGridGeometry g;
  // One line or none would divide by zero below; the defaults are returned instead.
  if (n < 2) return g;
  // The margin is 0.6 of an even division and the lines share the rest. For w = 540 and n = 19:
  // margin 540 / 18 * 0.6 = 18, spacing (540 - 36) / 18 = 28. As 540 is not above the limit, lines
  // are 1 wide and stars half size.
  g.margin = w / static_cast<float>(n - 1) * 0.6f;
  g.spacing = (w - 2 * g.margin) / static_cast<float>(n - 1);
  g.lineWidth = w > 540 ? static_cast<float>(resolutionType + 1) : 1.f;
  g.starScale = w > 540 ? 1.f : 0.5f;
  return g;
}

// Fills the points row by row, the order GetBKPointByColRow computes its index from. Each point is
// allocated on its own, so its address stays valid while the vector grows.
void BKPanView::MakeBKPoint(int n) {
  points_.clear();
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col)
      points_.push_back(std::make_unique<BKPoint>(
          col, row, Vec2(margin_ + static_cast<float>(col) * spacing_, margin_ + static_cast<float>(row) * spacing_),
          spacing_));
}

// Zero-based (column, row) pairs. The default serves 9 lines: 2 and 9 - 3 = 6 give the four corner
// stars.
std::vector<std::pair<int, int>> BKPanView::StarPoints(int n) {
  switch (n) {
    case 19: {
      std::vector<std::pair<int, int>> out;
      for (int c : {3, 9, 15})
        for (int r : {3, 9, 15}) out.emplace_back(c, r);
      return out;
    }
    case 13: return {{3, 3}, {3, 9}, {9, 3}, {9, 9}, {6, 6}};
    case 11: return {{2, 2}, {2, 8}, {8, 2}, {8, 8}, {5, 5}};
    case 7: return {{3, 3}};
    case 5: return {{2, 2}};
    default: return {{2, 2}, {2, n - 3}, {n - 3, 2}, {n - 3, n - 3}};
  }
}

BKPoint* BKPanView::GetBKPointByColRow(int col, int row) const {
  // The column needs its own check: on 19 lines column 19 of row 0 would give index 19, which is
  // column 0 of row 1.
  if (col < 0 || row < 0 || col >= size_ || row >= size_) return nullptr;
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(size_) + static_cast<size_t>(col);
  return i < points_.size() ? points_[i].get() : nullptr;
}

// Expects p in the space of the view's own position. Hit areas are scaled and shifted to match,
// and the first one containing p wins; null when p misses them all.
BKPoint* BKPanView::GetBKPointByPoint(const Vec2& p) const {
  const float sx = getScaleX(), sy = getScaleY();
  const Vec2 pos = getPosition();
  for (const auto& pt : points_) {
    const Rect r(pt->hit.origin.x * sx + pos.x, pt->hit.origin.y * sy + pos.y, pt->hit.size.width * sx,
                 pt->hit.size.height * sy);
    if (r.containsPoint(p)) return pt.get();
  }
  return nullptr;
}

BKDolSpritePtr BKPanView::NewDolSprite(int color, int seq) const {
  const bool classic = record_ && record_->Header()->gameId2 == 1;
  return BKDolSprite::create(color, seq, presetCount_, MySmallFlag, classic, singleMark_);
}

// Serves new stones and stones coming back after a take-back. The sprite remembers its point for
// that return, and the parent check keeps it from being added twice. Layer 10 lies above the lines
// (1) and stars (2) and below the pass banner (20).
void BKPanView::PlaceDolSprite(BKDolSprite* s, BKPoint* point) {
  s->setPosition(point->centre);
  s->ResizeDolSprite(spacing_);
  s->SetPoint(point);
  if (board_ && !s->getParent()) board_->addChild(s, 10);
}

void BKPanView::RedrawRecordStones() {
  // A view made over a record that already holds moves shows them as they stand.
  if (!record_) return;
  const auto& moves = record_->Moves();
  int lastStone = -1;
  for (const auto& d : moves) {
    // Passes and captured stones get a sprite too, though it is not put on the board, so that
    // index and seq stay equal.
    BKDolSpritePtr s = NewDolSprite(d->color, d->seq);
    if (d->isStone) {
      if (d->played) s->ViewSeqLabel(numberView_);
      if (d->alive) {
        BKPoint* p = GetBKPointByColRow(d->col, d->row);
        if (p) PlaceDolSprite(RawPtr(s), p);
      }
    }
    lastStone = d->seq;
    dolSprites_.push_back(s);
  }
  // lastStone is the seq of the last move of either kind, so when the record ends with a pass no
  // stone is marked.
  if (lastStone >= 0 && lastMark_) {
    const auto& d = moves[static_cast<size_t>(lastStone)];
    if (d->isStone && d->played && d->alive) dolSprites_.back()->ViewCurLabel(true);
  }
  if (!moves.empty()) currentColor_ = moves.back()->color == 0 ? 1 : 0;
}

BKDolSprite* BKPanView::GetAliveDolSprite(int col, int row) const {
  if (!record_) return nullptr;
  const BKDolData* d = record_->GetDolAlive(col, row);
  if (!d || d->seq < 0 || static_cast<size_t>(d->seq) >= dolSprites_.size()) return nullptr;
  return RawPtr(dolSprites_[static_cast<size_t>(d->seq)]);
}

// Captured stones are updated as well, so one that returns to the board shows the current setting.
void BKPanView::SetNumberView(bool on) {
  numberView_ = on;
  if (!record_) return;
  for (size_t i = 0; i < dolSprites_.size(); ++i) {
    const BKDolData* d = record_->GetDol(static_cast<int>(i));
    if (d && d->isStone && d->played && dolSprites_[i]) dolSprites_[i]->ViewSeqLabel(on);
  }
}

// seq is the new move; the mark is taken from the one before it. With 2 preset stones, seq 2
// follows a preset stone and nothing is done, while seq 3 clears the mark of move 2.
void BKPanView::HidePrevLastMark(int seq) {
  if (presetCount_ < seq && seq >= 1 && static_cast<size_t>(seq - 1) < dolSprites_.size() &&
      dolSprites_[static_cast<size_t>(seq - 1)])
    dolSprites_[static_cast<size_t>(seq - 1)]->ViewCurLabel(false);
}

// Runs after the record has taken the move, whose seq is therefore the count less one.
void BKPanView::PutDolReal(BKPoint* point) {
  const int seq = static_cast<int>(record_->Moves().size()) - 1;
  BKDolSpritePtr s = NewDolSprite(currentColor_, seq);
  if (lastMark_) s->ViewCurLabel(true);
  s->ViewSeqLabel(numberView_);
  PlaceDolSprite(RawPtr(s), point);
  // Brings the list to exactly seq entries, so that the push lands at index seq.
  dolSprites_.resize(static_cast<size_t>(seq));
  dolSprites_.push_back(s);
  HidePrevLastMark(seq);
  capturedSprites_.clear();
  // The changed seqs are the stones this move captured. They leave the board but stay in
  // dolSprites_, from where TakeBack can put them back.
  for (int16_t c : record_->ChangedSeqs()) {
    if (c < 0 || static_cast<size_t>(c) >= dolSprites_.size() || !dolSprites_[static_cast<size_t>(c)]) continue;
    BKDolSpritePtr dead = dolSprites_[static_cast<size_t>(c)];
    capturedSprites_.push_back(dead);
    dead->removeFromParent();
  }
  currentColor_ = currentColor_ == 0 ? 1 : 0;
}

// Returns 1 or the record's error code. With mirrored set the record already holds the move, so
// only the drawing is done.
int BKPanView::PutDolByBKPoint(BKPoint* point, int color, bool flag, bool mirrored) {
  if (!point || !record_) return JSEngine::JS_ERR_OUT_OF_BOARD;
  const int before = currentColor_;
  if (!mirrored) {
    const int r = record_->PutDolColor(point->col, point->row, color);
    if (r < 1) {
      // The colour belongs to the side still to move: a refused stone must not hand the
      // user's next tap to the other colour.
      currentColor_ = before;
      return r;
    }
  }
  RemovePassDolSprite(mirrored);
  pending_ = point;
  // PutDolReal draws in currentColor_ and then hands the turn over, so the colour has to be set
  // before it.
  currentColor_ = color == 1 ? 1 : 0;
  PutDolReal(point);
  const BKDolData* d = record_->GetLastDol();
  // Called once the stone is drawn and the captures are gone, but before the mirror has followed.
  if (delegate_ && d) {
    const PanInfo2* h = record_->Header();
    delegate_->onPutDol(this, flag, color == 0 ? h->blackRemainTime : h->whiteRemainTime, d->seq, d->GetCodeA(),
                        d->GetCodeB(), record_->ChangedSeqs());
  }
  // Each view has its own points and spacing, so the mirror looks up its own point. The final true
  // stops it from recording the stone again or passing it on.
  if (mirror_ && !mirrored) mirror_->PutDolByBKPoint(mirror_->GetBKPointByColRow(point->col, point->row), color,
                                                     flag, true);
  RemoveTentative();
  pending_ = nullptr;
  return 1;
}

int BKPanView::PutDol(int col, int row, int color, bool flag) {
  BKPoint* point = GetBKPointByColRow(col, row);
  const int r = point ? PutDolByBKPoint(point, color, flag, false) : JSEngine::JS_ERR_OUT_OF_BOARD;
  // Only this entry reports a refusal to the delegate; callers of PutDolByBKPoint get just the
  // code.
  if (r < 1) {
    VLOG("refused col=%d row=%d colour=%d: %d", col, row, color, r);
    if (delegate_) delegate_->onPutDolRefused(this, col, row, color, r, flag);
  }
  return r;
}

// Plays the waiting point for the side to move. If the record refuses, pending_ is kept; on
// success it is cleared.
void BKPanView::PutDol2Step() {
  if (!pending_) return;
  PutDolByBKPoint(pending_, currentColor_, false, false);
}

int BKPanView::PrevPutDolColor(int col, int row, int color) {
  currentColor_ = color == 1 ? 1 : 0;
  return PrevPutDol(col, row);
}

// Unlike a played stone, a preset stone does not hand over the turn, so several of one colour can
// be laid in a row.
int BKPanView::PrevPutDol(int col, int row) {
  BKPoint* point = GetBKPointByColRow(col, row);
  if (!point || !record_) return JSEngine::JS_ERR_OUT_OF_BOARD;
  const int r = record_->PrevDol(col, row, currentColor_);
  if (r < 0) return r;
  const int seq = static_cast<int>(record_->Moves().size()) - 1;
  // Preset stones laid before the first played move are not counted by the move numbers.
  if (seq == presetCount_) presetCount_ = seq + 1;
  // Created after the count is raised, so the sprite knows it is preset. Two stones laid at seqs 0
  // and 1 raise the count to 2, and the first played stone, seq 2, gets number 2 - 2 + 1 = 1.
  BKDolSpritePtr s = NewDolSprite(currentColor_, seq);
  PlaceDolSprite(RawPtr(s), point);
  dolSprites_.resize(static_cast<size_t>(seq));
  dolSprites_.push_back(s);
  capturedSprites_.clear();
  for (int16_t c : record_->ChangedSeqs()) {
    if (c < 0 || static_cast<size_t>(c) >= dolSprites_.size() || !dolSprites_[static_cast<size_t>(c)]) continue;
    capturedSprites_.push_back(dolSprites_[static_cast<size_t>(c)]);
    dolSprites_[static_cast<size_t>(c)]->removeFromParent();
  }
  if (delegate_) delegate_->onPrePutDol(this, col, row, currentColor_, record_->ChangedSeqs());
  return 1;
}

// With flag set, a second pass in a row is recorded and reported like the first instead of ending
// the game.
void BKPanView::PassDol(bool flag, bool mirrored) {
  if (!record_) return;
  capturedSprites_.clear();
  const BKDolData* last = record_->GetLastDol();
  bool endsGame = false;
  if (!mirrored) {
    if (!flag && last && !last->isStone && delegate_) {
      // The second pass in a row: outside test mode the owner counts without a recorded pass.
      if (!testMode_) {
        delegate_->onCalcEnd(this);
        return;
      }
      // In test mode the second pass is still recorded and drawn; the owner then gets onCalcEnd in
      // place of onPassDol.
      endsGame = true;
    }
    if (record_->PassDol(currentColor_) < 1) {
      VLOG("pass refused: %d", record_->LastError());
      return;
    }
  }
  const int seq = static_cast<int>(record_->Moves().size()) - 1;
  // Kept because currentColor_ changes sides before the remaining time is chosen.
  const int color = currentColor_;
  BKDolSpritePtr entry = NewDolSprite(color, seq);
  // An empty record gives seq -1, which as an unsigned size would be enormous, hence the floor of
  // 0.
  dolSprites_.resize(static_cast<size_t>(std::max(seq, 0)));
  dolSprites_.push_back(entry);
  HidePrevLastMark(seq);
  if (!MySmallFlag) ShowPassBanner();
  VLOG("BKPanView::PassDol MySmallFlag  %d", MySmallFlag ? 1 : 0);
  currentColor_ = currentColor_ == 0 ? 1 : 0;
  if (endsGame) {
    delegate_->onCalcEnd(this);
    return;
  }
  const BKDolData* d = record_->GetLastDol();
  if (delegate_ && d) {
    const PanInfo2* h = record_->Header();
    delegate_->onPassDol(this, d->seq, d->GetCodeA(), d->GetCodeB(), flag,
                         color == 0 ? h->blackRemainTime : h->whiteRemainTime);
  }
  if (mirror_ && !mirrored) mirror_->PassDol(flag, true);
}

// A locked or curtained board ignores the request. The old banner slides out before the pass
// brings in a new one.
void BKPanView::PassDolCheck(bool flag) {
  VLOG("BKPanView::PassDolCheck MyLockFlag  %d  MyCurtainFlag %d", MyLockFlag ? 1 : 0, MyCurtainFlag ? 1 : 0);
  if (MyLockFlag || MyCurtainFlag) return;
  RemovePassDolSprite(false);
  PassDol(flag, false);
}

void BKPanView::ShowPassBanner() {
  if (!board_) return;
  if (passSprite_) {
    passSprite_->removeFromParent();
    passSprite_ = nullptr;
  }
  // The side is read from the record's last move, so the pass must already be recorded.
  const bool black = record_->GetLastDolColor() == 0;
  const float w = board_->getContentSize().width, h = board_->getContentSize().height;
  // The banner carries a word, so it comes from the language's picture folder when it has one.
  SpritePtr banner = createSprite(GetImageNameByLang(black ? "mpbattle_pass_bk.png" : "mpbattle_pass_wh.png"));
  if (!banner) banner = ShapePassBanner(w, black);
  banner->setAnchorPoint(Vec2(0.5f, 0.5f));
  banner->setPosition(w / 2, h / 2);
  // Starts invisible, for FadeIn to bring it up over 0.3 seconds.
  banner->setOpacity(0);
  banner->runAction(FadeIn::create(0.3f).get());
  board_->addChild(RawPtr(banner), 20);
  passSprite_ = NodePtr(banner.duplicate());
}

// The mirror is asked first, so its banner goes even when this view shows none. The result, 1 or
// 0, speaks only for this view.
int BKPanView::RemovePassDolSprite(bool mirrored) {
  if (mirror_ && !mirrored) mirror_->RemovePassDolSprite(true);
  if (!passSprite_) return 0;
  NodePtr banner = passSprite_;
  // While it slides it no longer counts as shown.
  passSprite_ = nullptr;
  const float w = board_ ? board_->getContentSize().width : 0;
  // Ends a fade-in that may still be running before the slide starts; the banner then moves one
  // board width and removes itself.
  banner->stopAllActions();
  banner->runAction(Sequence::create({MoveBy::create(0.3f, Vec2(w, 0)).get(), RemoveSelf::create().get()}).get());
  return 1;
}

int BKPanView::TakeBack() {
  if (!record_ || record_->Moves().empty()) return 0;
  // The extra reference keeps the move readable after the record has dropped it; its kind and
  // colour are needed further down.
  const Poco::AutoPtr<BKDolData> last(record_->GetLastDol(), true);
  const int r = record_->TakeBack();
  // A refusal, such as -100 for a preset stone, leaves the view untouched. Preset stones thus
  // stay, and presetCount_ need not be lowered.
  if (r < 0) return r;
  RemoveTentative();
  pending_ = nullptr;
  capturedSprites_.clear();
  if (!dolSprites_.empty()) {
    if (dolSprites_.back()) dolSprites_.back()->removeFromParent();
    dolSprites_.pop_back();
  }
  // Here the changed seqs are the stones that came back to life; a sprite that remembers its point
  // and is off the board returns there.
  for (int16_t c : record_->ChangedSeqs()) {
    if (c < 0 || static_cast<size_t>(c) >= dolSprites_.size() || !dolSprites_[static_cast<size_t>(c)]) continue;
    BKDolSprite* s = RawPtr(dolSprites_[static_cast<size_t>(c)]);
    if (s->GetPoint() && !s->getParent()) PlaceDolSprite(s, s->GetPoint());
  }
  if (!last->isStone) RemovePassDolSprite(true);
  // The move now last shows the last-move mark again.
  const BKDolData* now = record_->GetLastDol();
  if (lastMark_ && now && now->isStone && now->played && now->alive &&
      static_cast<size_t>(now->seq) < dolSprites_.size() && dolSprites_[static_cast<size_t>(now->seq)])
    dolSprites_[static_cast<size_t>(now->seq)]->ViewCurLabel(true);
  // The side whose move was taken back is to move again.
  currentColor_ = last->color;
  return r;
}

// The tentative stone may be one already on the board that was merely framed; then only the frame
// goes. Otherwise the sprite itself is removed.
void BKPanView::RemoveTentative() {
  if (!tentative_) return;
  if (tentativeIsExisting_) tentative_->RemovePrevDolRect();
  else tentative_->removeFromParent();
  tentative_ = nullptr;
  tentativeIsExisting_ = false;
}
