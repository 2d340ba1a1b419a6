/*
 * Draws one stone of the board together with its optional number, current-move mark, previous-move
 * frame and emoticon, all as children of one node. Build chooses the stone and sets the content
 * size from which the other parts take their sizes and positions, so it runs before them. Most
 * parts use a picture and fall back to drawn shapes when it cannot be loaded. Each optional part
 * is kept in a pointer that is null while the part is absent, and adding one first removes the
 * old. From back to front the layers are stone 0, mark and emoticon 1, number 2, frame 4.
 */
#include "board/BKDolSprite.h"

#include <cstdio>

#include "settings/Language.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

namespace {

const Color4B kBlackStone(28, 28, 30, 255);
const Color4B kWhiteStone(244, 244, 240, 255);
const Color4B kWhiteRim(110, 110, 110, 255);
const Color4B kMarkRed(220, 30, 30, 255);
const Color4B kHighlight(40, 120, 240, 255);

// A square frame of four segments around the centre of a box of side w.
void Frame(DrawNode* d, float w, float fraction, float thickness, const Color4B& c) {
  // With w 100 and fraction 0.84 the frame runs from 8 to 92 on both axes.
  const float lo = w * (1 - fraction) / 2, hi = w - lo;
  d->drawSegment(Vec2(lo, lo), Vec2(hi, lo), thickness, c);
  d->drawSegment(Vec2(hi, lo), Vec2(hi, hi), thickness, c);
  d->drawSegment(Vec2(hi, hi), Vec2(lo, hi), thickness, c);
  d->drawSegment(Vec2(lo, hi), Vec2(lo, lo), thickness, c);
}

}  // namespace

Poco::AutoPtr<BKDolSprite> BKDolSprite::create(int color, int seq, int presetCount, bool small, bool classic,
                                               bool singleMark) {
  Poco::AutoPtr<BKDolSprite> s(new BKDolSprite());
  // Any value other than 1 counts as black.
  s->color_ = color == 1 ? 1 : 0;
  s->seq_ = seq;
  s->presetCount_ = presetCount;
  s->small_ = small;
  s->classic_ = classic;
  s->singleMark_ = singleMark;
  // Needs the colour and style fields set above, which decide the picture.
  s->Build();
  return s;
}

void BKDolSprite::Build() {
  const bool black = color_ == 0;
  // Both flags set gives the _s pictures, neither gives _b, and exactly one gives the plain names:
  // a small black stone that is not classic uses stone_bk.png.
  if (small_ == classic_) stonePicture_ = small_ ? (black ? "stone_bk_s.png" : "stone_wh_s.png")
                                               : (black ? "stone_bk_b.png" : "stone_wh_b.png");
  else stonePicture_ = black ? "stone_bk.png" : "stone_wh.png";
  setAnchorPoint(Vec2(0.5f, 0.5f));
  if (SpritePtr picture = createSprite(stonePicture_)) {
    setContentSize(picture->getContentSize());
    picture->setAnchorPoint(Vec2(0.5f, 0.5f));
    picture->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    // The duplicate adds a reference that stone_ takes over, so the node stays valid after the
    // local pointer is gone.
    stone_ = NodePtr(picture.duplicate());
  } else {
    // An empty name records that the stone is drawn from shapes.
    stonePicture_.clear();
    setContentSize(Size(kShapeSize, kShapeSize));
    auto shapes = DrawNode::create();
    shapes->setContentSize(getContentSize());
    const Vec2 c(kShapeSize / 2, kShapeSize / 2);
    if (black) {
      shapes->drawDot(c, kShapeSize * 0.48f, kBlackStone);
    } else {
      // The grey dot is slightly larger than the white one over it and leaves a thin rim.
      shapes->drawDot(c, kShapeSize * 0.48f, kWhiteRim);
      shapes->drawDot(c, kShapeSize * 0.45f, kWhiteStone);
    }
    stone_ = NodePtr(shapes.duplicate());
  }
  addChild(RawPtr(stone_), 0);
}

