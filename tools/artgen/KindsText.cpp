/*
 * Draws the pictures made mainly of lettering, from single digits and punctuation to captioned
 * banners and round stamps. Measures are shares of W(c) and H(c), so the proportions follow the
 * canvas. Text settings travel in a TextStyle to FittedText, which shrinks and centres the
 * caption. Shapes and stones go down before the text because cairo paints later work over earlier
 * work. Nothing is kept between calls.
 */
#include <algorithm>
#include <cmath>

#include "KindParts.h"

namespace artgen::kinds {

// ---- text pictures -------------------------------------------------------------------------

namespace {

// The top and bottom colours become the two ends of the text gradient. With an edgeShare of 0.05,
// a height of 100 gives an outline of 5.
struct DigitLook {
  Rgb top, bottom, edge;
  double edgeShare;  // outline width as a share of the height
};

// A style that matches none of the names gets the last look rather than an error.
DigitLook LookOf(const std::string& style) {
  if (style == "large") return {{1.0, 0.90, 0.50}, {0.94, 0.62, 0.12}, {0.30, 0.18, 0.05}, 0.045};
  if (style == "orange") return {{1.0, 0.80, 0.45}, {0.96, 0.55, 0.16}, {0.24, 0.13, 0.04}, 0.05};
  if (style == "brown") return {{0.88, 0.70, 0.45}, {0.62, 0.43, 0.22}, {0.16, 0.10, 0.05}, 0.04};
  if (style == "bonus") return {{1, 1, 1}, {0.82, 0.92, 0.90}, {0.12, 0.33, 0.31}, 0.06};
  return {{0.95, 0.97, 0.97}, {0.78, 0.86, 0.88}, {0.08, 0.12, 0.15}, 0.05};  // clock
}

}  // namespace

void Digit(cairo_t* cr, const DrawContext& c) {
  const DigitLook look = LookOf(Style(c));
  TextStyle st;
  st.gradient = true;
  st.ink = look.top;
  st.ink2 = look.bottom;
  st.outline = H(c) * look.edgeShare;
  st.outlineInk = look.edge;
  st.shadow = H(c) * 0.03;
  st.inkCentre = true;
  // The caption wins. Without one the parameter n is drawn, which is 0 when n is absent or not a
  // number.
  const std::string text = c.caption.empty() ? std::to_string(c.pic.IntParam("n")) : c.caption;
  // Punctuation keeps its natural, smaller size; digits fill the box.
  const bool punct = text == "," || text == "-" || text == ":" || text == "/";
  // FittedText never enlarges, so this is the upper limit: at height 100 digits start from size
  // 120 and the four signs from 80.
  st.maxSize = H(c) * (punct ? 0.8 : 1.2);
  double cy = H(c) / 2;
  if (text == ",") cy = H(c) * 0.80;
  // Flat signs get flat boxes: at height 100 the comma has 30, the dash 16 and all other text 84.
  // The comma's box is also centred low, at 80.
  const double boxH = text == "," ? H(c) * 0.3 : text == "-" ? H(c) * 0.16 : H(c) * 0.84;
  FittedText(cr, text, "en", W(c) / 2, cy, W(c) * 0.9, boxH, st);
}

void Unit(cairo_t* cr, const DrawContext& c) {
  const DigitLook look = LookOf("large");
  TextStyle st;
  st.gradient = true;
  st.ink = look.top;
  st.ink2 = look.bottom;
  st.outline = H(c) * 0.035;
  st.outlineInk = look.edge;
  st.shadow = H(c) * 0.025;
  st.maxSize = H(c) * 0.8;
  st.inkCentre = true;
  FittedText(cr, c.caption, c.language, W(c) / 2, H(c) / 2, W(c) * 0.92, H(c) * 0.7, st);
}

void Title(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  TextStyle st;
  if (Style(c) == "small") {
    st.ink = {0.93, 0.93, 0.90};
    st.maxSize = h * 0.8;
    FittedText(cr, c.caption, c.language, w / 2, h / 2, w * 0.95, h * 0.9, st);
    return;
  }
  if (Style(c) == "logo") {
    // Two stones leaning together above the name.
    const double r = h * 0.16;
    // At h = 100, r is 16 and the centres lie 14.4 either side of the middle. The second stone is
    // painted over the first where they meet.
    DrawStone(cr, w / 2 - r * 0.9, h * 0.26, r, false, "shaded", c.pic.name + "b");
    DrawStone(cr, w / 2 + r * 0.9, h * 0.26, r, true, "shaded", c.pic.name + "w");
    st.ink = {1, 1, 1};
    st.ink2 = kGold;
    st.gradient = true;
    st.outline = h * 0.02;
    st.outlineInk = kNight;
    st.shadow = h * 0.02;
    st.maxSize = h * 0.42;
    // The text box spans 0.47 to 0.97 of the height, which keeps the name below the stones'
    // centres at 0.26.
    FittedText(cr, c.caption, c.language, w / 2, h * 0.72, w * 0.95, h * 0.5, st);
    return;
  }
  st.ink = {1.0, 0.93, 0.72};
  st.ink2 = kGold;
  st.gradient = true;
  st.outline = h * 0.035;
  st.outlineInk = kNight;
  st.shadow = h * 0.03;
  st.maxSize = h * 0.62;
  FittedText(cr, c.caption, c.language, w / 2, h / 2, w * 0.94, h * 0.8, st);
}

void Banner(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const std::string fill = c.pic.Param("fill", "black");
  const bool gold = fill == "gold";
  SoftShadow(cr, w * 0.04, h * 0.14, w * 0.92, h * 0.72, h * 0.2, h * 0.08, 0.35);
  RoundRect(cr, w * 0.04, h * 0.14, w * 0.92, h * 0.72, h * 0.2);
  if (gold) VerticalGradient(cr, h * 0.14, h * 0.86, {0.98, 0.84, 0.50}, {0.80, 0.56, 0.20});
  else VerticalGradient(cr, h * 0.14, h * 0.86, {0.20, 0.27, 0.34}, {0.10, 0.14, 0.18});
  // The path must survive the fill, because the border stroke below uses it again.
  cairo_fill_preserve(cr);
  SetRgb(cr, gold ? Rgb{0.45, 0.28, 0.08} : kGold);
  cairo_set_line_width(cr, h * 0.03);
  cairo_stroke(cr);
  double textX = w / 2, textW = w * 0.8;
  if (!gold) {
    DrawStone(cr, w * 0.04 + h * 0.45, h / 2, h * 0.26, fill == "white", "shaded", c.pic.name);
    // Centres the text in the space right of the stone. With w = 400 and h = 100 the stone sits at
    // x = 61, textX is 232 and textW 262, so the text stays within 101 to 363 on a banner that
    // ends at 384.
    textX = w * 0.04 + h * 0.8 + (w * 0.88 - h * 0.8) / 2;
    textW = w * 0.88 - h * 0.9;
  }
  TextStyle st;
  st.ink = gold ? kNight : Rgb{1, 1, 1};
  st.shadow = gold ? 0 : h * 0.02;
  st.maxSize = h * 0.38;
  FittedText(cr, c.caption, c.language, textX, h / 2, textW, h * 0.5, st);
}

void Stamp(cairo_t* cr, const DrawContext& c) {
  // The shorter side sets the scale, so the circle stays round and whole on an oblong canvas.
  const double s = std::min(W(c), H(c)), cx = W(c) / 2, cy = H(c) / 2;
  const bool pass = Style(c) == "pass";
  const Rgb ink = pass ? kGreen : kRed;
  cairo_arc(cr, cx, cy, s * 0.46, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.82);
  cairo_fill_preserve(cr);
  // This ink stays the source for the inner ring and the cross as well.
  SetRgb(cr, ink, 0.95);
  cairo_set_line_width(cr, s * 0.05);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, s * 0.38, 0, 2 * M_PI);
  cairo_set_line_width(cr, s * 0.018);
  cairo_stroke(cr);
  if (pass) {
    TextStyle st;
    st.ink = ink;
    st.maxSize = s * 0.3;
    // A negative angle turns the caption anticlockwise, so its right end rises.
    st.rotate = -0.22;
    FittedText(cr, c.caption, c.language, cx, cy, s * 0.62, s * 0.36, st);
  } else {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, s * 0.09);
    cairo_move_to(cr, cx - s * 0.17, cy - s * 0.17);
    cairo_line_to(cr, cx + s * 0.17, cy + s * 0.17);
    cairo_move_to(cr, cx + s * 0.17, cy - s * 0.17);
    cairo_line_to(cr, cx - s * 0.17, cy + s * 0.17);
    // Both bars go out in one stroke; two strokes of this translucent ink would darken the
    // crossing.
    cairo_stroke(cr);
  }
}

}  // namespace artgen::kinds
