#include "Kinds.h"

#include <algorithm>
#include <cmath>

#include "Paint.h"

namespace artgen {
namespace {

// The house palette for the parts that are not given by the list.
const Rgb kNavy{0.16, 0.22, 0.29};
const Rgb kNight{0.09, 0.13, 0.17};
const Rgb kGold{0.90, 0.75, 0.47};  // the warm text colour (230, 190, 120) of the screens
const Rgb kRed{0.86, 0.27, 0.18};
const Rgb kGreen{0.25, 0.60, 0.36};

double W(const DrawContext& c) { return c.pic.width; }
double H(const DrawContext& c) { return c.pic.height; }
bool IsWhite(const DrawContext& c) { return c.pic.Param("fill") == "white"; }
std::string Style(const DrawContext& c) { return c.pic.Param("style"); }
Rgb Fill(const DrawContext& c, const std::string& fallback) { return Colour(c.pic.Param("fill", fallback)); }

// ---- stones --------------------------------------------------------------------------------

// A stone of radius r centred on (cx, cy). shaded: gradient body, highlight and soft shadow;
// plain: gradient body with a lighter shadow; flat: the classic flat disc with an outline.
void DrawStone(cairo_t* cr, double cx, double cy, double r, bool white, const std::string& style,
               const std::string& seed) {
  if (style != "flat") {
    const double sa = style == "shaded" ? 0.55 : 0.35;
    cairo_pattern_t* sh = cairo_pattern_create_radial(cx + r * 0.10, cy + r * 0.14, r * 0.6,
                                                      cx + r * 0.10, cy + r * 0.14, r * 1.08);
    cairo_pattern_add_color_stop_rgba(sh, 0, 0, 0, 0, sa);
    cairo_pattern_add_color_stop_rgba(sh, 1, 0, 0, 0, 0);
    cairo_set_source(cr, sh);
    cairo_arc(cr, cx + r * 0.10, cy + r * 0.14, r * 1.08, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(sh);

    cairo_pattern_t* body = cairo_pattern_create_radial(cx - r * 0.38, cy - r * 0.42, r * 0.05, cx, cy, r * 1.05);
    if (white) {
      AddStop(body, 0, {1, 1, 1});
      AddStop(body, 0.55, {0.94, 0.93, 0.90});
      AddStop(body, 1, {0.74, 0.72, 0.68});
    } else {
      AddStop(body, 0, {0.47, 0.50, 0.54});
      AddStop(body, 0.30, {0.20, 0.21, 0.23});
      AddStop(body, 1, {0.02, 0.02, 0.03});
    }
    cairo_set_source(cr, body);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    if (white) {
      // Faint growth lines of a shell stone.
      Noise noise(seed);
      cairo_save(cr);
      cairo_arc(cr, cx, cy, r * 0.98, 0, 2 * M_PI);
      cairo_clip(cr);
      const double ox = cx + r * noise.Range(-0.3, 0.3), oy = cy + r * 1.6;
      for (int i = 0; i < 14; ++i) {
        const double rr = r * (0.9 + i * 0.16 + noise.Range(0, 0.05));
        cairo_arc(cr, ox, oy, rr, M_PI * 1.1, M_PI * 1.9);
        cairo_set_source_rgba(cr, 0.55, 0.52, 0.46, 0.035 + noise.Range(0, 0.035));
        cairo_set_line_width(cr, r * noise.Range(0.01, 0.03));
        cairo_stroke(cr);
      }
      cairo_restore(cr);
    }
    // A soft specular spot.
    cairo_pattern_t* spot = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.40, 0, cx - r * 0.35, cy - r * 0.40, r * 0.45);
    cairo_pattern_add_color_stop_rgba(spot, 0, 1, 1, 1, white ? 0.55 : 0.30);
    cairo_pattern_add_color_stop_rgba(spot, 1, 1, 1, 1, 0);
    cairo_set_source(cr, spot);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(spot);
    return;
  }
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  if (white) cairo_set_source_rgb(cr, 0.96, 0.95, 0.92);
  else cairo_set_source_rgb(cr, 0.07, 0.07, 0.08);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
  cairo_set_line_width(cr, std::max(1.0, r * 0.05));
  cairo_stroke(cr);
}

void Stone(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c));
  const double r = Style(c) == "flat" ? s * 0.47 : s * 0.44;
  DrawStone(cr, W(c) / 2 - (Style(c) == "flat" ? 0 : s * 0.02), H(c) / 2 - (Style(c) == "flat" ? 0 : s * 0.02), r,
            IsWhite(c), Style(c), c.pic.name);
}

// ---- the board -----------------------------------------------------------------------------

