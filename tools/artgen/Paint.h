#pragma once
// Drawing helpers over cairo shared by every kind: colours of the house palette, rounded
// shapes, fake soft shadows, seeded noise and text fitted into a box in a shipped font.
#include <cairo.h>

#include <cstdint>
#include <string>

namespace artgen {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// "#rrggbb" or a palette name (teal, slate, brick, gold, grey, black, white, wood, ink, cream).
// Throws std::runtime_error for anything else.
Rgb Colour(const std::string& text);
// t = 0 keeps the colour, t = 1 gives white (Lighter) or black (Darker).
Rgb Lighter(Rgb c, double t);
Rgb Darker(Rgb c, double t);
void SetRgb(cairo_t* cr, Rgb c, double alpha = 1.0);
void AddStop(cairo_pattern_t* p, double offset, Rgb c, double alpha = 1.0);

// A path of a rectangle with round corners (r clipped to half the shorter side).
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A soft shadow under a rounded rectangle: stacked translucent outlines that fade outwards.
void SoftShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                double alpha);
// A vertical linear gradient from top (y0) to bottom (y1), as the source.
void VerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom);

// A deterministic generator seeded from a text (the picture's name), so every build draws
// the same grain and speckles.
class Noise {
 public:
  explicit Noise(const std::string& seed);
  // Uniform in [0, 1).
  double Next();
  double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }

 private:
  uint64_t state_;
};

// Shipped fonts by language: "ko" and "en" use NanumBarunGothicBold, the others the
// Chinese/Japanese face; both are read from assets/fonts. Fonts are loaded per thread: each
// drawing thread calls LoadFonts first and ReleaseFonts at its end.
void LoadFonts(const std::string& assetsDir);
cairo_font_face_t* FontFor(const std::string& language);
void ReleaseFonts();

struct TextStyle {
  Rgb ink{1, 1, 1};
  double maxSize = 40;     // font size before shrinking to fit
  double outline = 0;      // stroke width around the glyphs (0: none)
  Rgb outlineInk{0, 0, 0};
  double shadow = 0;       // drop-shadow offset (0: none)
  double shadowAlpha = 0.45;
  bool gradient = false;   // fill from ink (top) to ink2 (bottom) instead of plain ink
  Rgb ink2{1, 1, 1};
  double rotate = 0;       // radians, about (cx, cy)
  bool inkCentre = false;  // centre the glyphs' ink (digits) rather than the font's line box
};

// Draws one line of text (or two, split at '\n') centred on (cx, cy), in the language's
// font, shrunk uniformly until it fits the box w x h. Returns the size used.
double FittedText(cairo_t* cr, const std::string& text, const std::string& language, double cx,
                  double cy, double w, double h, const TextStyle& style);

}  // namespace artgen