// Returns a node that is not yet attached; the caller adds it at its own layer. The width fraction
// applies to the picture only, while the shapes function gets the full stone width: for a stone
// 120 wide, a picture 60 wide at 0.9 is scaled by 1.8.
NodePtr BKDolSprite::CentredPicture(const std::string& name, float widthFraction,
                                    const std::function<void(DrawNode*, float)>& shapes) {
  const float w = getContentSize().width;
  NodePtr node;
  if (SpritePtr picture = createSprite(name)) {
    const float pw = picture->getContentSize().width;
    if (pw > 0) picture->setScale(w * widthFraction / pw);
    picture->setAnchorPoint(Vec2(0.5f, 0.5f));
    node = NodePtr(picture.duplicate());
  } else {
    auto d = DrawNode::create();
    // The same box as the stone, so the shapes can use the stone's own coordinates.
    d->setContentSize(Size(w, getContentSize().height));
    d->setAnchorPoint(Vec2(0.5f, 0.5f));
    shapes(RawPtr(d), w);
    node = NodePtr(d.duplicate());
  }
  node->setPosition(w / 2, getContentSize().height / 2);
  return node;
}

void BKDolSprite::ViewSeqLabel(bool on) {
  // Removing first makes a repeated call replace the label and a call with false just clear it.
  if (seqLabel_) {
    seqLabel_->removeFromParent();
    seqLabel_ = nullptr;
  }
  if (!on || IsPreset()) return;
  const float w = getContentSize().width;
  // The text shrinks as digits are added. Without preset stones, seq 8 shows 9, the last single
  // digit, and seq 98 shows 99.
  const float size = w * (seq_ <= 8 ? 0.7f : seq_ <= 98 ? 0.6f : 0.5f);
  // seq_ counts from 0 and includes the preset stones: with two of them, seq 2 is shown as 1.
  seqLabel_ = Label::createWithTTF(std::to_string(seq_ - presetCount_ + 1), GetDefaultFontName(), size);
  seqLabel_->setAnchorPoint(Vec2(0.5f, 0.5f));
  seqLabel_->setPosition(w / 2, getContentSize().height / 2);
  seqLabel_->setTextColor(color_ == 0 ? Color4B(255, 255, 255, 255) : Color4B(0, 0, 0, 255));
  addChild(RawPtr(seqLabel_), 2);
}

void BKDolSprite::ViewCurLabel(bool on) {
  if (curMark_) {
    curMark_->removeFromParent();
    curMark_ = nullptr;
  }
  if (!on || IsPreset()) return;
  if (singleMark_) {
    curMark_ = CentredPicture("icon_dol_target_120.png", 1.f, [](DrawNode* d, float w) {
      Frame(d, w, 0.84f, w * 0.035f, kMarkRed);
    });
  } else {
    // The same pairing of the two flags as for the stone picture in Build.
    const char* name = small_ && classic_ ? "triangle_s.png" : (small_ != classic_ ? "triangle.png" : "triangle_b.png");
    const float w = getContentSize().width, h = getContentSize().height;
    if (SpritePtr picture = createSprite(name)) {
      // The picture's top left corner sits just up and left of the centre, so it spreads right and
      // down. It keeps its own size, unlike the pictures from CentredPicture.
      picture->setAnchorPoint(Vec2(0.f, 1.f));
      picture->setPosition(w / 2 - 2, h / 2 + 2);
      curMark_ = NodePtr(picture.duplicate());
    } else {
      auto d = DrawNode::create();
      d->setContentSize(Size(w, h));
      const Vec2 a(w * 0.5f, h * 0.62f), b(w * 0.36f, h * 0.38f), c(w * 0.64f, h * 0.38f);
      d->drawSegment(a, b, w * 0.03f, kMarkRed);
      d->drawSegment(b, c, w * 0.03f, kMarkRed);
      d->drawSegment(c, a, w * 0.03f, kMarkRed);
      curMark_ = NodePtr(d.duplicate());
    }
  }
  // Beneath the move's number: the mark's corner must not hide its digits.
  addChild(RawPtr(curMark_), 1);
}