void Board(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  Noise noise(c.pic.name);
  cairo_pattern_t* base = cairo_pattern_create_linear(0, 0, w, h);
  AddStop(base, 0, {0.89, 0.74, 0.50});
  AddStop(base, 0.5, {0.86, 0.69, 0.44});
  AddStop(base, 1, {0.80, 0.62, 0.38});
  cairo_set_source(cr, base);
  RoundRect(cr, 0, 0, w, h, w * 0.008);
  cairo_fill(cr);
  cairo_pattern_destroy(base);

  // Grain: gently waving lines across the board, darker and lighter, of varying weight.
  cairo_save(cr);
  RoundRect(cr, 0, 0, w, h, w * 0.008);
  cairo_clip(cr);
  const int lines = static_cast<int>(h / 3.2);
  for (int i = 0; i < lines; ++i) {
    const double y0 = noise.Range(-0.05, 1.05) * h;
    const double amp = noise.Range(0.004, 0.02) * h;
    const double freq = noise.Range(0.8, 2.2) * 2 * M_PI / w;
    const double phase = noise.Range(0, 2 * M_PI);
    cairo_move_to(cr, 0, y0 + amp * std::sin(phase));
    for (double x = 0; x <= w + 8; x += 8) cairo_line_to(cr, x, y0 + amp * std::sin(phase + x * freq) + x * 0.015);
    const bool dark = noise.Next() < 0.7;
    if (dark) cairo_set_source_rgba(cr, 0.45, 0.28, 0.12, noise.Range(0.03, 0.10));
    else cairo_set_source_rgba(cr, 1, 0.93, 0.78, noise.Range(0.03, 0.08));
    cairo_set_line_width(cr, noise.Range(0.6, 3.2) * w / 1040 + 0.4);
    cairo_stroke(cr);
  }
  // Edge bevel: a light top-left rim and a darker bottom-right one.
  cairo_set_line_width(cr, w * 0.012);
  RoundRect(cr, w * 0.006, h * 0.006, w * 0.988, h * 0.988, w * 0.008);
  cairo_pattern_t* rim = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgba(rim, 0, 1, 0.95, 0.82, 0.45);
  cairo_pattern_add_color_stop_rgba(rim, 1, 0.35, 0.20, 0.08, 0.45);
  cairo_set_source(cr, rim);
  cairo_stroke(cr);
  cairo_pattern_destroy(rim);
  cairo_restore(cr);
}

// ---- marks on the board --------------------------------------------------------------------

void Target(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c));
  cairo_arc(cr, W(c) / 2, H(c) / 2, s * 0.45, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1.0, 0.62, 0.18, 0.35);
  cairo_set_line_width(cr, s * 0.09);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgba(cr, 1.0, 0.70, 0.20, 1);
  cairo_set_line_width(cr, s * 0.04);
  cairo_stroke(cr);
}

void LastMove(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c));
  cairo_arc(cr, W(c) / 2, H(c) / 2, s * 0.17, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_set_line_width(cr, s * 0.10);
  cairo_stroke_preserve(cr);
  SetRgb(cr, kRed);
  cairo_set_line_width(cr, s * 0.06);
  cairo_stroke(cr);
}

void Triangle(cairo_t* cr, const DrawContext& c) {
  // The view puts the top-left corner at the stone's centre: a corner flag pointing there.
  const double w = W(c), h = H(c), m = w * 0.08;
  cairo_move_to(cr, m, m);
  cairo_line_to(cr, w - m, m);
  cairo_line_to(cr, m, h - m);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_set_line_width(cr, w * 0.10);
  cairo_stroke_preserve(cr);
  SetRgb(cr, kRed);
  cairo_fill(cr);
}

void Star(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c));
  cairo_arc(cr, W(c) / 2, H(c) / 2, s * 0.40, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.06, 0.05, 0.04);
  cairo_fill(cr);
}

void Shield(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const bool white = IsWhite(c);
  auto path = [&](double inset) {
    const double x0 = w * 0.08 + inset, x1 = w * 0.92 - inset, y0 = h * 0.06 + inset, y1 = h * 0.94 - inset * 1.4;
    cairo_move_to(cr, x0, y0 + h * 0.08);
    cairo_curve_to(cr, w * 0.3, y0 + h * 0.06, w * 0.42, y0, w / 2, y0);
    cairo_curve_to(cr, w * 0.58, y0, w * 0.7, y0 + h * 0.06, x1, y0 + h * 0.08);
    cairo_curve_to(cr, x1, h * 0.55, w * 0.75, h * 0.78, w / 2, y1);
    cairo_curve_to(cr, w * 0.25, h * 0.78, x0, h * 0.55, x0, y0 + h * 0.08);
    cairo_close_path(cr);
  };
  path(0);
  SetRgb(cr, kRed);
  cairo_fill(cr);
  path(w * 0.08);
  if (white) VerticalGradient(cr, 0, h, {1, 1, 1}, {0.80, 0.78, 0.74});
  else VerticalGradient(cr, 0, h, {0.32, 0.34, 0.37}, {0.03, 0.03, 0.04});
  cairo_fill(cr);
  // A bar across: no stone may go here.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, w * 0.32, h * 0.30);
  cairo_line_to(cr, w * 0.68, h * 0.62);
  cairo_move_to(cr, w * 0.68, h * 0.30);
  cairo_line_to(cr, w * 0.32, h * 0.62);
  SetRgb(cr, kRed);
  cairo_set_line_width(cr, w * 0.09);
  cairo_stroke(cr);
}

void SetMarkInk(cairo_t* cr, bool white) {
  if (white) cairo_set_source_rgb(cr, 0.98, 0.97, 0.94);
  else cairo_set_source_rgb(cr, 0.06, 0.06, 0.07);
}
void SetMarkEdge(cairo_t* cr, bool white) {
  if (white) cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.9);
  else cairo_set_source_rgba(cr, 0.95, 0.95, 0.95, 0.8);
}

