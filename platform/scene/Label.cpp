#include "platform/scene/Label.h"

#include <algorithm>

#include "platform/scene/FontMetrics.h"

namespace varnok::scene {

namespace {
bool IsBreakableCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) ||  // CJK radicals, kana, ideographs
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}
bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// Japanese and Chinese typesetting forbids some characters at the start of a line (the long
// vowel mark, small kana, closing punctuation and brackets) and opening brackets at its end.
bool CannotStartLine(char32_t c) {
  static const std::u32string kSet =
      U"\u30FC\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096"
      U"\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6"
      U"\u31F0\u31F1\u31F2\u31F3\u31F4\u31F5\u31F6\u31F7\u31F8\u31F9\u31FA\u31FB\u31FC\u31FD\u31FE\u31FF"
      U"\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\uFF1F\uFF01\u309D\u309E\u30FD\u30FE\u3005\u301C"
      U"\u300D\u300F\uFF09\u3011\u3015\u3009\u300B\u3017\u3019\u301B\uFF3D\uFF5D\uFF60\uFF63"
      U"\u2019\u201D\u301F";
  return kSet.find(c) != std::u32string::npos;
}
bool CannotEndLine(char32_t c) {
  static const std::u32string kSet =
      U"\u300C\u300E\uFF08\u3010\u3014\u3008\u300A\u3016\u3018\u301A\uFF3B\uFF5B\uFF5F\uFF62"
      U"\u2018\u201C\u301D";
  return kSet.find(c) != std::u32string::npos;
}

// The end of the unit that begins at i: a word (without its blanks) or one CJK character.
size_t UnitEnd(const std::u32string& s, size_t i) {
  size_t j = i;
  if (IsBreakableCjk(s[j])) return j + 1;
  while (j < s.size() && !IsBlank(s[j]) && !IsBreakableCjk(s[j])) ++j;
  return j == i ? j + 1 : j;
}

void TrimRight(std::u32string& s) {
  while (!s.empty() && IsBlank(s.back())) s.pop_back();
}
}  // namespace

std::vector<std::u32string> WrapText(const std::u32string& text, FontMetrics& font,
                                     float maxWidth) {
  std::vector<std::u32string> lines;
  std::u32string paragraph;
  auto flushParagraph = [&](const std::u32string& para) {
    if (maxWidth <= 0 || font.lineWidth(para) <= maxWidth) {
      lines.push_back(para);
      return;
    }
    std::u32string line;
    size_t i = 0;
    while (i < para.size()) {
      // The next unit: a word with its trailing blanks, or one CJK character.
      // An opening bracket travels with what follows it, and a character that cannot start a
      // line stays with what precedes it; both make the unit longer, never split it.
      size_t j = UnitEnd(para, i);
      for (;;) {
        if (j < para.size() && CannotEndLine(para[j - 1]) && !IsBlank(para[j])) {
          j = UnitEnd(para, j);
        } else if (j < para.size() && CannotStartLine(para[j])) {
          ++j;
        } else {
          break;
        }
      }
      while (j < para.size() && IsBlank(para[j])) ++j;
      std::u32string unit = para.substr(i, j - i);
      std::u32string trial = line + unit;
      TrimRight(trial);
      if (font.lineWidth(trial) <= maxWidth) {
        line += unit;
      } else {
        // The unit does not fit after what the line holds: the line ends here.
        std::u32string done = line;
        TrimRight(done);
        if (!done.empty()) lines.push_back(done);
        line.clear();
        std::u32string alone = unit;
        TrimRight(alone);
        if (font.lineWidth(alone) <= maxWidth) {
          line = unit;
        } else {
          // A single word wider than the box is cut by characters; a lone character wider
          // than the box stays on a line of its own.
          for (char32_t c : unit) {
            std::u32string grown = line + c;
            if (!line.empty() && !IsBlank(c) && font.lineWidth(grown) > maxWidth) {
              TrimRight(line);
              lines.push_back(line);
              line.clear();
            }
            line.push_back(c);
          }
        }
      }
      i = j;
    }
    TrimRight(line);
    lines.push_back(line);
  };
  for (char32_t c : text) {
    if (c == U'\n') {
      flushParagraph(paragraph);
      paragraph.clear();
    } else if (c != U'\r') {
      paragraph.push_back(c);
    }
  }
  flushParagraph(paragraph);
  return lines;
}

