/*
 * Draws the controls and the surfaces behind them straight onto the given cairo context, in design
 * points, with sizes mostly taken as fractions of the picture's height or width. Each drawing
 * function picks its look from the picture's parameters, lays shadow, face and edge in that order
 * where it has them, and puts any text on last, since later paint covers earlier paint. ButtonBody
 * is the raised face under Button, Icon and BigButton. A style that no branch names is not
 * reported: it gets the plain or last variant. Fills and strokes consume the path, so a shape
 * needed again is either preserved or built anew.
 */
#include <algorithm>
#include <cmath>

#include "KindParts.h"

namespace artgen::kinds {

// ---- buttons -------------------------------------------------------------------------------

void ButtonBody(cairo_t* cr, double w, double h, Rgb fill, double radius) {
  // The face is inset by m on every side to leave room for the shadow and the outer half of the
  // edge line. At h = 100, m is 5 and the face runs from 5 to 95; below h = 40 the floor of 2
  // applies.
  const double m = std::max(2.0, h * 0.05);
  // The shadow starts half an m lower than the face, so it shows below the button and makes it
  // look raised.
  SoftShadow(cr, m, m * 1.5, w - 2 * m, h - 2 * m, radius, m * 0.9, 0.35);
  RoundRect(cr, m, m, w - 2 * m, h - 2 * m, radius);
  VerticalGradient(cr, m, h - m, Lighter(fill, 0.22), Darker(fill, 0.12));
  // The path is kept here because the edge stroke below follows the same outline.
  cairo_fill_preserve(cr);
  SetRgb(cr, Darker(fill, 0.40));
  cairo_set_line_width(cr, std::max(1.5, h * 0.025));
  cairo_stroke(cr);
  // The glassy upper half.
  cairo_save(cr);
  // The stroke used up the path, so the outline is built again as a clip; without it the gloss
  // rectangle would spill over the rounded corners.
  RoundRect(cr, m, m, w - 2 * m, h - 2 * m, radius);
  cairo_clip(cr);
  // The gloss fades out completely: a step at its lower edge would read as a line.
  cairo_pattern_t* gloss = cairo_pattern_create_linear(0, m, 0, h * 0.6);
  cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.28);
  cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0);
  cairo_set_source(cr, gloss);
  cairo_rectangle(cr, 0, 0, w, h * 0.6);
  cairo_fill(cr);
  // The context holds its own reference to a pattern set as source, so this releases only the
  // local one. Every pattern created in these functions needs this matching destroy.
  cairo_pattern_destroy(gloss);
  // Lifts the clip, so that captions, glyphs and emblems drawn by the callers are not cut to the
  // face.
  cairo_restore(cr);
}

void Button(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  // The corner radius grows with the height up to 28: a button 80 high gets 24, one 120 high would
  // get 36 and is held at 28.
  ButtonBody(cr, w, h, Fill(c, "teal"), std::min(h * 0.3, 28.0));
  TextStyle st;
  st.ink = {1, 1, 1};
  st.shadow = std::max(1.0, h * 0.02);
  st.maxSize = h * 0.42;
  // The caption keeps clear of the rounded ends (their radius is up to 0.3 of the height).
  FittedText(cr, c.caption, c.language, w / 2, h / 2, w - h * 0.6, h * 0.6, st);
}

namespace {

// A glyph icon: arrow, cross, three lines or the power sign, white on a round slate button.
void IconGlyph(cairo_t* cr, const std::string& which, double cx, double cy, double s) {
  // The glyph is sized by s alone and its points stay within 0.25 s of the centre. Cap, join and
  // line width are not saved, so they remain set on the context after the call.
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
    // Angles grow clockwise on the screen because y points down, and -pi/2 is the top. Leaving out
    // 0.7 radians on either side of the top opens a gap of 1.4 radians, or about 80 degrees, for
    // the upright stroke.
    cairo_arc(cr, cx, cy + s * 0.03, s * 0.2, -M_PI / 2 + 0.7, 3 * M_PI / 2 - 0.7);
    cairo_move_to(cr, cx, cy - s * 0.25);
    cairo_line_to(cr, cx, cy - s * 0.02);
  }
  // All glyphs share this one stroke. A name that matched no branch has added no path, so nothing
  // is drawn and the button stays blank.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
}

}  // namespace