void Territory(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c)), cx = W(c) / 2, cy = H(c) / 2;
  const bool white = IsWhite(c);
  const std::string st = Style(c);
  if (st == "cross") {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
      cairo_move_to(cr, cx - s * 0.28, cy - s * 0.28);
      cairo_line_to(cr, cx + s * 0.28, cy + s * 0.28);
      cairo_move_to(cr, cx + s * 0.28, cy - s * 0.28);
      cairo_line_to(cr, cx - s * 0.28, cy + s * 0.28);
      if (pass == 0) SetMarkEdge(cr, white);
      else SetMarkInk(cr, white);
      cairo_set_line_width(cr, pass == 0 ? s * 0.26 : s * 0.16);
      cairo_stroke(cr);
    }
    return;
  }
  if (st == "circle") cairo_arc(cr, cx, cy, s * 0.30, 0, 2 * M_PI);
  else cairo_rectangle(cr, cx - s * 0.28, cy - s * 0.28, s * 0.56, s * 0.56);
  SetMarkInk(cr, white);
  cairo_fill_preserve(cr);
  SetMarkEdge(cr, white);
  cairo_set_line_width(cr, s * 0.06);
  cairo_stroke(cr);
}

void Castle(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const bool white = IsWhite(c);
  const double x0 = w * 0.14, x1 = w * 0.86, top = h * 0.22, base = h * 0.86;
  const double merlon = (x1 - x0) / 5;
  cairo_move_to(cr, x0, base);
  cairo_line_to(cr, x0, top);
  for (int i = 0; i < 5; ++i) {
    const double xa = x0 + i * merlon, xb = xa + merlon;
    if (i % 2 == 0) {
      cairo_line_to(cr, xb, top);
      cairo_line_to(cr, xb, top + h * 0.10);
    } else {
      cairo_line_to(cr, xb, top + h * 0.10);
      cairo_line_to(cr, xb, top);
    }
  }
  cairo_line_to(cr, x1, base);
  // The gate.
  cairo_line_to(cr, w * 0.62, base);
  cairo_arc_negative(cr, w / 2, h * 0.64, w * 0.12, 0, M_PI);
  cairo_line_to(cr, w * 0.38, base);
  cairo_close_path(cr);
  SetMarkInk(cr, white);
  cairo_fill_preserve(cr);
  SetMarkEdge(cr, white);
  cairo_set_line_width(cr, w * 0.04);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

void Tent(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const bool white = IsWhite(c);
  cairo_move_to(cr, w / 2, h * 0.14);
  cairo_line_to(cr, w * 0.88, h * 0.84);
  cairo_line_to(cr, w * 0.58, h * 0.84);
  cairo_line_to(cr, w / 2, h * 0.56);
  cairo_line_to(cr, w * 0.42, h * 0.84);
  cairo_line_to(cr, w * 0.12, h * 0.84);
  cairo_close_path(cr);
  SetMarkInk(cr, white);
  cairo_fill_preserve(cr);
  SetMarkEdge(cr, white);
  cairo_set_line_width(cr, w * 0.04);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// Variant 0 and 1 sit on the visible stone; from 2 on the stone is hidden, so the picture
// carries its own stone. Kinds: 1 smile, 2 laugh, 3 sad, 4 surprised.
void Emoticon(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c)), cx = W(c) / 2, cy = H(c) / 2;
  const bool white = IsWhite(c);
  const int variant = c.pic.IntParam("n"), kind = c.pic.IntParam("m", 1);
  const bool flat = Style(c) == "flat";
  if (variant >= 2) DrawStone(cr, cx, cy, s * 0.46, white, flat ? "flat" : "plain", c.pic.name);
  const Rgb ink = white ? Rgb{0.15, 0.15, 0.17} : Rgb{0.97, 0.96, 0.92};
  SetRgb(cr, ink);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double ex = s * 0.15, ey = cy - s * 0.08, er = s * 0.055;
  if (kind == 2) {  // laughing eyes: arcs
    cairo_set_line_width(cr, s * 0.04);
    cairo_arc(cr, cx - ex, ey + er, er * 1.2, M_PI * 1.1, M_PI * 1.9);
    cairo_stroke(cr);
    cairo_arc(cr, cx + ex, ey + er, er * 1.2, M_PI * 1.1, M_PI * 1.9);
    cairo_stroke(cr);
  } else {
    cairo_arc(cr, cx - ex, ey, kind == 4 ? er * 1.3 : er, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx + ex, ey, kind == 4 ? er * 1.3 : er, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_set_line_width(cr, s * 0.045);
  const double my = cy + s * 0.14;
  switch (kind) {
    case 2:
      cairo_move_to(cr, cx - s * 0.17, my - s * 0.03);
      cairo_arc_negative(cr, cx, my - s * 0.03, s * 0.17, M_PI, 0);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 3:
      cairo_arc(cr, cx, my + s * 0.12, s * 0.14, M_PI * 1.2, M_PI * 1.8);
      cairo_stroke(cr);
      break;
    case 4:
      cairo_arc(cr, cx, my, s * 0.07, 0, 2 * M_PI);
      cairo_stroke(cr);
      break;
    default:
      cairo_arc(cr, cx, my - s * 0.10, s * 0.15, M_PI * 0.2, M_PI * 0.8);
      cairo_stroke(cr);
      break;
  }
  if (variant == 1 || variant >= 2) {  // rosy cheeks
    cairo_set_source_rgba(cr, 0.95, 0.45, 0.45, 0.45);
    cairo_arc(cr, cx - s * 0.25, cy + s * 0.06, s * 0.06, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx + s * 0.25, cy + s * 0.06, s * 0.06, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// ---- text pictures -------------------------------------------------------------------------

struct DigitLook {
  Rgb top, bottom, edge;
  double edgeShare;  // outline width as a share of the height
};

DigitLook LookOf(const std::string& style) {
  if (style == "large") return {{1.0, 0.90, 0.50}, {0.94, 0.62, 0.12}, {0.30, 0.18, 0.05}, 0.045};
  if (style == "orange") return {{1.0, 0.80, 0.45}, {0.96, 0.55, 0.16}, {0.24, 0.13, 0.04}, 0.05};
  if (style == "brown") return {{0.88, 0.70, 0.45}, {0.62, 0.43, 0.22}, {0.16, 0.10, 0.05}, 0.04};
  if (style == "bonus") return {{1, 1, 1}, {0.82, 0.92, 0.90}, {0.12, 0.33, 0.31}, 0.06};
  return {{0.95, 0.97, 0.97}, {0.78, 0.86, 0.88}, {0.08, 0.12, 0.15}, 0.05};  // clock
}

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
  const std::string text = c.caption.empty() ? std::to_string(c.pic.IntParam("n")) : c.caption;
  // Punctuation keeps its natural, smaller size; digits fill the box.
  const bool punct = text == "," || text == "-" || text == ":" || text == "/";
  st.maxSize = H(c) * (punct ? 0.8 : 1.2);
  double cy = H(c) / 2;
  if (text == ",") cy = H(c) * 0.80;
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
    DrawStone(cr, w / 2 - r * 0.9, h * 0.26, r, false, "shaded", c.pic.name + "b");
    DrawStone(cr, w / 2 + r * 0.9, h * 0.26, r, true, "shaded", c.pic.name + "w");
    st.ink = {1, 1, 1};
    st.ink2 = kGold;
    st.gradient = true;
    st.outline = h * 0.02;
    st.outlineInk = kNight;
    st.shadow = h * 0.02;
    st.maxSize = h * 0.42;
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
  cairo_fill_preserve(cr);
  SetRgb(cr, gold ? Rgb{0.45, 0.28, 0.08} : kGold);
  cairo_set_line_width(cr, h * 0.03);
  cairo_stroke(cr);
  double textX = w / 2, textW = w * 0.8;
  if (!gold) {
    DrawStone(cr, w * 0.04 + h * 0.45, h / 2, h * 0.26, fill == "white", "shaded", c.pic.name);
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
  const double s = std::min(W(c), H(c)), cx = W(c) / 2, cy = H(c) / 2;
  const bool pass = Style(c) == "pass";
  const Rgb ink = pass ? kGreen : kRed;
  cairo_arc(cr, cx, cy, s * 0.46, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.82);
  cairo_fill_preserve(cr);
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
    st.rotate = -0.22;
    FittedText(cr, c.caption, c.language, cx, cy, s * 0.62, s * 0.36, st);
  } else {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, s * 0.09);
    cairo_move_to(cr, cx - s * 0.17, cy - s * 0.17);
    cairo_line_to(cr, cx + s * 0.17, cy + s * 0.17);
    cairo_move_to(cr, cx + s * 0.17, cy - s * 0.17);
    cairo_line_to(cr, cx - s * 0.17, cy + s * 0.17);
    cairo_stroke(cr);
  }
}

// ---- buttons -------------------------------------------------------------------------------

void ButtonBody(cairo_t* cr, double w, double h, Rgb fill, double radius) {
  const double m = std::max(2.0, h * 0.05);
  SoftShadow(cr, m, m * 1.5, w - 2 * m, h - 2 * m, radius, m * 0.9, 0.35);
  RoundRect(cr, m, m, w - 2 * m, h - 2 * m, radius);
  VerticalGradient(cr, m, h - m, Lighter(fill, 0.22), Darker(fill, 0.12));
  cairo_fill_preserve(cr);
  SetRgb(cr, Darker(fill, 0.40));
  cairo_set_line_width(cr, std::max(1.5, h * 0.025));
  cairo_stroke(cr);
  // The glassy upper half.
  cairo_save(cr);
  RoundRect(cr, m, m, w - 2 * m, h - 2 * m, radius);
  cairo_clip(cr);
  cairo_pattern_t* gloss = cairo_pattern_create_linear(0, m, 0, h / 2);
  cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.28);
  cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0.04);
  cairo_set_source(cr, gloss);
  cairo_rectangle(cr, 0, 0, w, h / 2);
  cairo_fill(cr);
  cairo_pattern_destroy(gloss);
  cairo_restore(cr);
}

void Button(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  ButtonBody(cr, w, h, Fill(c, "teal"), std::min(h * 0.3, 28.0));
  TextStyle st;
  st.ink = {1, 1, 1};
  st.shadow = std::max(1.0, h * 0.02);
  st.maxSize = h * 0.42;
  FittedText(cr, c.caption, c.language, w / 2, h / 2, w - h * 0.4, h * 0.6, st);
}

// A glyph icon: arrow, cross, three lines or the power sign, white on a round slate button.
void IconGlyph(cairo_t* cr, const std::string& which, double cx, double cy, double s) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, s * 0.09);
  if (which == "back") {
    cairo_move_to(cr, cx + s * 0.05, cy - s * 0.22);
    cairo_line_to(cr, cx - s * 0.20, cy);
    cairo_line_to(cr, cx + s * 0.05, cy + s * 0.22);
    cairo_move_to(cr, cx - s * 0.18, cy);
    cairo_line_to(cr, cx + s * 0.25, cy);
  } else if (which == "close") {
    cairo_move_to(cr, cx - s * 0.17, cy - s * 0.17);
    cairo_line_to(cr, cx + s * 0.17, cy + s * 0.17);
    cairo_move_to(cr, cx + s * 0.17, cy - s * 0.17);
    cairo_line_to(cr, cx - s * 0.17, cy + s * 0.17);
  } else if (which == "menu") {
    for (int i = -1; i <= 1; ++i) {
      cairo_move_to(cr, cx - s * 0.2, cy + i * s * 0.15);
      cairo_line_to(cr, cx + s * 0.2, cy + i * s * 0.15);
    }
  } else if (which == "power") {
    cairo_arc(cr, cx, cy + s * 0.03, s * 0.2, -M_PI / 2 + 0.7, 3 * M_PI / 2 - 0.7);
    cairo_move_to(cr, cx, cy - s * 0.25);
    cairo_line_to(cr, cx, cy - s * 0.02);
  }
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
}

