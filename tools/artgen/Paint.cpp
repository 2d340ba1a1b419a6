/*
 * Supplies the cairo helpers for colours, rounded shapes, shadows, repeatable noise and fitted
 * text. The path and source helpers leave their result current on the context for the caller's
 * next fill or stroke, whereas FittedText saves and restores the graphics state. Fonts are held
 * per thread: LoadFonts has to run on a thread before FontFor, or FittedText with a non-empty
 * text, and ReleaseFonts ends that use.
 */
#include "Paint.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

namespace artgen {
namespace {

// Built once on first use, which C++ makes safe between threads, and only read afterwards.
const std::map<std::string, Rgb>& Palette() {
  static const std::map<std::string, Rgb> p = {
      {"teal", {0.247, 0.561, 0.525}},  {"slate", {0.302, 0.365, 0.424}}, {"brick", {0.690, 0.333, 0.247}},
      {"gold", {0.788, 0.592, 0.247}},  {"grey", {0.486, 0.518, 0.549}},  {"black", {0.08, 0.09, 0.10}},
      {"white", {0.97, 0.96, 0.93}},    {"wood", {0.85, 0.69, 0.45}},     {"ink", {0.13, 0.17, 0.21}},
      {"cream", {0.96, 0.93, 0.86}},    {"navy", {0.16, 0.22, 0.30}},
  };
  return p;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each drawing thread keeps its own FreeType library and faces: a face is not to be used
// from two threads at once.
thread_local FT_Library g_ft = nullptr;
// The cairo face refers to the FreeType face without owning it, so both are kept together and ft
// must outlive cairo.
struct Face {
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
};
thread_local std::map<std::string, Face> g_faces;  // by font file

Face Open(const std::string& path) {
  Face f;
  if (FT_New_Face(g_ft, path.c_str(), 0, &f.ft) != 0) throw std::runtime_error("cannot open font " + path);
  f.cairo = cairo_ft_font_face_create_for_ft_face(f.ft, 0);
  return f;
}

// Splits UTF-8 text at '\n'.
std::vector<std::string> Lines(const std::string& text) {
  // Starting with one empty line means the result is never empty, and a trailing '\n' yields an
  // empty last line.
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '\n') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

}  // namespace

// Palette names are tried first. For "#3f8f86" the first pair is 3 * 16 + 15 = 63, and 63 / 255
// gives a red of about 0.247.
Rgb Colour(const std::string& text) {
  auto it = Palette().find(text);
  if (it != Palette().end()) return it->second;
  if (text.size() == 7 && text[0] == '#') {
    int v[6];
    for (int i = 0; i < 6; ++i) {
      v[i] = Hex(text[i + 1]);
      if (v[i] < 0) throw std::runtime_error("bad colour " + text);
    }
    return {(v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0, (v[4] * 16 + v[5]) / 255.0};
  }
  throw std::runtime_error("bad colour " + text);
}

// With t = 0.5 a channel of 0.4 becomes 0.7 here and 0.2 in Darker.
Rgb Lighter(Rgb c, double t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t}; }
Rgb Darker(Rgb c, double t) { return {c.r * (1 - t), c.g * (1 - t), c.b * (1 - t)}; }
void SetRgb(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }
void AddStop(cairo_pattern_t* p, double offset, Rgb c, double alpha) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // A 40 x 10 box with r = 8 gets r = 5, since larger corners would overlap. A negative radius
  // becomes 0.
  r = std::max(0.0, std::min(r, std::min(w, h) / 2));
  // Without a new sub-path cairo would draw a line from the current point to the first arc. The
  // straight sides come from the lines cairo adds between arcs.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void SoftShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                double alpha) {
  const int steps = 8;
  // Eight nested shapes, largest first, each carry an eighth of alpha. Where all overlap they
  // build up to slightly less than alpha: 0.35 gives about 0.30.
  for (int i = steps; i >= 1; --i) {
    const double d = spread * i / steps;
    RoundRect(cr, x - d, y - d, w + 2 * d, h + 2 * d, r + d);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha / steps);
    cairo_fill(cr);
  }
}

void VerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  AddStop(p, 0, top);
  AddStop(p, 1, bottom);
  cairo_set_source(cr, p);
  // The context holds its own reference to the pattern, so ours can go at once.
  cairo_pattern_destroy(p);
}

Noise::Noise(const std::string& seed) : state_(1469598103934665603ull) {
  // Hashes the seed byte by byte, xor first and then multiply, so the order of the characters
  // matters.
  for (unsigned char c : seed) state_ = (state_ ^ c) * 1099511628211ull;
  // Xorshift can never leave a zero state.
  if (state_ == 0) state_ = 1;
}

double Noise::Next() {
  // xorshift64*: small, fast and the same on every machine.
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
  // stays below 1.
  return static_cast<double>((state_ * 2685821657736338717ull) >> 11) / 9007199254740992.0;
}

// May be called again on the same thread: a started library and faces already present are left
// alone.
void LoadFonts(const std::string& assetsDir) {
  if (!g_ft && FT_Init_FreeType(&g_ft) != 0) throw std::runtime_error("cannot start FreeType");
  for (const char* file : {"fonts/NanumBarunGothicBold.ttf", "fonts/arial.ttf"}) {
    // The right side is evaluated before the map entry is made, so a failed Open leaves no empty
    // Face behind.
    if (!g_faces.count(file)) g_faces[file] = Open(assetsDir + "/" + file);
  }
}

