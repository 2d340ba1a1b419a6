// The board view's marks over points: territory and result marks, and the clearing operations.
#include "board/BKPanView.h"
#include "platform/scene/DrawNode.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

namespace {

// Fallback drawings for missing pictures. Frame is in fact drawn as two crossing diagonals.
enum class Shape { Square, Dot, Frame, Castle, Tent };

// How one mark looks. The scale is applied to the picture, or to the dimensions of the fallback
// shape; the opacity applies to either.
struct MarkLook {
  const char* picture;
  float scale;
  uint8_t opacity;
  Shape shape;
  bool black;
};

// The picture of a checker byte, or none for a value that draws nothing.
bool LookFor(uint8_t v, int size, bool asResult, MarkLook* out) {
  // Result marks know only two looks: 1 and 3 give a black castle, 2 and 4 a white one, and other
  // values draw nothing.
  if (asResult) {
    if (v == 1 || v == 3) *out = {"icon_castle_bk.png", 0.8f, 200, Shape::Castle, true};
    else if (v == 2 || v == 4) *out = {"icon_castle_wh.png", 0.8f, 200, Shape::Castle, false};
    else return false;
    return true;
  }
  if (v < 1 || v > 6) return false;
  // Odd values are black and even ones white, in step with the order of the table below.
  const bool black = (v % 2) == 1;
  static const MarkLook big[6] = {
      {"icon_bk_01.png", 0.6f, 200, Shape::Square, true}, {"icon_wh_01.png", 0.6f, 200, Shape::Square, false},
      {"icon_bk_02.png", 0.7f, 200, Shape::Dot, true},    {"icon_wh_02.png", 0.7f, 200, Shape::Dot, false},
      {"icon_bk_03.png", 0.7f, 200, Shape::Frame, true},  {"icon_wh_03.png", 0.7f, 200, Shape::Frame, false},
  };
  // Larger boards have a separate picture for each value, so 4 picks big[3], the white dot. On 9
  // lines the values 3 to 6 share the tents, so 3 and 5 look alike.
  if (size > 9) {
    *out = big[v - 1];
    return true;
  }
  if (v <= 2) *out = {black ? "icon_castle_bk.png" : "icon_castle_wh.png", 1.0f, 255, Shape::Castle, black};
  else *out = {black ? "icon_tent_bk.png" : "icon_tent_wh.png", 0.9f, 255, Shape::Tent, black};
  return true;
}

// The mark drawn as shapes when its picture is missing: content one spacing wide.
NodePtr ShapeMark(const MarkLook& look, float spacing) {
  auto d = DrawNode::create();
  d->setContentSize(Size(spacing, spacing));
  const Color4B fill = look.black ? Color4B(20, 20, 24, 255) : Color4B(250, 250, 246, 255);
  const Color4B edge = look.black ? Color4B(250, 250, 246, 255) : Color4B(20, 20, 24, 255);
  // Half the side of a square mark: spacing 50 and scale 0.6 give 6.6, a square 13.2 wide.
  const float c = spacing / 2, h = spacing * 0.22f * look.scale;
  switch (look.shape) {
    case Shape::Square:
      d->drawSolidRect(Vec2(c - h, c - h), Vec2(c + h, c + h), fill);
      d->drawRect(Vec2(c - h, c - h), Vec2(c + h, c + h), edge);
      break;
    case Shape::Dot:
      // The larger disc goes first so that its rim stays visible around the fill.
      d->drawDot(Vec2(c, c), h * 1.1f, edge);
      d->drawDot(Vec2(c, c), h, fill);
      break;
    case Shape::Frame:
      d->drawSegment(Vec2(c - h, c - h), Vec2(c + h, c + h), spacing * 0.04f, fill);
      d->drawSegment(Vec2(c - h, c + h), Vec2(c + h, c - h), spacing * 0.04f, fill);
      break;
    case Shape::Castle: {
      // The body reaches from -k to 0.6k around the centre. Three battlements 0.4k wide stand on
      // it, starting at -k, -0.2k and 0.6k, so the last one ends flush at +k.
      const float k = spacing * 0.3f * look.scale;
      d->drawSolidRect(Vec2(c - k, c - k), Vec2(c + k, c + k * 0.6f), fill);
      for (float x : {c - k, c - k * 0.2f, c + k * 0.6f})
        d->drawSolidRect(Vec2(x, c + k * 0.6f), Vec2(x + k * 0.4f, c + k), fill);
      d->drawRect(Vec2(c - k, c - k), Vec2(c + k, c + k * 0.6f), edge);
      break;
    }
    case Shape::Tent: {
      const float k = spacing * 0.3f * look.scale;
      d->drawPolygon({Vec2(c - k, c - k), Vec2(c + k, c - k), Vec2(c, c + k)}, fill, spacing * 0.015f, edge);
      break;
    }
  }
  // The returned pointer needs a reference of its own, since d releases its one on leaving.
  return NodePtr(d.duplicate());
}

}  // namespace

