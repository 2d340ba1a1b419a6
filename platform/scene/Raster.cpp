#include "platform/scene/Raster.h"

#include <algorithm>
#include <cmath>

namespace varnok::scene::raster {

namespace {

inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// Source-over onto a target treated as an opaque canvas (alpha is still accumulated).
inline void Blend(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a == 0) return;
  if (a >= 255) {
    d[0] = static_cast<uint8_t>(r);
    d[1] = static_cast<uint8_t>(g);
    d[2] = static_cast<uint8_t>(b);
    d[3] = 255;
    return;
  }
  const uint32_t ia = 255 - a;
  d[0] = static_cast<uint8_t>(Div255(r * a + d[0] * ia));
  d[1] = static_cast<uint8_t>(Div255(g * a + d[1] * ia));
  d[2] = static_cast<uint8_t>(Div255(b * a + d[2] * ia));
  d[3] = static_cast<uint8_t>(a + Div255(d[3] * ia));
}

inline uint8_t* PixelPtr(Image& img, int x, int y) {
  return img.rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4;
}

PixelRect Bounds(const Image& img) { return PixelRect{0, 0, img.width, img.height}; }

// The whole pixels touched by the points' box.
PixelRect BoxOf(const Vec2* pts, size_t n, float grow) {
  float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (size_t i = 1; i < n; ++i) {
    minX = std::min(minX, pts[i].x);
    maxX = std::max(maxX, pts[i].x);
    minY = std::min(minY, pts[i].y);
    maxY = std::max(maxY, pts[i].y);
  }
  auto clampInt = [](float v) { return static_cast<int>(std::clamp(v, -1e6f, 1e6f)); };
  return PixelRect{clampInt(std::floor(minX - grow)), clampInt(std::floor(minY - grow)),
                   clampInt(std::ceil(maxX + grow)), clampInt(std::ceil(maxY + grow))};
}

PixelRect MappedBox(const Affine& m, float w, float h) {
  const Vec2 corners[4] = {m.apply(Vec2(0, 0)), m.apply(Vec2(w, 0)), m.apply(Vec2(0, h)),
                           m.apply(Vec2(w, h))};
  return BoxOf(corners, 4, 0.f);
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

// Narrows [lo, hi) (pixel steps along a row) to where start + t*step lies in [0, limit).
void NarrowSpan(float start, float step, float limit, int& lo, int& hi) {
  if (std::fabs(step) < 1e-9f) {
    if (start < 0 || start >= limit) hi = lo;
    return;
  }
  float t1 = (0 - start) / step, t2 = (limit - start) / step;
  if (t1 > t2) std::swap(t1, t2);
  lo = std::max(lo, static_cast<int>(std::clamp(std::ceil(t1), -1e7f, 1e7f)));
  hi = std::min(hi, static_cast<int>(std::clamp(std::ceil(t2), -1e7f, 1e7f)));
}

struct Rgba {
  uint32_t r, g, b, a;
};

inline Rgba Fetch(const Source& s, int x, int y) {
  const uint8_t* p = s.pixels + static_cast<ptrdiff_t>(y) * s.stride;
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
  const float fx = u - 0.5f, fy = v - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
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
  if (i1 < static_cast<int>(cov.size())) cov[static_cast<size_t>(i1)] += (x1 - static_cast<float>(i1)) * weight;
}

}  // namespace

PixelRect PixelRect::intersect(const PixelRect& o) const {
  return PixelRect{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

Source SourceOf(const Image& image) { return SourceOf(image, 0, 0, image.width, image.height); }

Source SourceOf(const Image& image, int x, int y, int w, int h) {
  Source s;
  x = std::clamp(x, 0, image.width);
  y = std::clamp(y, 0, image.height);
  w = std::clamp(w, 0, image.width - x);
  h = std::clamp(h, 0, image.height - y);
  if (w == 0 || h == 0) return s;
  s.stride = image.width * 4;
  s.pixels = image.rgba.data() + static_cast<ptrdiff_t>(y) * s.stride + x * 4;
  s.width = w;
  s.height = h;
  return s;
}

void DrawImage(Image& target, const PixelRect& clip, const Source& src, const Affine& m,
               const Color4B& mod, bool smooth) {
  if (!src.pixels || src.width <= 0 || src.height <= 0 || mod.a == 0) return;
  const PixelRect area = clip.intersect(Bounds(target))
                             .intersect(MappedBox(m, static_cast<float>(src.width), static_cast<float>(src.height)));
  if (area.empty()) return;
  const bool plain = mod == Color4B(255, 255, 255, 255);
  if (Near(m.a, 1) && Near(m.d, 1) && Near(m.b, 0) && Near(m.c, 0) &&
      (!smooth || (Near(m.tx, std::round(m.tx)) && Near(m.ty, std::round(m.ty))))) {
    // A move by whole pixels: source column = target column - ox.
    const int ox = -static_cast<int>(std::floor(0.5f - m.tx));
    const int oy = -static_cast<int>(std::floor(0.5f - m.ty));
    const int x0 = std::max(area.x0, ox), x1 = std::min(area.x1, ox + src.width);
    const int y0 = std::max(area.y0, oy), y1 = std::min(area.y1, oy + src.height);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = src.pixels + static_cast<ptrdiff_t>(y - oy) * src.stride;
      uint8_t* d = PixelPtr(target, x0, y);
      if (src.coverageOnly) {
        for (int x = x0; x < x1; ++x, d += 4) {
          const uint32_t c = s[x - ox];
          if (c) Blend(d, mod.r, mod.g, mod.b, Div255(c * mod.a));
        }
      } else if (plain) {
        const uint8_t* p = s + (x0 - ox) * 4;
        for (int x = x0; x < x1; ++x, d += 4, p += 4) {
          const uint32_t a = p[3];
          if (a == 255) {
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d[3] = 255;
          } else if (a) {
            Blend(d, p[0], p[1], p[2], a);
          }
        }
      } else {
        const uint8_t* p = s + (x0 - ox) * 4;
        for (int x = x0; x < x1; ++x, d += 4, p += 4)
          if (p[3]) Put(d, Rgba{p[0], p[1], p[2], p[3]}, mod, false);
      }
    }
    return;
  }
  const Affine inv = m.inverted();
  const float w = static_cast<float>(src.width), h = static_cast<float>(src.height);
  for (int y = area.y0; y < area.y1; ++y) {
    const Vec2 s0 = inv.apply(Vec2(static_cast<float>(area.x0) + 0.5f, static_cast<float>(y) + 0.5f));
    int lo = 0, hi = area.x1 - area.x0;
    NarrowSpan(s0.x, inv.a, w, lo, hi);
    NarrowSpan(s0.y, inv.b, h, lo, hi);
    uint8_t* d = PixelPtr(target, area.x0 + lo, y);
    for (int t = lo; t < hi; ++t, d += 4) {
      const float u = s0.x + static_cast<float>(t) * inv.a;
      const float v = s0.y + static_cast<float>(t) * inv.b;
      Rgba c;
      if (smooth) {
        c = Bilinear(src, u, v);
      } else {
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
  if (color.a == 0 || !(w > 0) || !(h > 0)) return;
  const PixelRect area = clip.intersect(Bounds(target)).intersect(MappedBox(m, w, h));
  if (area.empty()) return;
  const Affine inv = m.inverted();
  for (int y = area.y0; y < area.y1; ++y) {
    const Vec2 s0 = inv.apply(Vec2(static_cast<float>(area.x0) + 0.5f, static_cast<float>(y) + 0.5f));
    int lo = 0, hi = area.x1 - area.x0;
    NarrowSpan(s0.x, inv.a, w, lo, hi);
    NarrowSpan(s0.y, inv.b, h, lo, hi);
    uint8_t* d = PixelPtr(target, area.x0 + lo, y);
    for (int t = lo; t < hi; ++t, d += 4) Blend(d, color.r, color.g, color.b, color.a);
  }
}

void FillPolygon(Image& target, const PixelRect& clip, const std::vector<Vec2>& pts,
                 const Color4B& color) {
  if (pts.size() < 3 || color.a == 0) return;
  const PixelRect area = clip.intersect(Bounds(target)).intersect(BoxOf(pts.data(), pts.size(), 1.f));
  if (area.empty()) return;
  constexpr int kSub = 4;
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
        if ((p.y <= sy && sy < q.y) || (q.y <= sy && sy < p.y)) {
          const float x = p.x + (sy - p.y) * (q.x - p.x) / (q.y - p.y);
          xs.push_back({x - static_cast<float>(area.x0), q.y > p.y ? 1 : -1});
        }
      }
      if (xs.size() < 2) continue;
      std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
      int winding = 0;
      float start = 0;
      for (const Crossing& c : xs) {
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
      float t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0.f;
      t = std::clamp(t, 0.f, 1.f);
      const Vec2 nearest = a + ab * t;
      const float dist = (p - nearest).length();
      const float c = std::clamp(radius + 0.5f - dist, 0.f, 1.f);
      if (c > 0) Blend(d, color.r, color.g, color.b, static_cast<uint32_t>(std::lround(c * static_cast<float>(color.a))));
    }
  }
}

}  // namespace varnok::scene::raster
