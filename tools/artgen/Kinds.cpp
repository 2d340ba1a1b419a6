/*
 * Maps the kind names used in the picture list to the functions that draw them, for DrawPng to
 * look up.
 */
#include "Kinds.h"

#include "KindParts.h"

namespace artgen {

// The table is built once, on the first call, which C++ makes thread-safe, and is then shared
// read-only by the drawing threads. "sound" and "bmfont" are absent because Make handles them
// itself.
const std::map<std::string, DrawFn>& Kinds() {
  using namespace kinds;
  static const std::map<std::string, DrawFn> table = {
      // The board view.
      {"board", Board}, {"stone", Stone}, {"target", Target}, {"lastmove", LastMove},
      {"triangle", Triangle}, {"star", Star}, {"shield", Shield}, {"terr", Territory},
      {"castle", Castle}, {"tent", Tent}, {"emoticon", Emoticon},
      // Pictures of words and numbers.
      {"digit", Digit}, {"unit", Unit}, {"title", Title}, {"banner", Banner}, {"stamp", Stamp},
      // Controls and surfaces.
      {"button", Button}, {"icon", Icon}, {"bigbutton", BigButton}, {"tab", Tab},
      {"bg", Background}, {"bar", Bar}, {"panel", Panel}, {"field", Field}, {"gauge", Gauge},
      {"label", Label}, {"boardno", BoardNumber}, {"spinner", Spinner}, {"particle", Particle},
      {"flag", Flag},
  };
  return table;
}

}  // namespace artgen