// Old marks are removed on every call, so showing twice does not stack them. checkerShown_ follows
// show even when no mark gets drawn, and the next tap in overlay tap mode then still counts as
// hiding them.
void BKPanView::ViewSingleCheckerVector(bool show, bool asResult) {
  checkerShown_ = show;
  for (auto& m : checkerMarks_) m->removeFromParent();
  checkerMarks_.clear();
  if (!show) {
    resultShown_ = false;
    return;
  }
  resultShown_ = asResult;
  if (!board_ || !record_) return;
  // The index advances in the loop header, so a skipped point still uses up its byte. It equals
  // col * size_ + (size_ - 1 - row): on 19 lines, col 2 and row 16 read byte 40. Too short a
  // vector simply ends the drawing.
  size_t i = 0;
  for (int col = 0; col < size_; ++col)
    for (int row = size_ - 1; row >= 0; --row, ++i) {
      if (i >= checker_.size()) return;
      MarkLook look{};
      if (!LookFor(checker_[i], size_, asResult, &look)) continue;
      // In test mode points holding a living stone get no mark.
      if (testMode_ && record_->GetDolAlive(col, row)) continue;
      const BKPoint* p = GetBKPointByColRow(col, row);
      if (!p) continue;
      NodePtr mark;
      if (SpritePtr pic = createSprite(look.picture)) {
        // Only the picture is scaled here; ShapeMark has already worked the scale into its
        // drawing.
        pic->setScale(look.scale);
        mark = NodePtr(pic.duplicate());
      } else {
        mark = ShapeMark(look, spacing_);
      }
      mark->setAnchorPoint(Vec2(0.5f, 0.5f));
      mark->setPosition(p->centre);
      mark->setOpacity(look.opacity);
      // Layer 15 keeps the marks below the shields, which are added at 16.
      board_->addChild(RawPtr(mark), 15);
      checkerMarks_.push_back(mark);
    }
}

int BKPanView::RemoveTakeBackSprite(bool mirrored) {
  // This view never shows a take-back banner; a mirror has none either.
  (void)mirrored;
  return 0;
}

void BKPanView::ClearStudyAlphaSpriteVec() {
  // No letter marks are placed on this view.
}

// Clears what is drawn and the state tied to it, but keeps prevent_ and checker_, so shields and
// marks can be drawn again from them.
void BKPanView::ClearAllDolSprites() {
  for (auto& s : dolSprites_)
    if (s) s->removeFromParent();
  dolSprites_.clear();
  capturedSprites_.clear();
  // A highlighted existing stone is one of dolSprites_ and was removed by the loop above; only a
  // temporary sprite still has to be taken off.
  if (tentative_ && !tentativeIsExisting_) tentative_->removeFromParent();
  tentative_ = nullptr;
  tentativeIsExisting_ = false;
  pending_ = nullptr;
  ViewSingleCheckerVector(false, false);
  for (auto& s : shields_) s->removeFromParent();
  shields_.clear();
  if (passSprite_) passSprite_->removeFromParent();
  passSprite_ = nullptr;
}
