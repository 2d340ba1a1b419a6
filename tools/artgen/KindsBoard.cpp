/*
 * Paints the board, the stones and the marks laid on them as Cairo vector drawings. Each kind
 * reads its size, style and colour through the DrawContext and works mainly in fractions of that
 * size, so one routine serves pictures of different sizes. DrawStone is the shared piece: Stone
 * and Emoticon call it here, and several controls call it for their emblems. The kinds don't
 * depend on one another's order; what they share is the Cairo context, where later paint covers
 * earlier paint and a path left unpainted would run into the next shape.
 */
#include <algorithm>
#include <cmath>

#include "KindParts.h"

namespace artgen::kinds {

// ---- stones --------------------------------------------------------------------------------

void DrawStone(cairo_t* cr, double cx, double cy, double r, bool white, const std::string& style,
               const std::string& seed) {
  // The context must arrive without a pending path, because cairo_arc draws a line from the
  // current point to its start. Any style but "flat" takes the lit branch, and "shaded" differs
  // from the others there just by its stronger shadow.
  if (style != "flat") {
    const double sa = style == "shaded" ? 0.55 : 0.35;
    // The shadow is painted first so the body hides all but its lower right rim. It reaches 1.18 r
    // to the right of the centre and 1.22 r below it, which a caller has to leave room for.
    cairo_pattern_t* sh = cairo_pattern_create_radial(cx + r * 0.10, cy + r * 0.14, r * 0.6,
                                                      cx + r * 0.10, cy + r * 0.14, r * 1.08);
    cairo_pattern_add_color_stop_rgba(sh, 0, 0, 0, 0, sa);
    cairo_pattern_add_color_stop_rgba(sh, 1, 0, 0, 0, 0);
    cairo_set_source(cr, sh);
    cairo_arc(cr, cx + r * 0.10, cy + r * 0.14, r * 1.08, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(sh);

    // The small inner circle sits up and to the left while the outer one is centred, so the light
    // seems to come from the side opposite the shadow. The outer radius of 1.05 r keeps the last
    // colour just beyond the rim.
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
    // The seed matters for this branch alone: black and flat stones come out the same whatever
    // seed is passed.
    if (white) {
      // Faint growth lines of a shell stone.
      Noise noise(seed);
      cairo_save(cr);
      cairo_arc(cr, cx, cy, r * 0.98, 0, 2 * M_PI);
      cairo_clip(cr);
      // The arcs share a centre 1.6 r below the stone, so their upper parts cross it as shallow
      // curves. With no jitter the first radius, 0.9 r, peaks 0.7 r below the stone's centre; the
      // last, 2.98 r, peaks above the stone, where the clip cuts it off.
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
  // The path is kept so the outline follows the same circle. Its width stops shrinking at 1 once r
  // falls below 20.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
  cairo_set_line_width(cr, std::max(1.0, r * 0.05));
  cairo_stroke(cr);
}

// The lit styles use a smaller radius and move the stone up and left to make room for the shadow.
// For a side of 100 the centre is 48 and r is 44, so the shadow ends at 48 + 1.18 * 44 = 99.9 on
// the right.
void Stone(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c));
  const double r = Style(c) == "flat" ? s * 0.47 : s * 0.44;
  DrawStone(cr, W(c) / 2 - (Style(c) == "flat" ? 0 : s * 0.02), H(c) / 2 - (Style(c) == "flat" ? 0 : s * 0.02), r,
            IsWhite(c), Style(c), c.pic.name);
}

// ---- the board -----------------------------------------------------------------------------

void Board(cairo_t* cr, const DrawContext& c) {
  // The board is built in layers: base colour, grain, then the rim over both. The noise values are
  // drawn in sequence, so adding or moving a draw changes the grain that follows it.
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
    // Starting heights run past both edges, so lines that slope or wave into the board also cover
    // its top and bottom strips.
    const double y0 = noise.Range(-0.05, 1.05) * h;
    const double amp = noise.Range(0.004, 0.02) * h;
    const double freq = noise.Range(0.8, 2.2) * 2 * M_PI / w;
    const double phase = noise.Range(0, 2 * M_PI);
    cairo_move_to(cr, 0, y0 + amp * std::sin(phase));
    // The loop runs up to 8 beyond the width so that the last 8-point step still reaches the right
    // edge. The final term tilts the grain: on a width of 1040 a line drops by about 16.
    for (double x = 0; x <= w + 8; x += 8) cairo_line_to(cr, x, y0 + amp * std::sin(phase + x * freq) + x * 0.015);
    const bool dark = noise.Next() < 0.7;
    if (dark) cairo_set_source_rgba(cr, 0.45, 0.28, 0.12, noise.Range(0.03, 0.10));
    else cairo_set_source_rgba(cr, 1, 0.93, 0.78, noise.Range(0.03, 0.08));
    cairo_set_line_width(cr, noise.Range(0.6, 3.2) * w / 1040 + 0.4);
    cairo_stroke(cr);
  }
  // Edge bevel: a light top-left rim and a darker bottom-right one.
  cairo_set_line_width(cr, w * 0.012);
  // The rectangle is inset by half the stroke's width, so on a square board the rim's outer side
  // falls on the board's edge. The clip is still active here and trims the corners.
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
  // A wide translucent ring goes under a narrow solid one on the same path, which gives a glow on
  // both sides. The wide ring ends at 0.45 + 0.045 = 0.495 of the side, just inside the picture.
  const double s = std::min(W(c), H(c));
  cairo_arc(cr, W(c) / 2, H(c) / 2, s * 0.45, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1.0, 0.62, 0.18, 0.35);
  cairo_set_line_width(cr, s * 0.09);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgba(cr, 1.0, 0.70, 0.20, 1);
  cairo_set_line_width(cr, s * 0.04);
  cairo_stroke(cr);
}

// The white ring covers radii 0.12 to 0.22 of the side and the red one 0.14 to 0.20, so a white
// border of 0.02 stays on both sides and sets the mark off from either stone colour.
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

// The white stroke has to come before the fill: the red then covers the stroke's inner half and
// leaves a border of 0.05 of the width outside the triangle.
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

// Despite the name this is a plain dark disc, 0.8 of the shorter side across, and the picture's
// style and colour don't affect it.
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
    // The pointed foot moves in 1.4 times as far as the other sides, which keeps the red border
    // from thinning there. On a 100 by 100 picture an inset of 8 gives x 16 to 84 and y 14 to
    // 82.8.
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
  // The two strokes form an X that crosses at 0.46 of the height, in the wide part of the shield.
  cairo_move_to(cr, w * 0.32, h * 0.30);
  cairo_line_to(cr, w * 0.68, h * 0.62);
  cairo_move_to(cr, w * 0.68, h * 0.30);
  cairo_line_to(cr, w * 0.32, h * 0.62);
  SetRgb(cr, kRed);
  cairo_set_line_width(cr, w * 0.09);
  cairo_stroke(cr);
}