Poco::AutoPtr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                          float fontSize, const Size& dimensions,
                                          TextHAlignment h, TextVAlignment v) {
  auto l = Adopt(new Label());
  l->fontFile_ = fontFile;
  l->fontSize_ = fontSize;
  l->bitmap_ = false;
  l->dimensions_ = dimensions;
  l->hAlign_ = h;
  l->vAlign_ = v;
  l->text_ = text;
  l->relayout();
  return l;
}

Poco::AutoPtr<Label> Label::createWithBMFont(const std::string& fntFile, const std::string& text,
                                             TextHAlignment h, float maxLineWidth) {
  auto l = Adopt(new Label());
  l->fontFile_ = fntFile;
  l->bitmap_ = true;
  l->hAlign_ = h;
  l->dimensions_ = Size(maxLineWidth > 0 ? maxLineWidth : 0, 0);
  l->text_ = text;
  l->relayout();
  return l;
}

Label::Label() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

void Label::setString(const std::string& text) {
  if (text == text_ && !lines_.empty()) return;
  text_ = text;
  relayout();
}

void Label::setDimensions(float width, float height) {
  dimensions_ = Size(std::max(0.f, width), std::max(0.f, height));
  relayout();
}

void Label::setHorizontalAlignment(TextHAlignment h) { hAlign_ = h; relayout(); }
void Label::setVerticalAlignment(TextVAlignment v) { vAlign_ = v; relayout(); }
void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
  hAlign_ = h;
  vAlign_ = v;
  relayout();
}

void Label::setFontSize(float size) {
  if (bitmap_ || !(size > 0)) return;
  fontSize_ = size;
  relayout();
}

void Label::relayout() {
  std::shared_ptr<FontMetrics> font = bitmap_ ? FontCache::Shared().bitmap(fontFile_)
                                              : FontCache::Shared().trueType(fontFile_, fontSize_);
  lineHeight_ = font->lineHeight();
  const auto wrapped = WrapText(DecodeUtf8(text_), *font, dimensions_.width);
  lines_.clear();
  float widest = 0;
  for (const auto& w : wrapped) {
    Line line;
    line.text = EncodeUtf8(w);
    line.width = font->lineWidth(w);
    widest = std::max(widest, line.width);
    lines_.push_back(line);
  }
  if (text_.empty()) {
    lines_.clear();
    textSize_ = Size(0, 0);
  } else {
    textSize_ = Size(widest, lineHeight_ * static_cast<float>(lines_.size()));
  }
  const float boxW = dimensions_.width > 0 ? dimensions_.width : textSize_.width;
  const float boxH = dimensions_.height > 0 ? dimensions_.height : textSize_.height;
  float top = boxH;
  if (vAlign_ == TextVAlignment::Center) top = (boxH + textSize_.height) / 2;
  if (vAlign_ == TextVAlignment::Bottom) top = textSize_.height;
  for (size_t i = 0; i < lines_.size(); ++i) {
    Line& line = lines_[i];
    if (hAlign_ == TextHAlignment::Left) line.x = 0;
    if (hAlign_ == TextHAlignment::Center) line.x = (boxW - line.width) / 2;
    if (hAlign_ == TextHAlignment::Right) line.x = boxW - line.width;
    line.baselineY = top - lineHeight_ * static_cast<float>(i + 1);
  }
  setContentSize(Size(boxW, boxH));
}

}  // namespace varnok::scene
