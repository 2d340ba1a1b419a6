#pragma once
// Text labels measured on the real font: TTF (FreeType) or bitmap fonts. Text wraps inside a
// width when one is given and is aligned inside the box; the content size is the box
// (or the text's own size where the box has no extent).
#include <string>
#include <vector>

#include "platform/scene/Node.h"

namespace varnok::scene {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

class FontMetrics;

class Label : public Node {
 public:
  // A TTF label; dimensions (0,0) means "one box around the text", a width alone wraps.
  static Poco::AutoPtr<Label> createWithTTF(const std::string& text, const std::string& fontFile,
                                            float fontSize, const Size& dimensions = Size(),
                                            TextHAlignment h = TextHAlignment::Left,
                                            TextVAlignment v = TextVAlignment::Top);
  // A bitmap-font label from a .fnt file; a positive maxLineWidth wraps.
  static Poco::AutoPtr<Label> createWithBMFont(const std::string& fntFile,
                                               const std::string& text,
                                               TextHAlignment h = TextHAlignment::Left,
                                               float maxLineWidth = 0);
  Label();

  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  // The wrapping box; a zero width means no wrapping, a zero height a box as tall as the text.
  void setDimensions(float width, float height);
  const Size& getDimensions() const { return dimensions_; }
  void setWidth(float width) { setDimensions(width, dimensions_.height); }
  void setHorizontalAlignment(TextHAlignment h);
  void setVerticalAlignment(TextVAlignment v);
  void setAlignment(TextHAlignment h, TextVAlignment v);
  TextHAlignment getHorizontalAlignment() const { return hAlign_; }
  TextVAlignment getVerticalAlignment() const { return vAlign_; }
  // The text colour (the node tint stays separate).
  void setTextColor(const Color4B& color) { textColor_ = color; }
  const Color4B& getTextColor() const { return textColor_; }
  void enableOutline(const Color4B& color, int size) { outline_ = color; outlineSize_ = size; }
  void enableShadow(const Color4B& color, const Size& offset) {
    shadow_ = color;
    shadowOffset_ = offset;
    shadowOn_ = true;
  }
  // The outline (size 0: none) and the shadow (its offset in points) as drawn.
  const Color4B& getOutlineColor() const { return outline_; }
  int getOutlineSize() const { return outlineSize_; }
  bool isShadowEnabled() const { return shadowOn_; }
  const Color4B& getShadowColor() const { return shadow_; }
  const Size& getShadowOffset() const { return shadowOffset_; }
  float getFontSize() const { return fontSize_; }
  const std::string& getFontFile() const { return fontFile_; }
  void setFontSize(float size);
  bool isBitmapFont() const { return bitmap_; }

  // Laid-out lines: text, width, and the x of the line's start inside the content box.
  struct Line {
    std::string text;
    float width = 0;
    float x = 0;
    float baselineY = 0;
  };
  const std::vector<Line>& getLines() const { return lines_; }
  int getStringNumLines() const { return static_cast<int>(lines_.size()); }
  // The size of the text block itself (widest line x lines), whatever the box.
  const Size& getTextSize() const { return textSize_; }
  float getLineHeight() const { return lineHeight_; }
  std::string describe() const override { return "Label"; }

 private:
  void relayout();
  std::string text_;
  std::string fontFile_;
  float fontSize_ = 12;
  bool bitmap_ = false;
  Size dimensions_;
  TextHAlignment hAlign_ = TextHAlignment::Left;
  TextVAlignment vAlign_ = TextVAlignment::Top;
  Color4B textColor_;
  Color4B outline_;
  int outlineSize_ = 0;
  Color4B shadow_;
  Size shadowOffset_;
  bool shadowOn_ = false;
  std::vector<Line> lines_;
  Size textSize_;
  float lineHeight_ = 0;
};

using LabelPtr = Poco::AutoPtr<Label>;

// Breaks text into lines no wider than maxWidth (0 = only at newlines): at blanks, after CJK
// characters, and inside a word only when the word alone is too wide. No line begins with a
// character that may not start one (ー, small kana, closing punctuation) nor ends with an
// opening bracket.
std::vector<std::u32string> WrapText(const std::u32string& text, FontMetrics& font,
                                     float maxWidth);

}  // namespace varnok::scene
