#pragma once
// Text measurement on real font files: FreeType for TTF/OTF, the .fnt text format for bitmap
// fonts. Faces are cached by file and size; main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnok::scene {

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
