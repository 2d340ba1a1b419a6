// Fuzzes bitmap-font (.fnt text) files: a font is refused or gives characters within the
// clamps of the reader and page files that stay beside the font file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FileFuzzSupport.h"
#include "NetFuzzSupport.h"
#include "platform/scene/FontMetrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  const std::string path = filefuzz::Write("font.fnt", data, size);
  auto font = varnok::scene::OpenBitmapFont(path, data && size ? 0.5f + (data[0] % 4) : 1.f);
  if (!font) return 0;
  font->lineHeight();
  font->ascender();
  for (char32_t c : std::u32string(U"09AZaz \uac00")) {
    font->advance(c);
    font->kerning(c, U'0');
    if (const auto* ch = font->bitmapChar(c)) {
      netfuzz::Require(ch->width >= 0 && ch->width <= 4096 && ch->height >= 0 && ch->height <= 4096);
      const std::string page = font->pagePath(ch->page);
      netfuzz::Require(page.empty() || page.rfind(filefuzz::Folder(), 0) == 0);
    }
  }
  font->lineWidth(U"12:34");
  return 0;
}