void Icon(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const Rgb fill = Style(c) == "close" ? Colour("brick") : Colour("slate");
  ButtonBody(cr, w, h, fill, h * 0.5);
  IconGlyph(cr, Style(c), w / 2, h / 2, h);
}

// The front gate's large buttons: an emblem on the left, the caption on the right.
void BigButton(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  ButtonBody(cr, w, h, Colour("#3d5566"), h * 0.22);
  const double ex = h * 0.55, ey = h / 2, er = h * 0.30;
  cairo_arc(cr, ex, ey, er, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
  cairo_fill(cr);
  const std::string st = Style(c);
  if (st == "board") {
    RoundRect(cr, ex - er * 0.7, ey - er * 0.7, er * 1.4, er * 1.4, er * 0.1);
    SetRgb(cr, {0.86, 0.69, 0.44});
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.2, 0.12, 0.05, 0.8);
    cairo_set_line_width(cr, er * 0.05);
    for (int i = 0; i < 4; ++i) {
      const double t = -0.5 + i / 3.0;
      cairo_move_to(cr, ex - er * 0.5, ey + t * er);
      cairo_line_to(cr, ex + er * 0.5, ey + t * er);
      cairo_move_to(cr, ex + t * er, ey - er * 0.5);
      cairo_line_to(cr, ex + t * er, ey + er * 0.5);
    }
    cairo_stroke(cr);
    DrawStone(cr, ex - er / 6, ey - er / 6, er * 0.16, false, "shaded", c.pic.name);
    DrawStone(cr, ex + er / 6, ey + er / 6, er * 0.16, true, "shaded", c.pic.name);
  } else if (st == "history") {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, ex, ey, er * 0.62, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, er * 0.1);
    cairo_stroke(cr);
    cairo_move_to(cr, ex, ey - er * 0.42);
    cairo_line_to(cr, ex, ey);
    cairo_line_to(cr, ex + er * 0.3, ey + er * 0.18);
    cairo_stroke(cr);
  } else {  // gear
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
      const double a = i * M_PI / teeth;
      const double rr = (i % 2 == 0) ? er * 0.68 : er * 0.5;
      const double a0 = a - M_PI / teeth / 2, a1 = a + M_PI / teeth / 2;
      if (i == 0) cairo_move_to(cr, ex + rr * std::cos(a0), ey + rr * std::sin(a0));
      cairo_line_to(cr, ex + rr * std::cos(a0), ey + rr * std::sin(a0));
      cairo_line_to(cr, ex + rr * std::cos(a1), ey + rr * std::sin(a1));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, ex, ey, er * 0.22, 2 * M_PI, 0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
  }
  TextStyle ts;
  ts.ink = {1, 1, 1};
  ts.shadow = h * 0.015;
  ts.maxSize = h * 0.26;
  FittedText(cr, c.caption, c.language, h * 1.0 + (w - h * 1.0) / 2, h / 2, w - h * 1.25, h * 0.5, ts);
}

