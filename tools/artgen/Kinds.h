#pragma once
// The drawing kinds of the picture list: one function per kind, drawing a picture in design
// points (the caller scales the surface for the small image set).
#include <cairo.h>

#include <map>
#include <string>

#include "PictureList.h"

namespace artgen {

struct DrawContext {
  const Picture& pic;
  std::string language;  // the folder's language ("en" for common copies)
  std::string caption;   // the resolved caption or literal text; may be empty
};

using DrawFn = void (*)(cairo_t* cr, const DrawContext& ctx);

// Every kind by name.
const std::map<std::string, DrawFn>& Kinds();

}  // namespace artgen
