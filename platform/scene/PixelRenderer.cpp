/*
 * Paints a scene graph into an RGBA image on the CPU. A render picks the frame size, clears the
 * image, builds the mapping from y-up design points to y-down pixels, then walks the nodes in
 * drawing order. For each visited node it works out a clip and a context, and offers them to a
 * table of drawers until one accepts the node's type. The drawers turn sprites, text, shapes and
 * particles into calls to the raster functions. The design size stored by the last render is what
 * later point lookups use.
 */
#include "platform/scene/PixelRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/scene/Director.h"
#include "platform/scene/DrawNode.h"
#include "platform/scene/FontMetrics.h"
#include "platform/scene/Label.h"
#include "platform/scene/Layer.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Raster.h"
#include "platform/scene/Scale9Sprite.h"
#include "platform/scene/TextureCache.h"

namespace varnok::scene {

namespace {

using raster::PixelRect;

// What one node's drawer needs: the frame, node space -> frame pixels, the clip, the colour.
struct Ctx {
  Image& frame;
  // Includes the flip from y up to y down, so an unrotated, unmirrored node has a positive a and a
  // negative d.
  Affine toFrame;
  PixelRect clip;
  Color3B tint;
  uint8_t opacity;
};

Color4B Modulate(const Color3B& tint, uint8_t opacity) { return Color4B(tint, opacity); }

// Adding 127 rounds to the nearest value, and 255 leaves the other factor unchanged: 200 * 255
// gives 200, 128 * 128 gives 64.
uint8_t Mul(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

Color4B Times(const Color4B& c, const Color3B& tint, uint8_t opacity) {
  return Color4B(Mul(c.r, tint.r), Mul(c.g, tint.g), Mul(c.b, tint.b), Mul(c.a, opacity));
}

// Pixels per point of a mapping (the geometric mean of its two axes).
float PixelScale(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

// Looks only at the skew terms, so mirrored mappings pass too; callers that care must check the
// signs of a and d.
bool AxisAligned(const Affine& m) { return std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f; }

Affine Make(float a, float b, float c, float d, float tx, float ty) {
  Affine m;
  m.a = a;
  m.b = b;
  m.c = c;
  m.d = d;
  m.tx = tx;
  m.ty = ty;
  return m;
}

// Unrotated picture pixels (x right, y down) of the frame's rectangle -> pixels of the sheet
// region: a rotated frame is stored turned a quarter clockwise.
Affine SheetToPicture(bool rotated, float pictureHeight) {
  // Sheet pixel (x, y) goes to picture (y, pictureHeight - x): at height 20 the sheet's corner (0,
  // 0) becomes (0, 20), the picture's lower-left corner.
  return rotated ? Make(0, -1, 1, 0, 0, pictureHeight) : Affine();
}

// The sheet region that holds the piece (x, y, w, h) of the unrotated picture.
raster::Source PieceSource(const Image& tex, const Rect& frameRect, bool rotated, float x,
                           float y, float w, float h) {
  const int fx = static_cast<int>(frameRect.origin.x), fy = static_cast<int>(frameRect.origin.y);
  if (!rotated)
    return raster::SourceOf(tex, fx + static_cast<int>(x), fy + static_cast<int>(y),
                            static_cast<int>(w), static_cast<int>(h));
  // The rectangle keeps the unrotated size, so width and height swap on the sheet. For a picture
  // 20 high, the piece x 10, y 5, 30 by 8 starts at offset (20 - 5 - 8, 10) = (7, 10) and is 8
  // wide and 30 high.
  const float pictureH = frameRect.size.height;
  return raster::SourceOf(tex, fx + static_cast<int>(pictureH - y - h), fy + static_cast<int>(x),
                          static_cast<int>(h), static_cast<int>(w));
}

// Draws the piece (sx, sy, sw, sh) of the frame's unrotated picture into the node rectangle
// (dx, dy, dw, dh) (node space, y up).
void DrawPiece(Ctx& ctx, const Image& tex, const SpriteFrame& frame, float sx, float sy, float sw,
               float sh, float dx, float dy, float dw, float dh, const Affine& nodeFlip) {
  // Empty slices of a nine-part sprite end here. The negated tests also turn away NaN sizes, which
  // a plain "less than" would let through.
  if (!(sw >= 1) || !(sh >= 1) || !(dw > 0) || !(dh > 0)) return;
  const bool rotated = frame.isRotated();
  const raster::Source src = PieceSource(tex, frame.getRectInPixels(), rotated, sx, sy, sw, sh);
  if (!src.pixels) return;
  const Affine nodeToFrame = ctx.toFrame * nodeFlip;
  // A rotated frame needs the quarter turn in its matrix, so it takes the general path below even
  // on an upright node.
  if (!rotated && AxisAligned(nodeToFrame)) {
    // Neighbouring pieces meet on whole frame pixels: at a window scale that puts their edges
    // at fractions of a pixel, each would cover the shared column only partly and leave a seam.
    const float x0 = std::round(nodeToFrame.a * dx + nodeToFrame.tx);
    const float x1 = std::round(nodeToFrame.a * (dx + dw) + nodeToFrame.tx);
    // d is normally negative, so the higher node edge dy + dh gives the smaller pixel row.
    const float y0 = std::round(nodeToFrame.d * (dy + dh) + nodeToFrame.ty);  // the piece's top row
    const float y1 = std::round(nodeToFrame.d * dy + nodeToFrame.ty);
    // A piece that rounds to no width or height would give a matrix that cannot be inverted, so it
    // is dropped.
    if (x0 == x1 || y0 == y1) return;
    // Scaling by the rounded extent stretches the piece to fill its snapped box exactly. On a
    // mirrored node x1 is less than x0, and the negative scale keeps the mirroring.
    const Affine m = Make((x1 - x0) / static_cast<float>(src.width), 0, 0,
                          (y1 - y0) / static_cast<float>(src.height), x0, y0);
    raster::DrawImage(ctx.frame, ctx.clip, src, m, Modulate(ctx.tint, ctx.opacity), true);
    return;
  }
  // Picture row 0 belongs at the top of the node rectangle: with dy 5, dh 20 and sh 10, row 0
  // lands at y 25 and row 10 at y 5.
  const Affine pieceToNode = Make(dw / sw, 0, 0, -dh / sh, dx, dy + dh);
  // The product applies from right to left: sheet to picture, picture to node, mirroring, then
  // node to frame.
  const Affine m = ctx.toFrame * nodeFlip * pieceToNode * SheetToPicture(rotated, sh);
  raster::DrawImage(ctx.frame, ctx.clip, src, m, Modulate(ctx.tint, ctx.opacity), true);
}

// Mirrors within the content box, x to width - x, so the sprite stays in place: at width 100 a
// point at 30 moves to 70.
Affine FlipOf(const Sprite& s) {
  const Size cs = s.getContentSize();
  Affine f;
  if (s.isFlippedX()) {
    f.a = -1;
    f.tx = cs.width;
  }
  if (s.isFlippedY()) {
    f.d = -1;
    f.ty = cs.height;
  }
  return f;
}

// As with the other drawers, false means the node is of another type and the search goes on. True
// means the node is dealt with, even when a missing frame or texture leaves nothing to draw.
bool DrawScale9(Ctx& ctx, const Node& node) {
  const auto* s = dynamic_cast<const Scale9Sprite*>(&node);
  if (!s) return false;
  const SpriteFrame* frame = s->getSpriteFrame();
  if (!frame) return true;
  const Image* tex = TextureCache::Shared().get(frame->getTexture());
  if (!tex) return true;
  const Rect r = frame->getRectInPixels();
  const Size points = s->getOriginalSize();
  if (!(points.width > 0) || !(points.height > 0)) return true;
  // Insets are given in points but slices are cut in pixels; these factors convert between them
  // and may differ per axis.
  const float pxPerPtX = r.size.width / points.width, pxPerPtY = r.size.height / points.height;
  Rect in = s->getCapInsets();
  // Without usable insets the picture is cut into equal thirds.
  if (!(in.size.width > 0) || !(in.size.height > 0))
    in = Rect(points.width / 3, points.height / 3, points.width / 3, points.height / 3);
  // Source slices in whole picture pixels (y down), so the nine pieces tile the picture;
  // insets are points of the picture, from its top.
  const int pw = static_cast<int>(r.size.width), ph = static_cast<int>(r.size.height);
  // The clamps keep 0 <= bx1 <= bx2 <= pw, so no slice gets a negative size, whatever the insets.
  // A 60 point picture of 90 pixels with insets from 20 to 40 is cut at 30 and 60.
  const int bx1 = std::clamp(static_cast<int>(std::lround(in.origin.x * pxPerPtX)), 0, pw);
  const int bx2 = std::clamp(static_cast<int>(std::lround(in.getMaxX() * pxPerPtX)), bx1, pw);
  const int by1 = std::clamp(static_cast<int>(std::lround(in.origin.y * pxPerPtY)), 0, ph);
  const int by2 = std::clamp(static_cast<int>(std::lround(in.getMaxY() * pxPerPtY)), by1, ph);
  const float sl = static_cast<float>(bx1), scw = static_cast<float>(bx2 - bx1), sr = static_cast<float>(pw - bx2);
  const float st = static_cast<float>(by1), sch = static_cast<float>(by2 - by1), sb = static_cast<float>(ph - by2);
  // Destination slices in node points (y up): corners keep their size unless the box is too
  // small for both, when they shrink together.
  const Size cs = s->getContentSize();
  float dl = sl / pxPerPtX, dr = sr / pxPerPtX, dt = st / pxPerPtY, db = sb / pxPerPtY;
  if (dl + dr > cs.width && dl + dr > 0) {
    // Two 20 point borders in a box 30 wide get k = 0.75 and shrink to 15 each; the centre becomes
    // 0 wide and is skipped by DrawPiece.
    const float k = cs.width / (dl + dr);
    dl *= k;
    dr *= k;
  }
  if (dt + db > cs.height && dt + db > 0) {
    const float k = cs.height / (dt + db);
    dt *= k;
    db *= k;
  }
  const float dcw = std::max(0.f, cs.width - dl - dr), dch = std::max(0.f, cs.height - dt - db);
  const float srcX[3] = {0, sl, sl + scw}, srcW[3] = {sl, scw, sr};
  const float srcY[3] = {0, st, st + sch}, srcH[3] = {st, sch, sb};
  const float dstX[3] = {0, dl, dl + dcw}, dstW[3] = {dl, dcw, dr};
  // Picture rows from the top are node rows from the top: the top slice lies highest.
  const float dstY[3] = {cs.height - dt, db, 0}, dstH[3] = {dt, dch, db};
  // The mirroring acts on the whole node box, so the corner pieces change sides along with their
  // pixels.
  const Affine flip = FlipOf(*s);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      DrawPiece(ctx, *tex, *frame, srcX[col], srcY[row], srcW[col], srcH[row], dstX[col],
                dstY[row], dstW[col], dstH[row], flip);
  return true;
}

bool DrawSprite(Ctx& ctx, const Node& node) {
  const auto* s = dynamic_cast<const Sprite*>(&node);
  if (!s) return false;
  const SpriteFrame* frame = s->getSpriteFrame();
  if (!frame) return true;
  const Image* tex = TextureCache::Shared().get(frame->getTexture());
  if (!tex) return true;
  const Rect r = frame->getRectInPixels();
  const Size orig = frame->getOriginalSizeInPixels();
  const Size cs = s->getContentSize();
  if (!(orig.width > 0) || !(orig.height > 0)) return true;
  // A trimmed frame sits in the middle of its untrimmed size.
  const float kx = cs.width / orig.width, ky = cs.height / orig.height;
  // The trimmed margin is split evenly: a picture 80 wide cut from an original 100 wide starts 10
  // pixels in. Multiplying by kx and ky then turns pixels into node points, stretched to the
  // content size.
  const float offX = (orig.width - r.size.width) / 2, offY = (orig.height - r.size.height) / 2;
  DrawPiece(ctx, *tex, *frame, 0, 0, r.size.width, r.size.height, offX * kx, offY * ky,
            r.size.width * kx, r.size.height * ky, FlipOf(*s));
  return true;
}

bool DrawLayerColor(Ctx& ctx, const Node& node) {
  if (!dynamic_cast<const LayerColor*>(&node)) return false;
  const Size cs = node.getContentSize();
  raster::FillQuad(ctx.frame, ctx.clip, ctx.toFrame, cs.width, cs.height,
                   Modulate(ctx.tint, ctx.opacity));
  return true;
}

// Draws one glyph bitmap whose pen on the baseline is at (x, y) of node space, rendered at
// `k` bitmap pixels per point. Upright text lands on whole frame pixels, its bitmap copied as
// it is; turned or mirrored text is mapped pixel by pixel.
void DrawGlyph(Ctx& ctx, const GlyphImage& g, float x, float y, float k, const Color4B& color,
               bool upright) {
  // Glyphs without ink, such as a space, have no bitmap; the caller still moves the pen past them.
  if (g.width <= 0 || g.height <= 0) return;
  raster::Source src;
  src.pixels = g.coverage.data();
  src.width = g.width;
  src.height = g.height;
  src.stride = g.width;
  src.coverageOnly = true;
  if (upright) {
    // Only the pen is rounded; the whole-pixel bearings are added afterwards, so glyphs with the
    // same pen height share one baseline row. Frame rows grow downwards, hence the minus before
    // top.
    const Vec2 pen = ctx.toFrame.apply(Vec2(x, y));
    const Affine at = Affine::Translation(static_cast<float>(raster::Round(pen.x) + g.left),
                                          static_cast<float>(raster::Round(pen.y) - g.top));
    raster::DrawImage(ctx.frame, ctx.clip, src, at, color, false);
    return;
  }
  // Dividing by k turns bitmap pixels back into points: with k 2, left 4 and top 20 the bitmap's
  // corner lies 2 points right of the pen and 10 above it.
  const Affine m = ctx.toFrame * Make(1 / k, 0, 0, -1 / k, x + static_cast<float>(g.left) / k,
                                      y + static_cast<float>(g.top) / k);
  raster::DrawImage(ctx.frame, ctx.clip, src, m, color, true);
}

// Two faces are at work: font supplies the advances and kerning at the label's own size, while
// raster supplies bitmaps at the size seen on the frame. Advancing by raster would let the text
// drift from its measured layout.
void DrawTrueTypeText(Ctx& ctx, const Label& label) {
  auto font = FontCache::Shared().trueType(label.getFontFile(), label.getFontSize());
  if (!font->isReal()) return;
  // Glyphs are rendered at the size they take on the frame, and placed at the pen positions
  // the label measured, so what is drawn is what was laid out.
  // The size is rounded to 1/32 of the label's own, so a label scaled by an action does not
  // make a new face for every frame.
  float k = std::round(PixelScale(ctx.toFrame) * 32.f) / 32.f;
  // A label scaled below 1/64 rounds to zero and is not drawn, which also keeps the division by k
  // in DrawGlyph valid.
  if (!(k > 0)) return;
  auto raster = std::fabs(k - 1.f) < 1e-3f ? font
                                           : FontCache::Shared().trueType(label.getFontFile(),
                                                                          label.getFontSize() * k);
  if (!raster->isReal()) return;
  // Direct copying needs both axes positive on screen and within 2 percent of each other, because
  // the bitmap was rendered for a single common scale. With a = 1.5, d = -1.52 still counts as
  // upright, d = -1.6 does not.
  const bool upright = AxisAligned(ctx.toFrame) && ctx.toFrame.a > 0 && ctx.toFrame.d < 0 &&
                       std::fabs(ctx.toFrame.a + ctx.toFrame.d) < 0.02f * ctx.toFrame.a;
  struct Pass {
    Color4B color;
    Vec2 offset;
  };
  // Passes are painted in list order, so shadow and outline must be added before the text itself
  // or they would cover it.
  std::vector<Pass> passes;
  if (label.isShadowEnabled())
    passes.push_back({Times(label.getShadowColor(), Color3B::White(), ctx.opacity),
                      Vec2(label.getShadowOffset().width, label.getShadowOffset().height)});
  if (label.getOutlineSize() > 0) {
    const float o = static_cast<float>(label.getOutlineSize());  // points, as the label measures
    // White stands in for the node's tint, so the outline keeps its own colour and follows only
    // the opacity.
    const Color4B oc = Times(label.getOutlineColor(), Color3B::White(), ctx.opacity);
    // The outline is eight copies of the text shifted by o around the centre; the centre itself is
    // left to the final pass.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx || dy) passes.push_back({oc, Vec2(static_cast<float>(dx) * o, static_cast<float>(dy) * o)});
  }
  passes.push_back({Times(label.getTextColor(), ctx.tint, ctx.opacity), Vec2()});
  // The stored baselineY serves as the bottom of the line, so the real baseline lies higher by
  // what the ascender leaves: line height 24 and ascender 18 give 6.
  const float descend = font->lineHeight() - font->ascender();
  for (const Pass& pass : passes) {
    for (const Label::Line& line : label.getLines()) {
      const std::u32string text = DecodeUtf8(line.text);
      float pen = line.x;
      const float base = line.baselineY + descend;
      for (size_t i = 0; i < text.size(); ++i) {
        if (const GlyphImage* g = raster->glyph(text[i]))
          DrawGlyph(ctx, *g, pen + pass.offset.x, base + pass.offset.y, k, pass.color, upright);
        // The pen moves even when no glyph was found, which keeps the rest of the line at its
        // measured place.
        pen += font->advance(text[i]);
        if (i + 1 < text.size()) pen += font->kerning(text[i], text[i + 1]);
      }
    }
  }
}

void DrawBitmapText(Ctx& ctx, const Label& label) {
  auto font = FontCache::Shared().bitmap(label.getFontFile());
  // Page pixels per point; the offsets below are divided by it to get back to node space.
  const float scale = font->pageScale();
  // Bitmap text takes its colour from the node's tint, not from the label's text colour.
  const Color4B color = Modulate(ctx.tint, ctx.opacity);
  for (const Label::Line& line : label.getLines()) {
    const std::u32string text = DecodeUtf8(line.text);
    float pen = line.x;
    // Character offsets count down from the top of the line, so the line height is added to its
    // lower edge. At scale 2 a yoffset of 6 puts the character 3 points below that top.
    const float top = line.baselineY + font->lineHeight();
    for (size_t i = 0; i < text.size(); ++i) {
      const BitmapChar* ch = font->bitmapChar(text[i]);
      if (ch && ch->width > 0 && ch->height > 0) {
        if (const Image* page = TextureCache::Shared().get(font->pagePath(ch->page))) {
          const raster::Source src = raster::SourceOf(*page, ch->x, ch->y, ch->width, ch->height);
          const Affine m = ctx.toFrame * Make(1 / scale, 0, 0, -1 / scale,
                                              pen + static_cast<float>(ch->xoffset) / scale,
                                              top - static_cast<float>(ch->yoffset) / scale);
          raster::DrawImage(ctx.frame, ctx.clip, src, m, color, true);
        }
      }
      pen += font->advance(text[i]);
      if (i + 1 < text.size()) pen += font->kerning(text[i], text[i + 1]);
    }
  }
}

bool DrawLabel(Ctx& ctx, const Node& node) {
  const auto* l = dynamic_cast<const Label*>(&node);
  if (!l) return false;
  // A label without lines is still accepted, so the remaining drawers are not tried.
  if (l->getLines().empty()) return true;
  if (l->isBitmapFont()) DrawBitmapText(ctx, *l);
  else DrawTrueTypeText(ctx, *l);
  return true;
}

bool DrawPrimitives(Ctx& ctx, const Node& node) {
  const auto* dn = dynamic_cast<const DrawNode*>(&node);
  if (!dn) return false;
  const float k = PixelScale(ctx.toFrame);
  // Half the stroke width: lines are one point thick but never thinner than one pixel. At 2.5
  // pixels per point this is 1.25.
  const float hairline = std::max(0.5f, 0.5f * k);
  using Kind = DrawNode::Primitive::Kind;
  for (const auto& p : dn->getPrimitives()) {
    // Shapes keep the colour they were recorded with; the node's opacity is applied, its tint is
    // not.
    const Color4B c(p.color.r, p.color.g, p.color.b, Mul(p.color.a, ctx.opacity));
    const Vec2 a = ctx.toFrame.apply(p.from), b = ctx.toFrame.apply(p.to);
    switch (p.kind) {
      case Kind::Line:
        raster::StrokeSegment(ctx.frame, ctx.clip, a, b, hairline, c);
        break;
      case Kind::Segment:
        raster::StrokeSegment(ctx.frame, ctx.clip, a, b, std::max(0.5f, p.radius * k), c);
        break;
      case Kind::Dot:
        // A segment of zero length leaves just the round cap, which makes the dot.
        raster::StrokeSegment(ctx.frame, ctx.clip, a, a, std::max(0.5f, p.radius * k), c);
        break;
      case Kind::Rect: {
        // Each corner is mapped on its own and listed in order around the shape, so the rectangle
        // stays correct when the node is rotated.
        const Vec2 q[4] = {a, ctx.toFrame.apply(Vec2(p.to.x, p.from.y)), b,
                           ctx.toFrame.apply(Vec2(p.from.x, p.to.y))};
        for (int i = 0; i < 4; ++i) raster::StrokeSegment(ctx.frame, ctx.clip, q[i], q[(i + 1) % 4], hairline, c);
        break;
      }
      case Kind::SolidRect:
        raster::FillPolygon(ctx.frame, ctx.clip,
                            {a, ctx.toFrame.apply(Vec2(p.to.x, p.from.y)), b,
                             ctx.toFrame.apply(Vec2(p.from.x, p.to.y))},
                            c);
        break;
      case Kind::Polygon: {
        std::vector<Vec2> pts;
        pts.reserve(p.points.size());
        for (const Vec2& v : p.points) pts.push_back(ctx.toFrame.apply(v));
        raster::FillPolygon(ctx.frame, ctx.clip, pts, c);
        // For polygons the radius holds the half width of the border, and zero means no border.
        if (p.radius > 0) {
          const Color4B bc(p.border.r, p.border.g, p.border.b, Mul(p.border.a, ctx.opacity));
          // The modulo joins the last point to the first. With no points the loop body does not
          // run, so there is no division by zero.
          for (size_t i = 0; i < pts.size(); ++i)
            raster::StrokeSegment(ctx.frame, ctx.clip, pts[i], pts[(i + 1) % pts.size()],
                                  std::max(0.5f, p.radius * k), bc);
        }
        break;
      }
    }
  }
  return true;
}

// A small deterministic hash, so particles stay where they were from frame to frame.
float Noise(uint32_t n, uint32_t salt) {
  uint32_t x = n * 0x9E3779B1u ^ (salt * 0x85EBCA77u);
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  // The low 24 bits fit a float exactly, so the result is at least 0 and strictly below 1.
  // Different salts give one particle unrelated values for angle, speed, size and colour.
  return static_cast<float>(x & 0xFFFFFF) / static_cast<float>(0x1000000);
}

bool DrawParticles(Ctx& ctx, const Node& node) {
  const auto* ps = dynamic_cast<const ParticleSystem*>(&node);
  if (!ps) return false;
  // Particles are born at an even rate while the system emits, fly out from its anchor and
  // fade over their life: the flower drifts far in soft colours, the sun glows close by.
  const bool flower = ps->getPreset() == ParticlePreset::Flower;
  const float life = ps->getLife();
  // No particle list exists: particle n is born at n / rate, and its whole state follows from n
  // and the elapsed time. Drawing therefore changes nothing in the system.
  const float rate = static_cast<float>(ps->getTotalParticles()) / life;
  const float now = ps->getElapsed();
  float emitEnd = now;
  if (ps->getDuration() >= 0) emitEnd = std::min(emitEnd, ps->getDuration());
  if (!ps->isActive()) emitEnd = std::min(emitEnd, now);
  // Earlier numbers have outlived their life. At 350 per second, life 1 and 2.5 s elapsed, numbers
  // 525 to 875 are considered; with a duration of 2 s the last is 700.
  const long first = std::max(0L, static_cast<long>(std::floor((now - life) * rate)));
  const long last = static_cast<long>(std::floor(emitEnd * rate));
  const Image* tex = TextureCache::Shared().get(ps->getTexture());
  const Vec2 origin = ps->getAnchorPointInPoints();
  const float k = PixelScale(ctx.toFrame);
  for (long n = std::max(first, last - ps->getTotalParticles()); n <= last; ++n) {
    const float born = static_cast<float>(n) / rate;
    const float age = now - born;
    // Rounding down can let in a particle that has just reached its full life, so the exact age
    // decides.
    if (age < 0 || age >= life) continue;
    const uint32_t id = static_cast<uint32_t>(n);
    const float angle = Noise(id, 1) * 6.2831853f;
    const float speed = flower ? 80.f + 20.f * (Noise(id, 2) - 0.5f) : 20.f + 10.f * (Noise(id, 2) - 0.5f);
    const float swirl = flower ? 0.25f * age : 0.f;
    // Distance is speed times age in node points. A flower particle travels 70 to 90 points a
    // second and its direction turns slowly as it ages; a sun particle covers 15 to 25 in a
    // straight line.
    const Vec2 pos = origin + Vec2(std::cos(angle + swirl), std::sin(angle + swirl)) * (speed * age);
    const float size = (flower ? 30.f : 40.f) + 10.f * (Noise(id, 3) - 0.5f);
    const float fade = 1.f - age / life;
    Color3B colour = flower ? Color3B(static_cast<uint8_t>(200 + 55 * Noise(id, 4)),
                                      static_cast<uint8_t>(120 + 100 * Noise(id, 5)),
                                      static_cast<uint8_t>(150 + 105 * Noise(id, 6)))
                            : Color3B(240, static_cast<uint8_t>(110 + 60 * Noise(id, 4)), 40);
    // The clamp keeps the product within a byte. Halfway through its life, a flower particle at
    // full opacity gets 0.5 * 255 * 0.9, cut to 114.
    const uint8_t alpha = static_cast<uint8_t>(std::clamp(fade, 0.f, 1.f) * static_cast<float>(ctx.opacity) *
                                               (flower ? 0.9f : 0.6f));
    if (tex) {
      // The longer side takes the particle size and the other keeps its proportion: a 64 by 32
      // picture at size 32 is drawn 32 by 16 points.
      const float side = size / static_cast<float>(std::max(tex->width, tex->height));
      const Affine m = ctx.toFrame * Make(side, 0, 0, -side, pos.x - static_cast<float>(tex->width) * side / 2,
                                          pos.y + static_cast<float>(tex->height) * side / 2);
      raster::DrawImage(ctx.frame, ctx.clip, raster::SourceOf(*tex), m, Color4B(colour, alpha), true);
    } else {
      // Without a picture the particle becomes a round dot, drawn as a zero-length stroke.
      raster::StrokeSegment(ctx.frame, ctx.clip, ctx.toFrame.apply(pos), ctx.toFrame.apply(pos),
                            std::max(0.5f, size * 0.5f * k), Color4B(colour, alpha));
    }
  }
  return true;
}

// The drawers by node kind, the most derived first; nodes of no kind here draw nothing of
// their own (plain nodes, layers, scenes, controls are drawn through their children).
using Drawer = bool (*)(Ctx&, const Node&);
// A Scale9Sprite is also a Sprite, so its drawer has to come first; otherwise DrawSprite would
// accept it and stretch the whole picture.
constexpr Drawer kDrawers[] = {DrawScale9, DrawSprite, DrawLayerColor, DrawLabel, DrawPrimitives,
                               DrawParticles};

}  // namespace

PixelRenderer::PixelRenderer(int width, int height) { setFrameSize(width, height); }

void PixelRenderer::setFrameSize(int width, int height) {
  // A size of zero or less in either direction means not fixed, and frameSizeNow then turns to the
  // view.
  fixedWidth_ = std::clamp(width, 0, 16384);
  fixedHeight_ = std::clamp(height, 0, 16384);
}

Size PixelRenderer::frameSizeNow() const {
  if (fixedWidth_ > 0 && fixedHeight_ > 0)
    return Size(static_cast<float>(fixedWidth_), static_cast<float>(fixedHeight_));
  Director* d = Director::existing();
  if (d && d->getView()) {
    const Size f = d->getView()->getFrameSize();
    // A view size outside 1 to 16384 is ignored, so a window without a usable size cannot lead to
    // an empty or huge image.
    if (f.width >= 1 && f.height >= 1 && f.width <= 16384 && f.height <= 16384)
      return Size(std::round(f.width), std::round(f.height));
  }
  return Size(1080, 1920);
}

Size PixelRenderer::designSizeFor(const Size& frame) const {
  Director* d = Director::existing();
  if (d && d->getView()) {
    const Size design = d->getView()->getDesignResolutionSize();
    if (design.width > 0 && design.height > 0) return design;
  }
  // Without a design size, one point equals one pixel.
  return frame;
}

Vec2 PixelRenderer::designToPixel(const Vec2& p) const {
  if (!(design_.width > 0) || !(design_.height > 0)) return p;
  const float sx = static_cast<float>(frame_.width) / design_.width;
  const float sy = static_cast<float>(frame_.height) / design_.height;
  // Subtracting from the height turns y up into y down: with design 540 by 960 on a frame of 1080
  // by 1920, (100, 100) becomes (200, 1720).
  return Vec2(p.x * sx, static_cast<float>(frame_.height) - p.y * sy);
}

// Reads the image and design size left by the last render, so a scene must be rendered first for
// the result to show it.
Color4B PixelRenderer::pixelAt(const Vec2& design) const {
  const Vec2 px = designToPixel(design);
  return frame_.at(raster::Floor(px.x), raster::Floor(px.y));
}

void PixelRenderer::render(const Node& scene) {
  const Size size = frameSizeNow();
  const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
  // The image is allocated anew only when the size changes; otherwise its memory is reused and
  // just cleared.
  if (frame_.width != w || frame_.height != h) {
    frame_ = Image(w, h, clear_);
  } else {
    // Red goes in the lowest byte, which on a little-endian machine puts the bytes in memory as r,
    // g, b, a.
    const uint32_t px = static_cast<uint32_t>(clear_.r) | (static_cast<uint32_t>(clear_.g) << 8) |
                        (static_cast<uint32_t>(clear_.b) << 16) | (static_cast<uint32_t>(clear_.a) << 24);
    uint8_t* p = frame_.rgba.data();
    const size_t row = static_cast<size_t>(w) * 4;
    for (size_t i = 0; i < row; i += 4) std::memcpy(p + i, &px, 4);
    // Only the first row is filled pixel by pixel; the others are copied from it in one block
    // each.
    for (int y = 1; y < h; ++y) std::memcpy(p + static_cast<size_t>(y) * row, p, row);
  }
  design_ = designSizeFor(size);
  const float sx = static_cast<float>(w) / design_.width, sy = static_cast<float>(h) / design_.height;
  // The same mapping as designToPixel, as a matrix; the two must stay in step, or pixelAt would
  // read from another place than was drawn.
  const Affine view = Make(sx, 0, 0, -sy, 0, static_cast<float>(h));
  const PixelRect whole{0, 0, w, h};
  size_t count = 0;
  WalkDrawOrder(scene, [&](const DrawItem& item) {
    // Counted before the clip test, so nodes that are clipped away entirely are part of the draw
    // count too.
    ++count;
    PixelRect clip = whole;
    if (item.clipped) {
      // The clip arrives in world space, so only the view mapping is applied here, without the
      // node's own transform. Intersecting with the whole frame keeps the clip inside the image.
      const Rect box = view.apply(item.clip);
      clip = whole.intersect(PixelRect{raster::Round(box.getMinX()), raster::Round(box.getMinY()),
                                       raster::Round(box.getMaxX()), raster::Round(box.getMaxY())});
      if (clip.empty()) return;
    }
    // The node's world transform applies first and the view second, which takes node points
    // straight to frame pixels.
    Ctx ctx{frame_, view * item.world, clip, item.color, item.opacity};
    for (Drawer draw : kDrawers)
      if (draw(ctx, *item.node)) break;
  });
  lastCount_ = count;
}

}  // namespace varnok::scene
