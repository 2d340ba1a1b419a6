#pragma once
// Text measurement on real font files: FreeType for TTF/OTF, the .fnt text format for bitmap
// fonts. Faces are cached by file and size; main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnok::scene {

// A rendered glyph: coverage bytes (0..255), rows from the top; `left` and `top` place the
// bitmap's upper-left corner relative to the pen on the baseline (y up).
struct GlyphImage {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  std::vector<uint8_t> coverage;
};

// One character of a bitmap font, in pixels of its page picture; the offsets place it from
// the pen at the top of the line (y down, as in the .fnt file).
struct BitmapChar {
  int x = 0, y = 0, width = 0, height = 0;
  int xoffset = 0, yoffset = 0;
  int page = 0;
};

// Measures one font at one size in points.
class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  // Horizontal advance of a code point.
  virtual float advance(char32_t codepoint) = 0;
  // Extra advance between two code points (kerning), usually 0.
  virtual float kerning(char32_t left, char32_t right) = 0;
  // Distance between baselines of consecutive lines.
  virtual float lineHeight() const = 0;
  // True when the font file was found and read.
  virtual bool isReal() const = 0;
  // Distance from the top of a line to its baseline.
  virtual float ascender() const { return lineHeight() * 0.8f; }
  // The rendered glyph of a TTF font at its size (null for other kinds, or when FreeType
  // cannot render it). Cached; the pointer stays valid while the font lives.
  virtual const GlyphImage* glyph(char32_t) { return nullptr; }
  // A bitmap font's character (null when absent or for other kinds).
  virtual const BitmapChar* bitmapChar(char32_t) const { return nullptr; }
  // True when the font draws the code point itself rather than its empty box for a missing
  // character (an estimate claims every one).
  virtual bool hasGlyph(char32_t) { return true; }
  // A bitmap font's page picture (the resolved file; empty when none or for other kinds).
  virtual std::string pagePath(int) const { return std::string(); }
  // A bitmap font's page pixels per point (its content scale).
  virtual float pageScale() const { return 1.f; }
  // The width of a single line of UTF-8 text.
  float lineWidth(const std::u32string& text);
};

// A TTF face at a size; nothing when the file cannot be opened (the caller logs).
std::shared_ptr<FontMetrics> OpenTrueTypeFont(const std::string& path, float size);
// A bitmap font from a .fnt file; nothing when missing or malformed.
std::shared_ptr<FontMetrics> OpenBitmapFont(const std::string& path, float contentScale);
// A stand-in that guesses half the size per character, for a missing font.
std::shared_ptr<FontMetrics> EstimatedFont(float size);

class FontCache {
 public:
  static FontCache& Shared();
  // The face of the asset font at the size; the estimate (with one log line per file) when the
  // font cannot be found or read.
  std::shared_ptr<FontMetrics> trueType(const std::string& fontFile, float size);
  // The bitmap font; the estimate at 32 points (with a log line) when missing.
  std::shared_ptr<FontMetrics> bitmap(const std::string& fntFile);
  void clear();

 private:
  std::map<std::string, std::shared_ptr<FontMetrics>> faces_;
  std::map<std::string, bool> reported_;
};

// Decodes UTF-8; invalid bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(const std::u32string& text);

}  // namespace varnok::scene