void Icon(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const Rgb fill = Style(c) == "close" ? Colour("brick") : Colour("slate");
  // A radius of half the height makes a square picture round and a wider one a pill. The glyph is
  // scaled by the height too, so extra width does not stretch it.
  ButtonBody(cr, w, h, fill, h * 0.5);
  IconGlyph(cr, Style(c), w / 2, h / 2, h);
}

// The front gate's large buttons: an emblem on the left, the caption on the right.
void BigButton(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  ButtonBody(cr, w, h, Colour("#3d5566"), h * 0.22);
  // The emblem's disc spans 0.25 h to 0.85 h from the left: at h = 200 its centre is at 110 and
  // its radius is 60, so it covers 50 to 170. The caption's box below begins at 1.125 h to stay
  // clear of it.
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
      // t takes the values -1/2, -1/6, 1/6 and 1/2, giving four lines each way, er / 3 apart.
      const double t = -0.5 + i / 3.0;
      cairo_move_to(cr, ex - er * 0.5, ey + t * er);
      cairo_line_to(cr, ex + er * 0.5, ey + t * er);
      cairo_move_to(cr, ex + t * er, ey - er * 0.5);
      cairo_line_to(cr, ex + t * er, ey + er * 0.5);
    }
    // The eight lines are stroked as one path, so the translucent ink does not darken where they
    // cross.
    cairo_stroke(cr);
    // The stones sit on two diagonal inner crossings, at plus and minus er / 6. Their radius of
    // 0.16 er is just under half the line spacing, so stones on neighbouring crossings would not
    // touch.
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
    // Sixteen steps of 22.5 degrees alternate between the outer radius (even i, a tooth) and the
    // inner one (odd i, a gap). Each step covers its angle plus and minus 11.25 degrees, so
    // neighbours meet at the same angle and the joining line forms the tooth's side.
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
    // Starting a new sub-path keeps cairo from joining the gear's outline to the hole with a line.
    // The hole runs against the outline's direction, so under the default winding rule the two
    // cancel out and the centre stays open.
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, ex, ey, er * 0.22, 2 * M_PI, 0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
  }
  TextStyle ts;
  ts.ink = {1, 1, 1};
  ts.shadow = h * 0.015;
  ts.maxSize = h * 0.26;
  // The caption's box is centred between h and w and reaches from 1.125 h to w - 0.125 h. It has a
  // width only if the picture is wider than 1.25 h.
  FittedText(cr, c.caption, c.language, h * 1.0 + (w - h * 1.0) / 2, h / 2, w - h * 1.25, h * 0.5, ts);
}

void Tab(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  const bool on = Style(c) == "selected";
  const double r = h * 0.3;
  // The outline rises from the lower left, rounds only the two upper corners and closes along the
  // bottom edge, so the tab stands flat on what lies below. cairo draws the straight top edge
  // itself, joining the end of the first arc to the start of the second.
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
  // The narrower of the two widths wins: at 300 x 100 they are 258 and 240, so 240 is used and the
  // caption clears the corners. On long, low tabs the 0.86 share takes over.
  FittedText(cr, c.caption, c.language, w / 2, h * 0.55, std::min(w * 0.86, w - h * 0.6), h * 0.6, st);
}

// ---- surfaces ------------------------------------------------------------------------------

