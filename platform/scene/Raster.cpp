/*
 * Blends pictures, quads, polygons and strokes into an RGBA target in software. Each drawing call
 * cuts its bounding box by the clip and the target, then walks the remaining rows, mixing
 * translucent colours through Over, directly or by way of Blend. DrawImage chooses between a row
 * copy for whole-pixel moves, a kept resampled copy for plain scales, and inverse mapping of pixel
 * centres for the rest. The resampled copies are the one state shared between calls; they are
 * keyed by pixel address, so ForgetScaledCopies must run before a picture's memory is freed or
 * reused.
 */
#include "platform/scene/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

namespace varnok::scene::raster {

namespace {

// Divides a product of two bytes by 255 with shifts, rounding down: 200 * 200 = 40000 gives (40000
// + 1 + 156) >> 8 = 156, and 255 * 255 gives exactly 255, so full opacity loses nothing.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// Pixels as little-endian words: R in the low byte, then G, B, A.
inline uint32_t Load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }

// Source-over of the colour `src` (its own alpha byte ignored) at coverage a onto dst, two
// channels per multiply; the result's alpha is a + dst.a * (1 - a).
inline uint32_t Over(uint32_t dst, uint32_t src, uint32_t a) {
  // With the source alpha byte at 255, the alpha channel can share the colour formula.
  src |= 0xFF000000u;
  const uint32_t ia = 255 - a;
  // Each channel has a 16-bit lane. As a + ia is 255, a lane holds at most 65025, and the rounding
  // below adds at most 128 + 254, so nothing carries into the neighbour. This needs a <= 255.
  uint32_t rb = (src & 0x00FF00FFu) * a + (dst & 0x00FF00FFu) * ia;
  uint32_t ag = ((src >> 8) & 0x00FF00FFu) * a + ((dst >> 8) & 0x00FF00FFu) * ia;
  rb = ((rb + 0x00800080u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  // Green and alpha belong one byte higher, so the divided lanes are masked in place, not shifted
  // down. The 0x80 rounds: 200 * 200 gives 157 here, where Div255 gives 156.
  ag = (ag + 0x00800080u + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Source-over onto a target treated as an opaque canvas (alpha is still accumulated).
inline void Blend(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a == 0) return;
  if (a >= 255) {
    Store(d, Pack(r, g, b, 255));
    return;
  }
  Store(d, Over(Load(d), Pack(r, g, b, 0), a));
}

inline uint8_t* PixelPtr(Image& img, int x, int y) {
  return img.rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4;
}

PixelRect Bounds(const Image& img) { return PixelRect{0, 0, img.width, img.height}; }

// The whole pixels touched by the points' box.
PixelRect BoxOf(const Vec2* pts, size_t n, float grow) {
  // The first point seeds the box, so n must be at least 1.
  float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (size_t i = 1; i < n; ++i) {
    minX = std::min(minX, pts[i].x);
    maxX = std::max(maxX, pts[i].x);
    minY = std::min(minY, pts[i].y);
    maxY = std::max(maxY, pts[i].y);
  }
  // -Floor(-v) rounds up: a box from 1.2 to 3.5 becomes x0 = 1, x1 = 4. The growth makes room for
  // soft edges outside the outline.
  return PixelRect{Floor(minX - grow), Floor(minY - grow), -Floor(-(maxX + grow)), -Floor(-(maxY + grow))};
}

PixelRect MappedBox(const Affine& m, float w, float h) {
  // Rotation or a negative scale can make any corner the extreme one, so all four are mapped.
  const Vec2 corners[4] = {m.apply(Vec2(0, 0)), m.apply(Vec2(w, 0)), m.apply(Vec2(0, h)),
                           m.apply(Vec2(w, h))};
  return BoxOf(corners, 4, 0.f);
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

// A mapping that squashes a picture to a line or a point (or holds NaN) covers no pixel.
bool Degenerate(const Affine& m) {
  // The negated comparison also catches a NaN determinant. Callers test this before they invert
  // the mapping.
  const float det = m.a * m.d - m.b * m.c;
  return !(std::fabs(det) > 1e-9f) || !std::isfinite(m.tx) || !std::isfinite(m.ty);
}

// Narrows [lo, hi) (pixel steps along a row) to where start + t*step lies in [0, limit).
void NarrowSpan(float start, float step, float limit, int& lo, int& hi) {
  // Without movement on this axis the whole row is in or out, and the division below would be by
  // almost zero.
  if (std::fabs(step) < 1e-9f) {
    if (start < 0 || start >= limit) hi = lo;
    return;
  }
  // Solves for the steps at both limits and rounds each up: start 0.5, step 0.5, limit 4 gives -1
  // and 7, so steps 0 to 6 stay, the last at 3.5. A negative step yields them in reverse, hence
  // the swap. hi may end below lo, which callers must take as empty.
  float t1 = (0 - start) / step, t2 = (limit - start) / step;
  if (t1 > t2) std::swap(t1, t2);
  lo = std::max(lo, -Floor(-t1));
  hi = std::min(hi, -Floor(-t2));
}

struct Rgba {
  uint32_t r, g, b, a;
};

inline Rgba Fetch(const Source& s, int x, int y) {
  const uint8_t* p = s.pixels + static_cast<ptrdiff_t>(y) * s.stride;
  // Coverage reads as white with the byte as alpha, so Bilinear can filter both kinds of source
  // alike.
  if (s.coverageOnly) return Rgba{255, 255, 255, p[x]};
  p += x * 4;
  return Rgba{p[0], p[1], p[2], p[3]};
}

inline void Put(uint8_t* d, Rgba c, const Color4B& m, bool plain) {
  if (plain) {
    Blend(d, c.r, c.g, c.b, c.a);
  } else {
    Blend(d, Div255(c.r * m.r), Div255(c.g * m.g), Div255(c.b * m.b), Div255(c.a * m.a));
  }
}

// Bilinear sample at (u, v) in source pixels, weighted by alpha so transparent neighbours
// leave no dark fringe.
Rgba Bilinear(const Source& s, float u, float v) {
  // Pixel centres lie at halves, so u = 1.25 becomes 0.75: a quarter of column 0 and three
  // quarters of column 1. Near the left edge fx is negative, where a bare cast would round towards
  // zero instead of down.
  const float fx = u - 0.5f, fy = v - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
  // Neighbours beyond the border repeat the edge pixel, which keeps the reads inside the source.
  const int xa = std::clamp(x0, 0, s.width - 1), xb = std::clamp(x0 + 1, 0, s.width - 1);
  const int ya = std::clamp(y0, 0, s.height - 1), yb = std::clamp(y0 + 1, 0, s.height - 1);
  const Rgba t[4] = {Fetch(s, xa, ya), Fetch(s, xb, ya), Fetch(s, xa, yb), Fetch(s, xb, yb)};
  const float w[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
  float r = 0, g = 0, b = 0, a = 0;
  for (int i = 0; i < 4; ++i) {
    const float wa = w[i] * static_cast<float>(t[i].a);
    r += wa * static_cast<float>(t[i].r);
    g += wa * static_cast<float>(t[i].g);
    b += wa * static_cast<float>(t[i].b);
    a += wa;
  }
  if (a <= 0.f) return Rgba{0, 0, 0, 0};
  return Rgba{static_cast<uint32_t>(std::lround(std::min(255.f, r / a))),
              static_cast<uint32_t>(std::lround(std::min(255.f, g / a))),
              static_cast<uint32_t>(std::lround(std::min(255.f, b / a))),
              static_cast<uint32_t>(std::lround(std::min(255.f, a)))};
}

// Adds the covered part of each pixel between x0 and x1: 1.25 to 3.5 at weight 0.25 adds 0.1875 to
// pixel 1, 0.25 to pixel 2 and 0.125 to pixel 3.
void AddSpan(std::vector<float>& cov, float x0, float x1, float weight) {
  const float n = static_cast<float>(cov.size());
  x0 = std::clamp(x0, 0.f, n);
  x1 = std::clamp(x1, 0.f, n);
  if (x1 <= x0) return;
  const int i0 = static_cast<int>(x0), i1 = static_cast<int>(x1);
  if (i0 == i1) {
    cov[static_cast<size_t>(i0)] += (x1 - x0) * weight;
    return;
  }
  cov[static_cast<size_t>(i0)] += (static_cast<float>(i0 + 1) - x0) * weight;
  for (int i = i0 + 1; i < i1; ++i) cov[static_cast<size_t>(i)] += weight;
  // A span reaching the right end has i1 equal to the size, one past the last pixel.
  if (i1 < static_cast<int>(cov.size())) cov[static_cast<size_t>(i1)] += (x1 - static_cast<float>(i1)) * weight;
}

// Resampled copies of textures, by source and size on the target.
struct ScaledKey {
  // Only the address and sizes are compared, not the content: pixels changed in place would still
  // find the old copy.
  const uint8_t* pixels;
  int width, height, stride, dstW, dstH;
  bool operator<(const ScaledKey& o) const {
    return std::tie(pixels, width, height, stride, dstW, dstH) <
           std::tie(o.pixels, o.width, o.height, o.stride, o.dstW, o.dstH);
  }
};
struct ScaledCopies {
  std::map<ScaledKey, std::unique_ptr<Image>> copies;
  size_t bytes = 0;
};
ScaledCopies& Scaled() {
  static ScaledCopies cache;
  return cache;
}
// 96 MiB, enough for twelve 1080 x 1920 copies of 8,294,400 bytes. Going over it drops all copies
// at once.
constexpr size_t kScaledBudget = 96u << 20;

// The source resampled to w x h: each target pixel averages n x n bilinear samples, n
// growing with the reduction so small copies stay smooth.
std::unique_ptr<Image> Resample(const Source& src, int w, int h) {
  auto out = std::make_unique<Image>(w, h);
  const float fx = static_cast<float>(src.width) / static_cast<float>(w);
  const float fy = static_cast<float>(src.height) / static_cast<float>(h);
  // Shrinking 300 columns to 100 gives fx = 3 and three samples at 0.5, 1.5 and 2.5 for the first
  // pixel. The cap of 4 bounds the cost at 16 samples per pixel.
  const int nx = std::clamp(static_cast<int>(std::ceil(fx)), 1, 4);
  const int ny = std::clamp(static_cast<int>(std::ceil(fy)), 1, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          const float u = (static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / static_cast<float>(nx)) * fx;
          const float v = (static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / static_cast<float>(ny)) * fy;
          const Rgba c = Bilinear(src, u, v);
          const float ca = static_cast<float>(c.a);
          r += static_cast<float>(c.r) * ca;
          g += static_cast<float>(c.g) * ca;
          b += static_cast<float>(c.b) * ca;
          a += ca;
        }
      if (a <= 0) continue;
      const float n = static_cast<float>(nx * ny);
      // Colour is divided by the summed alpha, but alpha by the sample count, so clear samples
      // thin the pixel without darkening it.
      out->set(x, y, Color4B(static_cast<uint8_t>(std::min(255.f, r / a + 0.5f)),
                             static_cast<uint8_t>(std::min(255.f, g / a + 0.5f)),
                             static_cast<uint8_t>(std::min(255.f, b / a + 0.5f)),
                             static_cast<uint8_t>(std::min(255.f, a / n + 0.5f))));
    }
  out->MeasureRows();
  return out;
}

// The cache owns the result. The pointer holds until a later call overruns the budget or
// ForgetScaledCopies runs, so use it at once and do not store it.
const Image* ScaledCopy(const Source& src, int w, int h) {
  ScaledCopies& cache = Scaled();
  const ScaledKey key{src.pixels, src.width, src.height, src.stride, w, h};
  auto hit = cache.copies.find(key);
  if (hit != cache.copies.end()) return hit->second.get();
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (cache.bytes + bytes > kScaledBudget) {
    cache.copies.clear();
    cache.bytes = 0;
  }
  auto copy = Resample(src, w, h);
  const Image* out = copy.get();
  cache.copies.emplace(key, std::move(copy));
  cache.bytes += bytes;
  return out;
}

}  // namespace

int Floor(float v) {
  // Both tests are negated so that NaN is caught by the first; converting NaN or an out-of-range
  // float to int is undefined.
  if (!(v > -1e7f)) return -10'000'000;
  if (!(v < 1e7f)) return 10'000'000;
  return static_cast<int>(std::floor(v));
}

int Round(float v) { return Floor(v + 0.5f); }

void ForgetScaledCopies() {
  Scaled().copies.clear();
  Scaled().bytes = 0;
}

// Disjoint rectangles give an inverted result, which empty() reports and further intersections
// keep empty.
PixelRect PixelRect::intersect(const PixelRect& o) const {
  return PixelRect{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

Source SourceOf(const Image& image) { return SourceOf(image, 0, 0, image.width, image.height); }

Source SourceOf(const Image& image, int x, int y, int w, int h) {
  Source s;
  // The origin is clamped first because the size limits depend on it: x = 90, w = 20 in a 100-wide
  // picture leaves w = 10. The Source borrows the picture's memory, so the picture must outlive
  // it.
  x = std::clamp(x, 0, image.width);
  y = std::clamp(y, 0, image.height);
  w = std::clamp(w, 0, image.width - x);
  h = std::clamp(h, 0, image.height - y);
  // An empty part keeps null pixels, which DrawImage rejects.
  if (w == 0 || h == 0) return s;
  s.stride = image.width * 4;
  s.pixels = image.rgba.data() + static_cast<ptrdiff_t>(y) * s.stride + x * 4;
  s.width = w;
  s.height = h;
  // Spans are used only when there is one per row. Their columns count from the whole picture's
  // left edge, so the offset is needed for a sub-rectangle.
  if (static_cast<int>(image.rows.size()) == image.height) {
    s.rows = image.rows.data() + y;
    s.rowOffsetX = x;
  }
  return s;
}

void DrawImage(Image& target, const PixelRect& clip, const Source& src, const Affine& m,
               const Color4B& mod, bool smooth) {
  if (!src.pixels || src.width <= 0 || src.height <= 0 || mod.a == 0 || Degenerate(m)) return;
  const PixelRect area = clip.intersect(Bounds(target))
                             .intersect(MappedBox(m, static_cast<float>(src.width), static_cast<float>(src.height)));
  if (area.empty()) return;
  const bool plain = mod == Color4B(255, 255, 255, 255);
  if (Near(m.a, 1) && Near(m.d, 1) && Near(m.b, 0) && Near(m.c, 0) &&
      (!smooth || (Near(m.tx, std::round(m.tx)) && Near(m.ty, std::round(m.ty))))) {
    // A move by whole pixels: source column = target column - ox.
    const int ox = -Floor(0.5f - m.tx);
    const int oy = -Floor(0.5f - m.ty);
    const int x0 = std::max(area.x0, ox), x1 = std::min(area.x1, ox + src.width);
    const int y0 = std::max(area.y0, oy), y1 = std::min(area.y1, oy + src.height);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = src.pixels + static_cast<ptrdiff_t>(y - oy) * src.stride;
      uint8_t* d = PixelPtr(target, x0, y);
      if (src.coverageOnly) {
        const uint32_t colour = Pack(mod.r, mod.g, mod.b, 0);
        for (int x = x0; x < x1; ++x, d += 4) {
          const uint32_t c = s[x - ox];
          if (!c) continue;
          const uint32_t a = mod.a == 255 ? c : Div255(c * mod.a);
          Store(d, a == 255 ? (colour | 0xFF000000u) : Over(Load(d), colour, a));
        }
      } else if (plain) {
        // Clear pixels are skipped and the opaque run is copied whole; only the rest blends.
        int b = x0 - ox, e = x1 - ox, ob = 0, oe = 0;
        if (src.rows) {
          const RowSpan& r = src.rows[y - oy];
          // For a part starting at column 64, ink 70 to 90 with an opaque run 75 to 85 gives b =
          // 6, e = 26, ob = 11, oe = 21: blend, copy, blend.
          b = std::max(b, r.begin - src.rowOffsetX);
          e = std::min(e, r.end - src.rowOffsetX);
          // The clip can leave e below b, and std::clamp needs ordered bounds, hence the max.
          ob = std::clamp(r.opaqueBegin - src.rowOffsetX, b, std::max(b, e));
          oe = std::clamp(r.opaqueEnd - src.rowOffsetX, ob, std::max(b, e));
        }
        auto blendRun = [&](int from, int to) {
          const uint8_t* p = s + from * 4;
          uint8_t* q = PixelPtr(target, from + ox, y);
          for (int i = from; i < to; ++i, p += 4, q += 4) {
            const uint32_t px = Load(p);
            const uint32_t a = px >> 24;
            if (a == 255) Store(q, px);
            else if (a) Store(q, Over(Load(q), px, a));
          }
        };
        if (oe > ob) {
          blendRun(b, ob);
          std::memcpy(PixelPtr(target, ob + ox, y), s + ob * 4, static_cast<size_t>(oe - ob) * 4);
          blendRun(oe, e);
        } else {
          blendRun(b, e);
        }
        (void)d;
      } else {
        const uint8_t* p = s + (x0 - ox) * 4;
        for (int x = x0; x < x1; ++x, d += 4, p += 4)
          if (p[3]) Put(d, Rgba{p[0], p[1], p[2], p[3]}, mod, false);
      }
    }
    return;
  }
  // Flipped, rotated or unmeasured sources fall through to the per-pixel mapping below.
  if (smooth && src.rows && !src.coverageOnly && m.a > 0 && m.d > 0 && Near(m.b, 0) && Near(m.c, 0)) {
    // A plain scale: the copy resampled to the covered whole pixels, placed by a move.
    const int x0 = Round(m.tx);
    const int y0 = Round(m.ty);
    const int x1 = Round(m.tx + m.a * static_cast<float>(src.width));
    const int y1 = Round(m.ty + m.d * static_cast<float>(src.height));
    if (x1 <= x0 || y1 <= y0) return;
    // At this limit a copy takes 64 MiB, so a single one fits the budget.
    if (x1 - x0 <= 4096 && y1 - y0 <= 4096) {
      const Image* copy = ScaledCopy(src, x1 - x0, y1 - y0);
      // A whole-pixel translation takes the branch above, so this recurses once and cannot evict
      // the copy it is reading.
      DrawImage(target, clip, SourceOf(*copy), Affine::Translation(static_cast<float>(x0), static_cast<float>(y0)),
                mod, false);
      return;
    }
  }
  const Affine inv = m.inverted();
  const float w = static_cast<float>(src.width), h = static_cast<float>(src.height);
  for (int y = area.y0; y < area.y1; ++y) {
    // Maps the centre of the row's first pixel back into the source; each step right then adds
    // (inv.a, inv.b). A pixel is drawn or left out by its centre, so edges are not softened.
    const Vec2 s0 = inv.apply(Vec2(static_cast<float>(area.x0) + 0.5f, static_cast<float>(y) + 0.5f));
    int lo = 0, hi = area.x1 - area.x0;
    NarrowSpan(s0.x, inv.a, w, lo, hi);
    NarrowSpan(s0.y, inv.b, h, lo, hi);
    uint8_t* d = PixelPtr(target, area.x0 + lo, y);
    for (int t = lo; t < hi; ++t, d += 4) {
      // Computed from the row start each time, so rounding errors do not add up along the row.
      const float u = s0.x + static_cast<float>(t) * inv.a;
      const float v = s0.y + static_cast<float>(t) * inv.b;
      Rgba c;
      if (smooth) {
        c = Bilinear(src, u, v);
      } else {
        // Float rounding can put a sample just outside the span's limits; the clamp keeps the read
        // in bounds.
        c = Fetch(src, std::clamp(static_cast<int>(u), 0, src.width - 1),
                  std::clamp(static_cast<int>(v), 0, src.height - 1));
      }
      if (src.coverageOnly) {
        if (c.a) Blend(d, mod.r, mod.g, mod.b, Div255(c.a * mod.a));
      } else if (c.a) {
        Put(d, c, mod, plain);
      }
    }
  }
}

void FillQuad(Image& target, const PixelRect& clip, const Affine& m, float w, float h,
              const Color4B& color) {
  // The negated tests turn away NaN sizes as well as zero and negative ones.
  if (color.a == 0 || !(w > 0) || !(h > 0) || Degenerate(m)) return;
  const PixelRect area = clip.intersect(Bounds(target)).intersect(MappedBox(m, w, h));
  if (area.empty()) return;
  const Affine inv = m.inverted();
  // Opaque rows are copied from one prepared row of the colour.
  std::vector<uint8_t> line;
  if (color.a == 255) {
    line.resize(static_cast<size_t>(area.x1 - area.x0) * 4);
    const uint32_t px = Pack(color.r, color.g, color.b, 255);
    for (size_t i = 0; i < line.size(); i += 4) Store(line.data() + i, px);
  }
  for (int y = area.y0; y < area.y1; ++y) {
    const Vec2 s0 = inv.apply(Vec2(static_cast<float>(area.x0) + 0.5f, static_cast<float>(y) + 0.5f));
    int lo = 0, hi = area.x1 - area.x0;
    NarrowSpan(s0.x, inv.a, w, lo, hi);
    NarrowSpan(s0.y, inv.b, h, lo, hi);
    uint8_t* d = PixelPtr(target, area.x0 + lo, y);
    if (color.a == 255) {
      // With hi below lo the length would wrap to a huge unsigned size.
      if (hi > lo) std::memcpy(d, line.data(), static_cast<size_t>(hi - lo) * 4);
    } else {
      const uint32_t px = Pack(color.r, color.g, color.b, 0);
      for (int t = lo; t < hi; ++t, d += 4) Store(d, Over(Load(d), px, color.a));
    }
  }
}

void FillPolygon(Image& target, const PixelRect& clip, const std::vector<Vec2>& pts,
                 const Color4B& color) {
  if (pts.size() < 3 || color.a == 0) return;
  const PixelRect area = clip.intersect(Bounds(target)).intersect(BoxOf(pts.data(), pts.size(), 1.f));
  if (area.empty()) return;
  constexpr int kSub = 4;
  // Coverage of one row, indexed from area.x0. Each of the four sub-rows adds up to a quarter,
  // with exact horizontal overlap.
  std::vector<float> cov(static_cast<size_t>(area.x1 - area.x0));
  struct Crossing {
    float x;
    int dir;
  };
  std::vector<Crossing> xs;
  for (int y = area.y0; y < area.y1; ++y) {
    std::fill(cov.begin(), cov.end(), 0.f);
    bool any = false;
    for (int sub = 0; sub < kSub; ++sub) {
      const float sy = static_cast<float>(y) + (static_cast<float>(sub) + 0.5f) / kSub;
      xs.clear();
      for (size_t i = 0; i < pts.size(); ++i) {
        const Vec2& p = pts[i];
        const Vec2& q = pts[(i + 1) % pts.size()];
        // Including one end of the edge and excluding the other counts a shared vertex once, and
        // drops horizontal edges, which would divide by zero.
        if ((p.y <= sy && sy < q.y) || (q.y <= sy && sy < p.y)) {
          const float x = p.x + (sy - p.y) * (q.x - p.x) / (q.y - p.y);
          // Crossings outside the clip are kept too, since the winding count needs them; AddSpan
          // trims the spans later.
          xs.push_back({x - static_cast<float>(area.x0), q.y > p.y ? 1 : -1});
        }
      }
      if (xs.size() < 2) continue;
      std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
      int winding = 0;
      float start = 0;
      for (const Crossing& c : xs) {
        // A span opens when the winding leaves zero and closes when it returns, so overlapping
        // parts of the same direction fill once.
        const int before = winding;
        winding += c.dir;
        if (before == 0 && winding != 0) start = c.x;
        if (before != 0 && winding == 0) {
          AddSpan(cov, start, c.x, 1.f / kSub);
          any = true;
        }
      }
    }
    if (!any) continue;
    uint8_t* d = PixelPtr(target, area.x0, y);
    for (size_t i = 0; i < cov.size(); ++i, d += 4) {
      if (cov[i] <= 0.f) continue;
      // Rounding may push the sum past 1. Half coverage of opaque colour gives 127.5, rounded to
      // 128.
      const float c = std::min(1.f, cov[i]);
      Blend(d, color.r, color.g, color.b, static_cast<uint32_t>(std::lround(c * static_cast<float>(color.a))));
    }
  }
}

void StrokeSegment(Image& target, const PixelRect& clip, const Vec2& a, const Vec2& b,
                   float radius, const Color4B& color) {
  if (color.a == 0 || !(radius > 0)) return;
  const Vec2 ends[2] = {a, b};
  const PixelRect area = clip.intersect(Bounds(target)).intersect(BoxOf(ends, 2, radius + 1.f));
  if (area.empty()) return;
  const Vec2 ab = b - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  for (int y = area.y0; y < area.y1; ++y) {
    uint8_t* d = PixelPtr(target, area.x0, y);
    for (int x = area.x0; x < area.x1; ++x, d += 4) {
      const Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      // Projects the pixel centre onto the segment. Clamping t to the ends makes the round caps,
      // and a zero length uses a itself.
      float t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0.f;
      t = std::clamp(t, 0.f, 1.f);
      const Vec2 nearest = a + ab * t;
      const float dist = (p - nearest).length();
      // The edge fades over one pixel: at radius 2, distance 1.5 is full, 2 is half and 2.5 is
      // nothing.
      const float c = std::clamp(radius + 0.5f - dist, 0.f, 1.f);
      if (c > 0) Blend(d, color.r, color.g, color.b, static_cast<uint32_t>(std::lround(c * static_cast<float>(color.a))));
    }
  }
}

}  // namespace varnok::scene::raster
