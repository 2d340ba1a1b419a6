#pragma once
// The CPU rasteriser under the pixel renderer: pictures, solid quads, anti-aliased polygons
// and round-capped strokes blended into an RGBA picture, each limited to a clip rectangle.
// Target coordinates are pixels with the origin at the top-left; pixel (x, y) covers the
// square [x, x+1) x [y, y+1) and is sampled at its centre.
#include <cstdint>
#include <vector>

#include "platform/scene/Geometry.h"
#include "platform/scene/Image.h"

namespace varnok::scene::raster {

// A coordinate as whole pixels: rounded to nearest (Round) or down (Floor), held within
// +-10^7 so a node placed absurdly far (or at NaN) gives an empty area, never an overflow.
int Round(float v);
int Floor(float v);

// A rectangle of whole pixels, x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  PixelRect intersect(const PixelRect& o) const;
};

// A source of pixels: RGBA rows, or coverage bytes (one per pixel) that take the colour of
// the modulation.
struct Source {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  bool coverageOnly = false;
  // The rows' ink spans (relative to the source's first column), when known.
  const RowSpan* rows = nullptr;
  int rowOffsetX = 0;  // subtracted from the spans' columns
};

// The whole of an RGBA picture, or the sub-rectangle of it (clamped to the picture).
Source SourceOf(const Image& image);
Source SourceOf(const Image& image, int x, int y, int w, int h);

// Draws the source mapped by `toTarget` (source pixel coordinates -> target pixels), each
// sample multiplied by `modulate` (colour and opacity). Smooth sampling filters bilinearly;
// a mapping that is a whole-pixel move copies pixels either way. A picture with measured rows
// (a decoded texture) under a plain scale is resampled once to its size on the target and
// the copy kept, so a window smaller than the design costs what a full-size frame does.
void DrawImage(Image& target, const PixelRect& clip, const Source& src, const Affine& toTarget,
               const Color4B& modulate, bool smooth);
// Drops the kept resampled copies (their pictures are about to be freed).
void ForgetScaledCopies();
// Fills the rectangle (0,0)-(w,h) of a local space mapped by `toTarget`.
void FillQuad(Image& target, const PixelRect& clip, const Affine& toTarget, float w, float h,
              const Color4B& color);
// Fills a polygon given in target pixels (non-zero winding, edges anti-aliased).
void FillPolygon(Image& target, const PixelRect& clip, const std::vector<Vec2>& points,
                 const Color4B& color);
// A stroke from a to b with round ends, `radius` pixels each side (a dot when a == b).
void StrokeSegment(Image& target, const PixelRect& clip, const Vec2& a, const Vec2& b,
                   float radius, const Color4B& color);

}  // namespace varnok::scene::raster
