/*
 * Loads fonts and answers how wide, how high and with which glyphs text is set, and converts
 * between UTF-8 and code points for it. FontCache is the way in: it resolves the asset name, opens
 * the file with OpenTrueTypeFont or OpenBitmapFont, and falls back to an estimate, so its callers
 * receive a usable FontMetrics even when the file is missing. Both kinds of font share one cache,
 * told apart by the mark in the key. TrueType bytes are kept once per path and shared by the faces
 * of different sizes.
 */
#include "platform/scene/FontMetrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"

namespace varnok::scene {

// Adds one advance per character and one kerning value per neighbouring pair, so advances 10 and
// 10 with kerning -1 give 19. Empty text gives 0.
float FontMetrics::lineWidth(const std::u32string& text) {
  float w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    w += advance(text[i]);
    if (i + 1 < text.size()) w += kerning(text[i], text[i + 1]);
  }
  return w;
}

// Reads the lead byte for the payload bits and the number of continuation bytes, then shifts in
// six bits from each. The bytes E3 81 82 start with 3, become 193 and end as 0x3042.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and pass
    // the ASCII test below.
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) { cp = c; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { out.push_back(0xFFFD); ++i; continue; }
    // A sequence cut short (by the end of the text or by a byte that does not continue it)
    // becomes one U+FFFD; whatever follows it is decoded on its own.
    int have = 0;
    while (have < extra && i + 1 + static_cast<size_t>(have) < s.size()) {
      const auto cc = static_cast<unsigned char>(s[i + 1 + static_cast<size_t>(have)]);
      if ((cc & 0xC0) != 0x80) break;
      cp = (cp << 6) | (cc & 0x3F);
      ++have;
    }
    out.push_back(have == extra ? cp : char32_t{0xFFFD});
    // Steps over the lead byte and only the continuation bytes accepted, so the loop moves on by
    // at least one. E3 41 gives U+FFFD, then 'A'.
    i += static_cast<size_t>(have) + 1;
  }
  return out;
}

// Picks one to four bytes by the size of the code point, with the high bits in the lead byte and
// six bits in each later one. U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t cp : text) {
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