void Tab(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const bool on = Style(c) == "selected";
  const double r = h * 0.3;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, 2, h);
  cairo_line_to(cr, 2, r + 2);
  cairo_arc(cr, r + 2, r + 2, r, M_PI, 3 * M_PI / 2);
  cairo_arc(cr, w - r - 2, r + 2, r, 3 * M_PI / 2, 2 * M_PI);
  cairo_line_to(cr, w - 2, h);
  cairo_close_path(cr);
  if (on) VerticalGradient(cr, 0, h, Lighter(Colour("teal"), 0.2), Colour("teal"));
  else VerticalGradient(cr, 0, h, Colour("#3a4754"), Colour("#2a343e"));
  cairo_fill_preserve(cr);
  SetRgb(cr, on ? kGold : Colour("#5b6b78"));
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  TextStyle st;
  st.ink = on ? Rgb{1, 1, 1} : Rgb{0.75, 0.79, 0.82};
  st.maxSize = h * 0.4;
  st.shadow = on ? 2 : 0;
  FittedText(cr, c.caption, c.language, w / 2, h * 0.55, w * 0.86, h * 0.6, st);
}

// ---- surfaces ------------------------------------------------------------------------------

void Background(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  if (Style(c) == "dim") {
    cairo_set_source_rgba(cr, 0.02, 0.03, 0.04, 0.72);
    cairo_paint(cr);
    return;
  }
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w * 0.3, h);
  AddStop(g, 0, {0.20, 0.28, 0.35});
  AddStop(g, 0.55, {0.13, 0.19, 0.24});
  AddStop(g, 1, {0.08, 0.12, 0.16});
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  // A faint board grid across the whole screen.
  const double step = std::min(w, h) / 12;
  cairo_set_source_rgba(cr, 1, 1, 1, 0.035);
  cairo_set_line_width(cr, 2);
  for (double x = step / 2; x < w; x += step) {
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x, h);
  }
  for (double y = step / 2; y < h; y += step) {
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, w, y);
  }
  cairo_stroke(cr);
  // A vignette.
  cairo_pattern_t* v = cairo_pattern_create_radial(w / 2, h * 0.45, std::min(w, h) * 0.3, w / 2, h * 0.45,
                                                   std::max(w, h) * 0.75);
  cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.45);
  cairo_set_source(cr, v);
  cairo_paint(cr);
  cairo_pattern_destroy(v);
  if (Style(c) == "title") {
    const double r = w * 0.11;
    DrawStone(cr, w / 2 - r * 0.95, h * 0.40, r, false, "shaded", c.pic.name + "b");
    DrawStone(cr, w / 2 + r * 0.95, h * 0.40, r, true, "shaded", c.pic.name + "w");
    TextStyle st;
    st.ink = {1, 1, 1};
    st.ink2 = kGold;
    st.gradient = true;
    st.outline = 4;
    st.outlineInk = kNight;
    st.shadow = 5;
    st.maxSize = w * 0.16;
    FittedText(cr, "Varnok", "en", w / 2, h * 0.52, w * 0.8, h * 0.1, st);
    TextStyle sub;
    sub.ink = kGold;
    sub.maxSize = w * 0.05;
    FittedText(cr, c.caption, c.language, w / 2, h * 0.58, w * 0.85, h * 0.05, sub);
  }
}

