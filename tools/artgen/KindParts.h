#pragma once
// What the kind files share: the palette, the picture's own measures and parameters, the
// stone and the button body drawn inside other pictures, and every kind's drawing function.
#include <cairo.h>

#include <string>

#include "Kinds.h"
#include "Paint.h"

namespace artgen::kinds {

// The house palette for the parts that are not given by the list.
inline const Rgb kNight{0.09, 0.13, 0.17};
inline const Rgb kGold{0.90, 0.75, 0.47};  // the warm text colour (230, 190, 120) of the screens
inline const Rgb kRed{0.86, 0.27, 0.18};
inline const Rgb kGreen{0.25, 0.60, 0.36};

inline double W(const DrawContext& c) { return c.pic.width; }
inline double H(const DrawContext& c) { return c.pic.height; }
inline bool IsWhite(const DrawContext& c) { return c.pic.Param("fill") == "white"; }
inline std::string Style(const DrawContext& c) { return c.pic.Param("style"); }
inline Rgb Fill(const DrawContext& c, const std::string& fallback) { return Colour(c.pic.Param("fill", fallback)); }

// A stone of radius r centred on (cx, cy). shaded: gradient body, highlight and soft shadow;
// plain: gradient body with a lighter shadow; flat: the classic flat disc with an outline.
void DrawStone(cairo_t* cr, double cx, double cy, double r, bool white, const std::string& style,
               const std::string& seed);
// A raised rounded button face of w x h with its shadow, gloss and edge.
void ButtonBody(cairo_t* cr, double w, double h, Rgb fill, double radius);

// Board view (KindsBoard.cpp).
void Board(cairo_t*, const DrawContext&);
void Stone(cairo_t*, const DrawContext&);
void Target(cairo_t*, const DrawContext&);
void LastMove(cairo_t*, const DrawContext&);
void Triangle(cairo_t*, const DrawContext&);
void Star(cairo_t*, const DrawContext&);
void Shield(cairo_t*, const DrawContext&);
void Territory(cairo_t*, const DrawContext&);
void Castle(cairo_t*, const DrawContext&);
void Tent(cairo_t*, const DrawContext&);
void Emoticon(cairo_t*, const DrawContext&);
// Text pictures (KindsText.cpp).
void Digit(cairo_t*, const DrawContext&);
void Unit(cairo_t*, const DrawContext&);
void Title(cairo_t*, const DrawContext&);
void Banner(cairo_t*, const DrawContext&);
void Stamp(cairo_t*, const DrawContext&);
// Controls and surfaces (KindsControls.cpp).
void Button(cairo_t*, const DrawContext&);
void Icon(cairo_t*, const DrawContext&);
void BigButton(cairo_t*, const DrawContext&);
void Tab(cairo_t*, const DrawContext&);
void Background(cairo_t*, const DrawContext&);
void Bar(cairo_t*, const DrawContext&);
void Panel(cairo_t*, const DrawContext&);
void Field(cairo_t*, const DrawContext&);
void Gauge(cairo_t*, const DrawContext&);
void Label(cairo_t*, const DrawContext&);
void BoardNumber(cairo_t*, const DrawContext&);
void Spinner(cairo_t*, const DrawContext&);
void Particle(cairo_t*, const DrawContext&);
void Flag(cairo_t*, const DrawContext&);

}  // namespace artgen::kinds