// FreeType is started on the first call and shared by the faces opened here. A failed start is
// remembered as null and not retried, which makes OpenTrueTypeFont return null.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// A FreeType face fixed at one size. FreeType reports in 1/64 units, hence the divisions by 64.
// Loading a glyph overwrites the face's single glyph slot, so results are copied out into the two
// maps.
class TrueTypeFont : public FontMetrics {
 public:
  // Takes ownership of the face, whose size must already be set because the metrics are read here.
  // Unusable values are replaced: at size 20 a missing line height becomes 24, and a missing
  // ascender then 19.2.
  TrueTypeFont(std::shared_ptr<std::string> bytes, FT_Face face, float size)
      : bytes_(std::move(bytes)), face_(face), size_(size) {
    lineHeight_ = static_cast<float>(face_->size->metrics.height) / 64.f;
    if (lineHeight_ <= 0) lineHeight_ = size_ * 1.2f;
    ascender_ = static_cast<float>(face_->size->metrics.ascender) / 64.f;
    if (ascender_ <= 0 || ascender_ > lineHeight_) ascender_ = lineHeight_ * 0.8f;
  }
  // The face is closed in the body, before the members are destroyed, so bytes_ is still there
  // while FreeType needs it.
  ~TrueTypeFont() override { FT_Done_Face(face_); }
  float advance(char32_t cp) override {
    auto it = advances_.find(cp);
    if (it != advances_.end()) return it->second;
    // Half the size stands in when the glyph cannot be loaded, and is cached like a real advance.
    // A character the font lacks has index 0, so it gets the width of the missing-character box.
    float a = size_ * 0.5f;
    const FT_UInt index = FT_Get_Char_Index(face_, cp);
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) == 0)
      a = static_cast<float>(face_->glyph->advance.x) / 64.f;
    advances_[cp] = a;
    return a;
  }
  float kerning(char32_t l, char32_t r) override {
    if (!FT_HAS_KERNING(face_)) return 0;
    FT_Vector k{0, 0};
    if (FT_Get_Kerning(face_, FT_Get_Char_Index(face_, l), FT_Get_Char_Index(face_, r),
                       FT_KERNING_DEFAULT, &k) != 0)
      return 0;
    return static_cast<float>(k.x) / 64.f;
  }
  float lineHeight() const override { return lineHeight_; }
  bool isReal() const override { return true; }
  float ascender() const override { return ascender_; }
  // FreeType returns index 0 for a character with no glyph in the font.
  bool hasGlyph(char32_t cp) override { return FT_Get_Char_Index(face_, cp) != 0; }
  // Renders on first request and caches the result, including null for a failure, so a bad glyph
  // is not tried again.
  const GlyphImage* glyph(char32_t cp) override {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second.get();
    std::unique_ptr<GlyphImage> g;
    const FT_UInt index = FT_Get_Char_Index(face_, cp);
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = face_->glyph->bitmap;
      g = std::make_unique<GlyphImage>();
      g->left = face_->glyph->bitmap_left;
      g->top = face_->glyph->bitmap_top;
      // Without gray pixels, as for a space, the image keeps its placement but has zero width and
      // height.
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
        g->width = static_cast<int>(bm.width);
        g->height = static_cast<int>(bm.rows);
        g->coverage.resize(static_cast<size_t>(g->width) * static_cast<size_t>(g->height));
        // Rows are copied one at a time because the pitch, the step between FreeType's rows, can
        // differ from the width, while coverage is tightly packed.
        for (int y = 0; y < g->height; ++y)
          std::memcpy(g->coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g->width),
                      bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, static_cast<size_t>(g->width));
      }
    }
    // The image lives on the heap behind a unique_ptr, so this pointer survives both the move and
    // later growth of the map.
    const GlyphImage* out = g.get();
    glyphs_[cp] = std::move(g);
    return out;
  }

 private:
  std::shared_ptr<std::string> bytes_;  // FreeType reads glyphs from this buffer
  FT_Face face_;
  float size_;
  float lineHeight_;
  float ascender_;
  std::unordered_map<char32_t, float> advances_;
  std::unordered_map<char32_t, std::unique_ptr<GlyphImage>> glyphs_;
};

class Estimate : public FontMetrics {
 public:
  explicit Estimate(float size) : size_(size) {}
  // Characters below U+1100 count as half the size and the rest as the full size: at size 20, 'A'
  // is 10 wide and a kana 20.
  float advance(char32_t cp) override { return cp < 0x1100 ? size_ * 0.5f : size_; }
  float kerning(char32_t, char32_t) override { return 0; }
  float lineHeight() const override { return size_ * 1.2f; }
  bool isReal() const override { return false; }

 private:
  float size_;
};

// Metrics parsed from a .fnt file. OpenBitmapFont fills the public fields in file pixels, and the
// measuring methods divide by scale, so an xadvance of 30 at scale 2 measures 15.
class BitmapFont : public FontMetrics {
 public:
  float advance(char32_t cp) override {
    auto it = advances.find(cp);
    if (it != advances.end()) return it->second / scale;
    // A character not in the file takes the width of a space, or 0 if the file has no space
    // either.
    auto sp = advances.find(U' ');
    return sp != advances.end() ? sp->second / scale : 0.f;
  }
  float kerning(char32_t l, char32_t r) override {
    // The pair is packed with the left character in the high 32 bits, the same layout
    // OpenBitmapFont stores.
    auto it = kernings.find((static_cast<uint64_t>(l) << 32) | r);
    return it == kernings.end() ? 0.f : it->second / scale;
  }
  float lineHeight() const override { return lineH / scale; }
  bool isReal() const override { return true; }
  float ascender() const override { return base / scale; }
  // Returns raw page pixels, unlike the measurements; pageScale() converts them to points.
  const BitmapChar* bitmapChar(char32_t cp) const override {
    auto it = chars.find(cp);
    return it == chars.end() ? nullptr : &it->second;
  }
  bool hasGlyph(char32_t cp) override { return chars.count(cp) != 0; }
  std::string pagePath(int page) const override {
    auto it = pages.find(page);
    return it == pages.end() ? std::string() : it->second;
  }
  float pageScale() const override { return scale; }
  std::unordered_map<char32_t, float> advances;
  std::unordered_map<char32_t, BitmapChar> chars;
  std::map<int, std::string> pages;
  float base = 0;
  std::unordered_map<uint64_t, float> kernings;
  float lineH = 0;
  // Must stay above zero since it is a divisor; OpenBitmapFont replaces other values with 1.
  float scale = 1;
};