void Bar(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const std::string st = Style(c);
  if (st == "top" || st == "bottom") {
    VerticalGradient(cr, 0, h, st == "top" ? Rgb{0.17, 0.23, 0.29} : Rgb{0.10, 0.14, 0.18},
                     st == "top" ? Rgb{0.10, 0.14, 0.18} : Rgb{0.17, 0.23, 0.29});
    cairo_paint(cr);
    SetRgb(cr, kGold, 0.8);
    cairo_rectangle(cr, 0, st == "top" ? h - 4 : 0, w, 4);
    cairo_fill(cr);
    TextStyle ts;
    ts.ink = kGold;
    ts.maxSize = h * 0.3;
    FittedText(cr, c.caption, c.language, w / 2, h / 2, w * 0.6, h * 0.5, ts);
    return;
  }
  if (st == "shade") {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.05, 0.07, 0.09, 0.0);
    cairo_pattern_add_color_stop_rgba(g, 0.25, 0.05, 0.07, 0.09, 0.55);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.05, 0.07, 0.09, 0.85);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    return;
  }
  if (st == "slider") {
    SoftShadow(cr, 6, 0, w - 12, h - 10, 30, 8, 0.4);
    RoundRect(cr, 6, -40, w - 12, h - 10 + 40, 30);
    VerticalGradient(cr, 0, h, {0.20, 0.27, 0.34}, {0.13, 0.18, 0.23});
    cairo_fill_preserve(cr);
    SetRgb(cr, kGold, 0.85);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return;
  }
  const double r = st == "strip" ? h * 0.3 : std::min(h * 0.25, 30.0);
  const double m = 4;
  Rgb top{0.24, 0.31, 0.38}, bottom{0.17, 0.22, 0.28}, edge{0.42, 0.50, 0.57};
  if (st == "field") {
    top = {0.12, 0.16, 0.20};
    bottom = {0.08, 0.11, 0.14};
    edge = Darker(kGold, 0.25);
  } else if (st == "header") {
    top = {0.22, 0.40, 0.39};
    bottom = {0.14, 0.27, 0.27};
    edge = kGold;
  } else if (st == "strip") {
    top = {0.13, 0.18, 0.22};
    bottom = {0.10, 0.14, 0.18};
  }
  SoftShadow(cr, m, m + 2, w - 2 * m, h - 2 * m, r, m, 0.3);
  RoundRect(cr, m, m, w - 2 * m, h - 2 * m, r);
  VerticalGradient(cr, m, h - m, top, bottom);
  cairo_fill_preserve(cr);
  SetRgb(cr, edge, 0.9);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  if (st == "row") {  // a light top edge
    SetRgb(cr, {1, 1, 1}, 0.10);
    RoundRect(cr, m + 6, m + 3, w - 2 * m - 12, 3, 1.5);
    cairo_fill(cr);
  }
}