namespace {
// Ink and edge are opposite in tone, so a mark keeps a visible outline on light and dark ground
// alike. Callers lay down the ink and the edge separately, since each call replaces the current
// source.
void SetMarkInk(cairo_t* cr, bool white) {
  if (white) cairo_set_source_rgb(cr, 0.98, 0.97, 0.94);
  else cairo_set_source_rgb(cr, 0.06, 0.06, 0.07);
}
void SetMarkEdge(cairo_t* cr, bool white) {
  if (white) cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.9);
  else cairo_set_source_rgba(cr, 0.95, 0.95, 0.95, 0.8);
}

}  // namespace

void Territory(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c)), cx = W(c) / 2, cy = H(c) / 2;
  const bool white = IsWhite(c);
  const std::string st = Style(c);
  if (st == "cross") {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The wide edge pass goes first and the ink on top, leaving a rim of 0.05 of the side. The
    // path is built again in each pass because cairo_stroke clears it.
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
  // Any style other than "cross" and "circle", an empty one included, gives the square.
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
  // Even steps are raised teeth and odd steps are gaps. Each step ends by changing level at its
  // right side, so the next one starts at its own height; the last tooth steps down on the right
  // wall, which then goes on to the base.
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
  // Going in the negative direction from 0 to pi leads over the top, as y grows downwards, so this
  // makes an arch. The gate is part of the single outline, so it stays unfilled and gets an edge
  // too.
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

// The entrance is a notch in the one polygon, so whatever lies behind shows through it and the
// edge runs around it.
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
  // The face's own stone is either flat or plain; a "shaded" style also ends up as plain here.
  if (variant >= 2) DrawStone(cr, cx, cy, s * 0.46, white, flat ? "flat" : "plain", c.pic.name);
  const Rgb ink = white ? Rgb{0.15, 0.15, 0.17} : Rgb{0.97, 0.96, 0.92};
  SetRgb(cr, ink);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double ex = s * 0.15, ey = cy - s * 0.08, er = s * 0.055;
  if (kind == 2) {  // laughing eyes: arcs
    cairo_set_line_width(cr, s * 0.04);
    // Each eye is painted before the next begins, otherwise cairo_arc would join the two with a
    // line.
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
      // From pi down to 0 the arc passes through the bottom, so closing it gives an open mouth
      // with a straight upper lip.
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
      // Unknown kinds fall back to the smile.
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

}  // namespace artgen::kinds