std::map<std::string, std::shared_ptr<std::string>>& FileBytes() {
  static std::map<std::string, std::shared_ptr<std::string>> files;
  return files;
}

// The value of key=... on a .fnt line, or fallback.
long FntValue(const std::string& line, const std::string& key, long fallback) {
  // The space in front makes the key match as a whole word, and the one added to the line lets it
  // match at the start too.
  const std::string k = " " + key + "=";
  const size_t at = (" " + line).find(k);
  if (at == std::string::npos) return fallback;
  // The added space shifts positions by one, so the value starts at at + key.size() + 1. In "char
  // id=65 x=2" the key x is found at 11 and its value read at 13.
  const char* p = line.c_str() + at + key.size() + 1;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  return end == p ? fallback : v;
}

}  // namespace

std::shared_ptr<FontMetrics> OpenTrueTypeFont(const std::string& path, float size) {
  // Written as !(size > 0) so that NaN is refused along with zero and negative sizes.
  if (!Library() || !(size > 0)) return nullptr;
  auto& files = FileBytes();
  auto it = files.find(path);
  if (it == files.end()) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream ss;
    ss << in.rdbuf();
    it = files.emplace(path, std::make_shared<std::string>(ss.str())).first;
  }
  const auto& bytes = it->second;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(Library(), reinterpret_cast<const FT_Byte*>(bytes->data()),
                         static_cast<FT_Long>(bytes->size()), 0, &face) != 0)
    return nullptr;
  // Size is given in 1/64 points, and at 72 dpi a point equals a pixel: 12.5 becomes 800. The face
  // has no owner yet, so a failure must close it here.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return std::make_shared<TrueTypeFont>(bytes, face, size);
}