cairo_font_face_t* FontFor(const std::string& language) {
  // The rfind at position 0 is a prefix test, so "zh" and "zh-TW" both match.
  const char* file = (language == "ja" || language.rfind("zh", 0) == 0) ? "fonts/arial.ttf"
                                                                       : "fonts/NanumBarunGothicBold.ttf";
  auto it = g_faces.find(file);
  if (it == g_faces.end()) throw std::runtime_error("fonts not loaded");
  return it->second.cairo;
}

void ReleaseFonts() {
  // Teardown runs in reverse: the cairo face refers to the FreeType face, which belongs to the
  // library. Clearing g_ft afterwards lets LoadFonts start afresh.
  for (auto& [file, f] : g_faces) {
    cairo_font_face_destroy(f.cairo);
    FT_Done_Face(f.ft);
  }
  g_faces.clear();
  if (g_ft) FT_Done_FreeType(g_ft);
  g_ft = nullptr;
}

double FittedText(cairo_t* cr, const std::string& text, const std::string& language, double cx,
                  double cy, double w, double h, const TextStyle& style) {
  if (text.empty()) return 0;
  const std::vector<std::string> lines = Lines(text);
  cairo_save(cr);
  cairo_set_font_face(cr, FontFor(language));
  // Measure at the largest size, then shrink uniformly to the box.
  double size = style.maxSize;
  cairo_set_font_size(cr, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  double widest = 0;
  for (const std::string& l : lines) {
    cairo_text_extents_t te;
    cairo_text_extents(cr, l.c_str(), &te);
    // The outline reaches out on both sides. It is not scaled with the font and keeps its given
    // width at any final size.
    widest = std::max(widest, (style.inkCentre ? te.width : te.x_advance) + 2 * style.outline);
  }
  double lineH = fe.ascent + fe.descent;
  // A single ink-centred line is measured by its visible height, so a digit is not held small by
  // unused ascent and descent.
  if (style.inkCentre && lines.size() == 1) {
    cairo_text_extents_t te;
    cairo_text_extents(cr, lines[0].c_str(), &te);
    lineH = te.height;
  }
  const double blockH = lineH * lines.size() + 2 * style.outline;
  // The cap of 1 prevents enlarging, and the inner 1.0 limits avoid dividing by zero for blank
  // text. A block 200 x 50 in a box 100 x 40 gives min(1, 0.5, 0.8) = 0.5.
  const double shrink = std::min({1.0, w / std::max(1.0, widest), h / std::max(1.0, blockH)});
  size *= shrink;
  cairo_set_font_size(cr, size);
  // Hinted glyphs do not shrink in proportion (small sets are drawn at half scale): measure
  // the ink and the advance again at the size found, and shrink on until both fit.
  for (int pass = 0; pass < 12; ++pass) {
    double wide = 0;
    for (const std::string& l : lines) {
      cairo_text_extents_t te;
      cairo_text_extents(cr, l.c_str(), &te);
      // Covers ink that overhangs the advance at either end. An x_bearing of -2, width 30 and
      // advance 27 give max(27, 28) + 2 = 30.
      const double ink = std::max(te.x_advance, te.x_bearing + te.width) - std::min(0.0, te.x_bearing);
      wide = std::max(wide, (style.inkCentre ? te.width : ink) + 2 * style.outline + style.shadow);
    }
    if (wide <= w || size < 2) break;
    // The 0.99 pushes slightly past the exact ratio so rounding cannot stall the loop; 125 in a
    // box of 100 scales by 0.792. One pass at most halves the size.
    size *= std::max(0.5, w / wide * 0.99);
    cairo_set_font_size(cr, size);
  }
  cairo_font_extents(cr, &fe);
  const double lh = fe.ascent + fe.descent;
  if (style.rotate != 0) {
    // Moves the centre to the origin, turns, and moves back, so the code below can use unrotated
    // coordinates.
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, style.rotate);
    cairo_translate(cr, -cx, -cy);
  }
  // This is the first baseline. With ascent 16, descent 4 and two lines the baselines fall at cy -
  // 4 and cy + 16.
  double y = cy - lh * lines.size() / 2 + fe.ascent;
  for (const std::string& l : lines) {
    cairo_text_extents_t te;
    cairo_text_extents(cr, l.c_str(), &te);
    double x = cx - te.x_advance / 2;
    if (style.inkCentre && lines.size() == 1) {
      // Bearings lead from the pen position to the ink's corner, so subtracting them puts the
      // middle of the ink on the centre.
      x = cx - (te.x_bearing + te.width / 2);
      y = cy - (te.y_bearing + te.height / 2);
    }
    if (style.shadow > 0) {
      cairo_move_to(cr, x + style.shadow, y + style.shadow);
      cairo_text_path(cr, l.c_str());
      cairo_set_source_rgba(cr, 0, 0, 0, style.shadowAlpha);
      cairo_fill(cr);
    }
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, l.c_str());
    if (style.outline > 0) {
      SetRgb(cr, style.outlineInk);
      // Half of a stroke falls inside the glyph and is covered by the later fill, hence the double
      // width.
      cairo_set_line_width(cr, style.outline * 2);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke_preserve(cr);
    }
    if (style.gradient) {
      // The gradient is built around this line's baseline, so two lines each run through the full
      // colour range.
      cairo_pattern_t* g = cairo_pattern_create_linear(0, y - fe.ascent, 0, y + fe.descent * 0.3);
      AddStop(g, 0, style.ink);
      AddStop(g, 1, style.ink2);
      cairo_set_source(cr, g);
      cairo_pattern_destroy(g);
    } else {
      SetRgb(cr, style.ink);
    }
    cairo_fill(cr);
    y += lh;
  }
  cairo_restore(cr);
  return size;
}

}  // namespace artgen
