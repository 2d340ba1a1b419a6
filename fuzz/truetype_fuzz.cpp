// Fuzzes TrueType/OpenType font files through FreeType: a font is refused or measured and its
// glyphs rendered with coverage bitmaps of exactly their stated size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FileFuzzSupport.h"
#include "NetFuzzSupport.h"
#include "platform/scene/FontMetrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  varnok::scene::FontCache::Shared().clear();  // no bytes of an earlier input stay cached
  const std::string path = filefuzz::Write("font.ttf", data, size);
  const float sizes[] = {12.f, 48.f};
  for (float pt : sizes) {
    auto font = varnok::scene::OpenTrueTypeFont(path, pt);
    if (!font) return 0;
    font->lineHeight();
    font->ascender();
    for (char32_t c : std::u32string(U"Ag\u00e9\uac00\u6f22 ?")) {
      font->advance(c);
      font->kerning(c, U'A');
      if (const auto* g = font->glyph(c)) {
        netfuzz::Require(g->width >= 0 && g->height >= 0 &&
                         g->coverage.size() == static_cast<size_t>(g->width) * static_cast<size_t>(g->height));
      }
    }
    font->lineWidth(U"Varnok \uac00\ub098");
  }
  varnok::scene::FontCache::Shared().clear();
  return 0;
}