void BKDolSprite::AddPrevDolRect() {
  RemovePrevDolRect();
  prevRect_ = CentredPicture(classic_ ? "stone_target.png" : "stone_target_b.png", 1.f, [](DrawNode* d, float w) {
    Frame(d, w, 0.98f, w * 0.04f, kHighlight);
  });
  addChild(RawPtr(prevRect_), 4);
}

void BKDolSprite::RemovePrevDolRect() {
  if (!prevRect_) return;
  prevRect_->removeFromParent();
  prevRect_ = nullptr;
}

void BKDolSprite::ResizeDolSprite(float spacing) {
  const float w = getContentSize().width;
  // Scales the whole node, children included, so the stone fills one grid step: spacing 54 with a
  // width of 120 gives 0.45. A zero width is skipped to avoid the division.
  if (w > 0) setScale(spacing / w);
}

void BKDolSprite::setOpacity(uint8_t opacity) {
  Sprite::setOpacity(opacity);
  // The stone is a child node and is passed the opacity explicitly; this method does not pass it
  // to the number or the marks.
  if (stone_) stone_->setOpacity(opacity);
}

void BKDolSprite::AddSmileSprite(int kind, int variant) {
  // With a symbol mark set nothing changes, not even an emoticon already shown.
  if (symbolMark_) return;
  RemoveSmileSprite();
  // Kind 0 means no emoticon, so the call ends after the removal.
  if (kind == 0) return;
  // The classic and small stone styles have their own emoticons.
  static const char* const kNames[2][2] = {{"emoticon_bk%d_%02d.png", "emoticon_bk%d_%02d_s.png"},
                                           {"emoticon_wh%d_%02d.png", "emoticon_wh%d_%02d_s.png"}};
  char name[64];
  // The variant fills the first number and the kind the second: variant 2, kind 3 on a black stone
  // that is neither classic nor small gives emoticon_bk2_03.png.
  std::snprintf(name, sizeof name, kNames[color_ == 0 ? 0 : 1][classic_ || small_ ? 1 : 0], variant, kind);
  smile_ = CentredPicture(name, 0.9f, [kind](DrawNode* d, float w) {
    // A round face whose tint tells the kinds apart.
    static const Color4B tints[4] = {{250, 210, 40, 255}, {120, 200, 90, 255}, {90, 160, 240, 255}, {240, 110, 80, 255}};
    // Kinds 1 to 4 take the four tints in order and kind 5 starts again at the first.
    const Color4B tint = tints[(kind - 1) & 3];
    d->drawDot(Vec2(w / 2, w / 2), w * 0.4f, tint);
    d->drawDot(Vec2(w * 0.37f, w * 0.58f), w * 0.05f, Color4B(40, 30, 20, 255));
    d->drawDot(Vec2(w * 0.63f, w * 0.58f), w * 0.05f, Color4B(40, 30, 20, 255));
    d->drawSegment(Vec2(w * 0.36f, w * 0.36f), Vec2(w * 0.64f, w * 0.36f), w * 0.03f, Color4B(40, 30, 20, 255));
  });
  // For other variants the emoticon stands in place of the stone, which is hidden.
  if (stone_) stone_->setVisible(variant == 0 || variant == 1);
  addChild(RawPtr(smile_), 1);
}

void BKDolSprite::RemoveSmileSprite() {
  if (smile_) {
    smile_->removeFromParent();
    smile_ = nullptr;
  }
  // Undoes that hiding; without it the stone would stay invisible once the emoticon is gone.
  if (stone_) stone_->setVisible(true);
}