std::shared_ptr<FontMetrics> OpenBitmapFont(const std::string& path, float contentScale) {
  std::ifstream in(path);
  if (!in) return nullptr;
  auto font = std::make_shared<BitmapFont>();
  font->scale = contentScale > 0 ? contentScale : 1.f;
  std::string line;
  bool sawCommon = false;
  while (std::getline(in, line)) {
    // The trailing space in each tag matters: it keeps "chars count=" from being read as a "char "
    // line.
    if (line.rfind("common ", 0) == 0) {
      font->lineH = static_cast<float>(FntValue(line, "lineHeight", 0));
      font->base = static_cast<float>(FntValue(line, "base", 0));
      sawCommon = true;
    } else if (line.rfind("page ", 0) == 0) {
      // page id=0 file="name.png": the picture lies beside the .fnt file; a name that climbs
      // out of that folder is refused.
      const long id = FntValue(line, "id", -1);
      const size_t q = line.find("file=\"");
      if (id < 0 || id > 255 || q == std::string::npos) continue;
      const size_t end = line.find('"', q + 6);
      if (end == std::string::npos) continue;
      const std::string file = line.substr(q + 6, end - q - 6);
      if (file.empty() || file.find("..") != std::string::npos || file[0] == '/') continue;
      const size_t slash = path.find_last_of('/');
      font->pages[static_cast<int>(id)] =
          (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + file;
    } else if (line.rfind("char ", 0) == 0) {
      const long id = FntValue(line, "id", -1);
      const long adv = FntValue(line, "xadvance", -1);
      // Entries without a valid id or advance are skipped, which keeps advances and chars holding
      // the same characters. A repeated id replaces the earlier one.
      if (id < 0 || id > 0x10FFFF || adv < 0) continue;
      font->advances[static_cast<char32_t>(id)] = static_cast<float>(adv);
      BitmapChar ch;
      ch.x = static_cast<int>(std::clamp(FntValue(line, "x", 0), 0L, 65535L));
      ch.y = static_cast<int>(std::clamp(FntValue(line, "y", 0), 0L, 65535L));
      ch.width = static_cast<int>(std::clamp(FntValue(line, "width", 0), 0L, 4096L));
      ch.height = static_cast<int>(std::clamp(FntValue(line, "height", 0), 0L, 4096L));
      // Offsets may be negative, unlike the position and size fields, so their range runs both
      // ways.
      ch.xoffset = static_cast<int>(std::clamp(FntValue(line, "xoffset", 0), -4096L, 4096L));
      ch.yoffset = static_cast<int>(std::clamp(FntValue(line, "yoffset", 0), -4096L, 4096L));
      ch.page = static_cast<int>(std::clamp(FntValue(line, "page", 0), 0L, 255L));
      font->chars[static_cast<char32_t>(id)] = ch;
    } else if (line.rfind("kerning ", 0) == 0) {
      const long a = FntValue(line, "first", -1), b = FntValue(line, "second", -1);
      if (a < 0 || b < 0 || a > 0x10FFFF || b > 0x10FFFF) continue;
      font->kernings[(static_cast<uint64_t>(a) << 32) | static_cast<uint64_t>(b)] =
          static_cast<float>(FntValue(line, "amount", 0));
    }
  }
  // A file needs a common line and at least one usable character; otherwise the caller gets null
  // and FontCache estimates.
  if (!sawCommon || font->advances.empty()) return nullptr;
  return font;
}

std::shared_ptr<FontMetrics> EstimatedFont(float size) { return std::make_shared<Estimate>(size); }

FontCache& FontCache::Shared() {
  static FontCache cache;
  return cache;
}

std::shared_ptr<FontMetrics> FontCache::trueType(const std::string& fontFile, float size) {
  char key[32];
  // Sizes equal to three decimals share a face: 12 and 12.0001 both give "@12.000".
  std::snprintf(key, sizeof key, "@%.3f", static_cast<double>(size));
  const std::string k = fontFile + key;
  auto it = faces_.find(k);
  if (it != faces_.end()) return it->second;
  std::shared_ptr<FontMetrics> font;
  const std::string path = fontFile.empty() ? std::string() : platform::Assets::Shared().FullPath(fontFile);
  if (!path.empty()) font = OpenTrueTypeFont(path, size);
  if (!font) {
    // No font named at all (a label not yet given one) is estimated silently.
    if (!fontFile.empty() && !reported_[fontFile]) {
      VLOG("font %s not found or unreadable; text widths are estimated", fontFile.c_str());
      reported_[fontFile] = true;
    }
    font = EstimatedFont(size > 0 ? size : 12.f);
  }
  // Estimates are cached too, so a missing file is not looked for again until clear().
  faces_[k] = font;
  return font;
}

std::shared_ptr<FontMetrics> FontCache::bitmap(const std::string& fntFile) {
  // The scale is part of the key because the font's measurements depend on it; a changed scale
  // opens the file anew.
  const float csf = Director::getInstance()->getContentScaleFactor();
  char key[32];
  std::snprintf(key, sizeof key, "#%.3f", static_cast<double>(csf));
  const std::string k = fntFile + key;
  auto it = faces_.find(k);
  if (it != faces_.end()) return it->second;
  std::shared_ptr<FontMetrics> font;
  const std::string path = platform::Assets::Shared().FullPath(fntFile);
  if (!path.empty()) font = OpenBitmapFont(path, csf);
  if (!font) {
    if (!reported_[fntFile]) {
      VLOG("bitmap font %s not found or unreadable; text widths are estimated", fntFile.c_str());
      reported_[fntFile] = true;
    }
    font = EstimatedFont(32.f);
  }
  faces_[k] = font;
  return font;
}

// Fonts still held elsewhere keep working, since each TrueType font shares ownership of its bytes.
// Later lookups read the files again and may log a missing one again.
void FontCache::clear() {
  faces_.clear();
  reported_.clear();
  FileBytes().clear();
}

}  // namespace varnok::scene