void Panel(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const std::string st = Style(c);
  const double m = 14, r = 36;
  if (st == "shade") {
    RoundRect(cr, 0, 0, w, h, r);
    cairo_set_source_rgba(cr, 0.04, 0.06, 0.08, 0.55);
    cairo_fill(cr);
    return;
  }
  if (st == "inner") {
    RoundRect(cr, 2, 2, w - 4, h - 4, 24);
    cairo_set_source_rgba(cr, 0.06, 0.09, 0.12, 0.55);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    return;
  }
  const bool list = st == "list";
  SoftShadow(cr, m, m + 4, w - 2 * m, h - 2 * m, r, m * 0.9, list ? 0.25 : 0.45);
  RoundRect(cr, m, m, w - 2 * m, h - 2 * m, r);
  if (list) {
    cairo_set_source_rgba(cr, 0.10, 0.14, 0.18, 0.80);
  } else {
    VerticalGradient(cr, m, h - m, {0.22, 0.29, 0.35}, {0.14, 0.19, 0.24});
  }
  cairo_fill_preserve(cr);
  SetRgb(cr, {0.55, 0.62, 0.68}, 0.9);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  // An inner gold line frames the content.
  RoundRect(cr, m + 12, m + 12, w - 2 * m - 24, h - 2 * m - 24, r - 10);
  SetRgb(cr, kGold, 0.35);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  if (st == "titled" || st == "notice" || st == "exit") {
    const double band = std::min(170.0, h * 0.16);
    cairo_save(cr);
    RoundRect(cr, m, m, w - 2 * m, h - 2 * m, r);
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 0, w, m + band);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    cairo_fill(cr);
    SetRgb(cr, kGold, 0.6);
    cairo_rectangle(cr, m + 30, m + band - 2, w - 2 * m - 60, 2);
    cairo_fill(cr);
    cairo_restore(cr);
    if (st == "exit") {
      DrawStone(cr, w / 2 - 40, m + band / 2, band * 0.28, false, "shaded", c.pic.name + "b");
      DrawStone(cr, w / 2 + 40, m + band / 2, band * 0.28, true, "shaded", c.pic.name + "w");
    }
    if (!c.caption.empty()) {
      TextStyle ts;
      ts.ink = {1.0, 0.93, 0.72};
      ts.ink2 = kGold;
      ts.gradient = true;
      ts.shadow = 3;
      ts.maxSize = band * 0.42;
      FittedText(cr, c.caption, c.language, w / 2, m + band / 2, w * 0.8, band * 0.6, ts);
    }
  }
}

void Field(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c), r = std::min(h * 0.22, 20.0);
  RoundRect(cr, 2, 2, w - 4, h - 4, r);
  VerticalGradient(cr, 0, h, {0.07, 0.10, 0.13}, {0.12, 0.16, 0.20});
  cairo_fill_preserve(cr);
  SetRgb(cr, {0.56, 0.64, 0.70});
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  cairo_save(cr);
  RoundRect(cr, 2, 2, w - 4, h - 4, r);
  cairo_clip(cr);
  cairo_pattern_t* inner = cairo_pattern_create_linear(0, 0, 0, h * 0.35);
  cairo_pattern_add_color_stop_rgba(inner, 0, 0, 0, 0, 0.45);
  cairo_pattern_add_color_stop_rgba(inner, 1, 0, 0, 0, 0);
  cairo_set_source(cr, inner);
  cairo_paint(cr);
  cairo_pattern_destroy(inner);
  cairo_restore(cr);
}

void Gauge(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c), r = h / 2 - 2;
  RoundRect(cr, 2, 2, w - 4, h - 4, r);
  if (Style(c) == "fill") {
    VerticalGradient(cr, 0, h, {0.99, 0.86, 0.52}, {0.85, 0.58, 0.18});
    cairo_fill(cr);
    RoundRect(cr, 2 + r * 0.5, 4, w - 4 - r, h * 0.3, h * 0.15);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_fill(cr);
  } else {
    cairo_set_source_rgba(cr, 0.05, 0.07, 0.09, 0.85);
    cairo_fill_preserve(cr);
    SetRgb(cr, {0.56, 0.64, 0.70});
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
  }
}

// A status pill of the group list, its colour by status.
void Label(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  static const char* const colours[] = {"teal", "gold", "#c46a2f", "grey", "slate"};
  const int n = std::clamp(c.pic.IntParam("n"), 0, 4);
  RoundRect(cr, 2, 2, w - 4, h - 4, h / 2 - 2);
  SetRgb(cr, Colour(colours[n]));
  cairo_fill(cr);
  TextStyle st;
  st.ink = {1, 1, 1};
  st.maxSize = h * 0.55;
  FittedText(cr, c.caption, c.language, w / 2, h / 2, w - h * 0.6, h * 0.7, st);
}