void Background(cairo_t* cr, const DrawContext& c) {
  const double w = W(c), h = H(c);
  // The dim style is only a translucent sheet, so whatever lies beneath the picture still shows
  // through; it returns before the opaque gradient is painted.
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
  // Lines start half a step in, which centres the grid across the shorter side. At 1080 x 1920 the
  // step is 90, giving 12 vertical lines from 45 to 1035; the longer side ends wherever the steps
  // run out.
  for (double x = step / 2; x < w; x += step) {
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x, h);
  }
  for (double y = step / 2; y < h; y += step) {
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, w, y);
  }
  // One stroke for the whole grid keeps the crossings as faint as the lines.
  cairo_stroke(cr);
  // A vignette.
  cairo_pattern_t* v = cairo_pattern_create_radial(w / 2, h * 0.45, std::min(w, h) * 0.3, w / 2, h * 0.45,
                                                   std::max(w, h) * 0.75);
  // Inside the inner circle the picture stays untouched, since the gradient continues its end
  // colours; the dark grows from there to 0.45 at the outer circle and holds beyond it.
  cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.45);
  cairo_set_source(cr, v);
  cairo_paint(cr);
  cairo_pattern_destroy(v);
  if (Style(c) == "title") {
    const double r = w * 0.11;
    // The centres are 1.9 r apart, so the stones overlap by 0.1 r, and the white one, drawn
    // second, lies on top. The suffixes give the two stones different seeds.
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
    // The name is a literal, drawn as "en" in every language folder; only the line beneath it
    // comes from the caption.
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
  // The two bars mirror each other: the gradient is reversed and the gold line lies on the lower
  // edge of the top bar and the upper edge of the bottom bar. These are the only bar styles that
  // draw the caption.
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
    // The shade starts fully transparent at the top, so its upper edge does not show as a line
    // over the content.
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
    // The face starts 40 above the picture, more than its corner radius of 30, so the upper
    // corners fall outside and the sides run straight off the top. Its lower edge lands at h - 10,
    // leaving space for the shadow.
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
  // These colours serve the row style and any style not named below; field and header replace all
  // three, strip keeps the default edge.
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
  // The dialogs' buttons stand 15 to 20 above the lower edge: their frame keeps below them.
  const bool dialog = st == "dialog" || st == "exit" || st == "notice";
  // The gold line lies m + inset from the edge: 10 for dialogs, 26 for the rest. At 26 it would
  // run through buttons that stand 15 to 20 above the lower edge.
  const double m = dialog ? 4 : 14, r = 36, inset = dialog ? 6 : 12;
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
  // A list gets a fainter shadow and, below, a translucent face, so the screen behind it stays
  // partly visible.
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
  RoundRect(cr, m + inset, m + inset, w - 2 * (m + inset), h - 2 * (m + inset), r - 10);
  SetRgb(cr, kGold, 0.35);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // The notice band ends at 4 + 130 = 134, which is 16 short of its text. The other bands take
  // 0.16 of the height up to 170, so a panel 900 high gets 144. A caption on any other panel style
  // is not drawn.
  if (st == "titled" || st == "notice" || st == "exit") {
    // The notice's text begins 150 below its top edge, under the title band.
    const double band = st == "notice" ? 130.0 : std::min(170.0, h * 0.16);
    cairo_save(cr);
    // Clipping to the panel's outline lets the band be a plain rectangle from the picture's corner
    // and still follow the rounded top.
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
  // The shade falls from the top edge to nothing at 0.35 h, which makes the field look sunken.
  // Below that the gradient stays transparent, so painting the whole clip leaves no visible step.
  cairo_pattern_t* inner = cairo_pattern_create_linear(0, 0, 0, h * 0.35);
  cairo_pattern_add_color_stop_rgba(inner, 0, 0, 0, 0, 0.45);
  cairo_pattern_add_color_stop_rgba(inner, 1, 0, 0, 0, 0);
  cairo_set_source(cr, inner);
  cairo_paint(cr);
  cairo_pattern_destroy(inner);
  cairo_restore(cr);
}

void Gauge(cairo_t* cr, const DrawContext& c) {
  // The radius is half the inset height, so the ends are half circles. Track and fill use the same
  // outline and line up when drawn at the same size.
  const double w = W(c), h = H(c), r = h / 2 - 2;
  RoundRect(cr, 2, 2, w - 4, h - 4, r);
  if (Style(c) == "fill") {
    VerticalGradient(cr, 0, h, {0.99, 0.86, 0.52}, {0.85, 0.58, 0.18});
    cairo_fill(cr);
    // The highlight stops r / 2 short of each end of the pill: at h = 40, r is 18 and it runs from
    // 11 to w - 11.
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
  // The clamp keeps the index inside the five colours, so 7 becomes 4 and -1 becomes 0. A colour
  // added to the table needs the upper limit raised as well.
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
  // The student plays black on every board: the chip shows the student's stone, selected or not.
  DrawStone(cr, h * 0.5, h / 2, h * 0.24, false, "plain", c.pic.name);
  TextStyle st;
  st.ink = on ? kNight : Rgb{0.92, 0.93, 0.94};
  st.maxSize = h * 0.55;
  st.inkCentre = true;
  // The left h x h square belongs to the stone; the number's box runs from h + 1 to w - 9. At 120
  // x 60 the stone covers about 16 to 44 and the box 61 to 111.
  FittedText(cr, std::to_string(c.pic.IntParam("n")), "en", h + (w - h) / 2 - 4, h / 2, w - h - 10, h * 0.5, st);
}

// Eleven dots in a ring; frame n lights dot n and fades the ones behind it. The frames run
// 11 down to 1, so the light turns clockwise.
void Spinner(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c)), cx = W(c) / 2, cy = H(c) / 2;
  // The parameter counts from 1 and the dots from 0, so frame 11 lights dot 10.
  const int dots = 11, head = c.pic.IntParam("n", 1) - 1;
  cairo_arc(cr, cx, cy, s * 0.48, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.05, 0.07, 0.09, 0.55);
  cairo_fill(cr);
  for (int i = 0; i < dots; ++i) {
    // Dot 0 is at the top and higher dots follow anticlockwise, which is why falling frame numbers
    // move the light clockwise.
    const double a = -M_PI / 2 - i * 2 * M_PI / dots;
    // The remainder of a negative number is negative in C++, hence the second addition and
    // remainder. In frame 3 the head is dot 2: dot 3 is 1 behind, and dot 1 gives -1, which
    // becomes 10.
    const int behind = ((i - head) % dots + dots) % dots;  // 0 = head, 1 = the one lit before
    // Opacity falls from 1 at the head to about 0.77 one dot behind and 0.21 at the last, never
    // under 0.18, so the full ring stays visible.
    const double alpha = 0.18 + 0.82 * std::pow(0.72, behind);
    const double r = s * (0.045 + 0.03 * std::pow(0.8, behind));
    cairo_arc(cr, cx + std::cos(a) * s * 0.33, cy + std::sin(a) * s * 0.33, r, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
    cairo_fill(cr);
  }
}

void Particle(cairo_t* cr, const DrawContext& c) {
  const double s = std::min(W(c), H(c)), cx = W(c) / 2, cy = H(c) / 2;
  // The glow reaches zero opacity at half the shorter side, so no square edge shows around the
  // particle.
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
  // The noise is seeded from the code as given. The draws below are taken in a fixed order, so
  // adding, removing or swapping one changes the colours or direction of existing flags.
  Noise noise("flag-" + code);
  // With draws from 0 up to but not including 1, b lies 1 to 7 places after a, and k 1 to 6 places
  // after b, both modulo 8. So b never equals a, and k never equals b.
  const int a = static_cast<int>(noise.Next() * 8), b = (a + 1 + static_cast<int>(noise.Next() * 7)) % 8;
  const int k = (b + 1 + static_cast<int>(noise.Next() * 6)) % 8;
  const bool vertical = noise.Next() < 0.4;
  cairo_save(cr);
  RoundRect(cr, 1, 1, w - 2, h - 2, h * 0.1);
  cairo_clip(cr);
  // k may still equal a and then moves on by one. It was at most 6 places after b, so it cannot
  // reach b: with a = 2 and b = 5, k = 2 becomes 3, and the three colours differ.
  const Rgb stripes[] = {inks[a], inks[b], inks[k == a ? (k + 1) % 8 : k]};
  for (int i = 0; i < 3; ++i) {
    SetRgb(cr, stripes[i]);
    // Each stripe is 1 wider than its third, so no seam shows where a third is not a whole number.
    // The next stripe covers the excess, and the clip cuts off the last one's.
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
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold.
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The comparison comes after upper-casing, so tw2 matches too. Only the lettering changes; the
  // stripes were already chosen from the original code.
  if (text == "TW2") text = "TPE";
  TextStyle st;
  st.ink = {1, 1, 1};
  // The dark outline keeps the white letters readable on light stripes, as one of the inks is
  // nearly white.
  st.outline = h * 0.05;
  st.outlineInk = {0.05, 0.05, 0.05};
  st.maxSize = h * 0.55;
  st.inkCentre = true;
  FittedText(cr, text, "en", w / 2, h / 2, w * 0.8, h * 0.55, st);
}

}  // namespace artgen::kinds