// A board indicator of the test screen's bottom bar: a small board with the game number.
void BoardNumber(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const bool on = Style(c) == "selected";
  RoundRect(cr, 3, 3, w - 6, h - 6, h * 0.25);
  if (on) VerticalGradient(cr, 0, h, {0.93, 0.78, 0.50}, {0.80, 0.60, 0.32});
  else VerticalGradient(cr, 0, h, {0.28, 0.35, 0.41}, {0.19, 0.24, 0.29});
  cairo_fill_preserve(cr);
  SetRgb(cr, on ? Rgb{0.45, 0.28, 0.08} : Rgb{0.50, 0.58, 0.64});
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  DrawStone(cr, h * 0.5, h / 2, h * 0.24, on, "plain", c.pic.name);
  TextStyle st;
  st.ink = on ? kNight : Rgb{0.92, 0.93, 0.94};
  st.maxSize = h * 0.55;
  st.inkCentre = true;
  FittedText(cr, std::to_string(c.pic.IntParam("n")), "en", h + (w - h) / 2 - 4, h / 2, w - h - 10, h * 0.5, st);
}

// Eleven dots in a ring; frame n lights dot n and fades the ones behind it. The frames run
// 11 down to 1, so the light turns clockwise.
void Spinner(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c)), cx = W(c) / 2, cy = H(c) / 2;
  const int dots = 11, head = c.pic.IntParam("n", 1) - 1;
  cairo_arc(cr, cx, cy, s * 0.48, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.05, 0.07, 0.09, 0.55);
  cairo_fill(cr);
  for (int i = 0; i < dots; ++i) {
    const double a = -M_PI / 2 - i * 2 * M_PI / dots;
    const int behind = ((i - head) % dots + dots) % dots;  // 0 = head, 1 = the one lit before
    const double alpha = 0.18 + 0.82 * std::pow(0.72, behind);
    const double r = s * (0.045 + 0.03 * std::pow(0.8, behind));
    cairo_arc(cr, cx + std::cos(a) * s * 0.33, cy + std::sin(a) * s * 0.33, r, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
    cairo_fill(cr);
  }
}

void Particle(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c)), cx = W(c) / 2, cy = H(c) / 2;
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, s / 2);
  if (Style(c) == "fire") {
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.75, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.35, 1, 0.65, 0.20, 0.75);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.9, 0.25, 0.05, 0);
  } else {
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.45, 1, 1, 1, 0.6);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
  }
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
}

void Flag(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const std::string code = c.pic.Param("code");
  static const Rgb inks[] = {{0.78, 0.16, 0.18}, {0.10, 0.26, 0.55}, {0.96, 0.96, 0.94}, {0.12, 0.50, 0.30},
                             {0.95, 0.75, 0.15}, {0.10, 0.10, 0.12}, {0.20, 0.55, 0.80}, {0.85, 0.40, 0.10}};
  Noise noise("flag-" + code);
  const int a = static_cast<int>(noise.Next() * 8), b = (a + 1 + static_cast<int>(noise.Next() * 7)) % 8;
  const int k = (b + 1 + static_cast<int>(noise.Next() * 6)) % 8;
  const bool vertical = noise.Next() < 0.4;
  cairo_save(cr);
  RoundRect(cr, 1, 1, w - 2, h - 2, h * 0.1);
  cairo_clip(cr);
  const Rgb stripes[] = {inks[a], inks[b], inks[k == a ? (k + 1) % 8 : k]};
  for (int i = 0; i < 3; ++i) {
    SetRgb(cr, stripes[i]);
    if (vertical) cairo_rectangle(cr, i * w / 3, 0, w / 3 + 1, h);
    else cairo_rectangle(cr, 0, i * h / 3, w, h / 3 + 1);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  RoundRect(cr, 1, 1, w - 2, h - 2, h * 0.1);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  std::string text = code;
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (text == "TW2") text = "TPE";
  TextStyle st;
  st.ink = {1, 1, 1};
  st.outline = h * 0.05;
  st.outlineInk = {0.05, 0.05, 0.05};
  st.maxSize = h * 0.55;
  st.inkCentre = true;
  FittedText(cr, text, "en", w / 2, h / 2, w * 0.8, h * 0.55, st);
}

}  // namespace

const std::map<std::string, DrawFn>& Kinds() {
  static const std::map<std::string, DrawFn> kinds = {
      {"board", Board},     {"stone", Stone},         {"target", Target},   {"lastmove", LastMove},
      {"triangle", Triangle}, {"star", Star},         {"shield", Shield},   {"terr", Territory},
      {"castle", Castle},   {"tent", Tent},           {"emoticon", Emoticon}, {"banner", Banner},
      {"digit", Digit},     {"unit", Unit},           {"title", Title},     {"stamp", Stamp},
      {"button", Button},   {"icon", Icon},           {"bigbutton", BigButton}, {"tab", Tab},
      {"bg", Background},   {"bar", Bar},             {"panel", Panel},     {"field", Field},
      {"gauge", Gauge},     {"label", Label},         {"boardno", BoardNumber}, {"spinner", Spinner},
      {"particle", Particle}, {"flag", Flag},
  };
  return kinds;
}

}  // namespace artgen
