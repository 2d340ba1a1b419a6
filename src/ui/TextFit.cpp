/*
 * Makes label text fit a height or a width. Both fitters shrink first, by font size or by scale,
 * and stop at the readable minimum; only then do they cut characters, using LongestFitting to
 * search and CutWithEllipsis to build each candidate. They return true only when text was cut, not
 * when shrinking was enough.
 */
#include "ui/TextFit.h"

#include <algorithm>

#include "platform/scene/FontMetrics.h"
#include "platform/scene/Readability.h"

using namespace varnok::scene;

namespace {
constexpr float kStep = 0.92f;
const char* const kEllipsis = "\u2026";

// The longest prefix (in characters) for which fits() holds, by halving; 0 when none.
template <typename Fits>
size_t LongestFitting(size_t total, Fits fits) {
  // Relies on fits() being true up to some length and false beyond it. Length 0 is never tested,
  // so a result of 0 may not fit either.
  size_t lo = 0, hi = total;
  while (lo < hi) {
    // Rounds up so the range always shrinks: with lo 3 and hi 4, rounding down would try 3
    // forever.
    const size_t mid = (lo + hi + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}
}  // namespace

std::string CutWithEllipsis(const std::string& text, size_t chars) {
  // Counts decoded characters, not bytes, so a multi-byte character is never split. Keeping 4 of
  // "abc def" drops the trailing space and gives "abc…".
  std::u32string all = DecodeUtf8(text);
  if (chars >= all.size()) return text;
  all.resize(chars);
  while (!all.empty() && (all.back() == U' ' || all.back() == U'\n')) all.pop_back();
  return EncodeUtf8(all) + kEllipsis;
}

bool FitWrappedText(Label* label, float maxHeight) {
  if (!label || maxHeight <= 0) return false;
  float size = label->getFontSize();
  // A label that starts below the readable minimum keeps its size and goes straight to cutting.
  const float floor = std::min(size, kMinReadableTextPoints);
  while (label->getTextSize().height > maxHeight && size > floor) {
    size = std::max(floor, size * kStep);
    label->setFontSize(size);
  }
  if (label->getTextSize().height <= maxHeight) return false;
  const std::string text = label->getString();
  const size_t total = DecodeUtf8(text).size();
  const size_t keep = LongestFitting(total, [&](size_t n) {
    label->setString(CutWithEllipsis(text, n));
    return label->getTextSize().height <= maxHeight;
  });
  // The search leaves its last trial in the label, which need not be the best one, so the chosen
  // cut is set again.
  label->setString(CutWithEllipsis(text, keep));
  return true;
}

bool FitLineWidth(Label* label, float maxWidth) {
  if (!label || maxWidth <= 0) return false;
  const float width = label->getContentSize().width;
  if (width <= maxWidth) return false;
  const float size = label->isBitmapFont() ? label->getLineHeight() : label->getFontSize();
  const float smallest = size > 0 ? std::min(1.f, kMinReadableTextPoints / size) : 1.f;
  // A width of 500 for a room of 400 asks for 0.8; if that would fall below the readable minimum,
  // the larger scale is kept and the text is cut instead.
  const float scale = std::max(smallest, maxWidth / width);
  label->setScale(scale);
  // Half a point of slack keeps rounding in the scale from triggering a cut.
  if (width * scale <= maxWidth + 0.5f) return false;
  const std::string text = label->getString();
  const size_t total = DecodeUtf8(text).size();
  const size_t keep = LongestFitting(total, [&](size_t n) {
    label->setString(CutWithEllipsis(text, n));
    return label->getContentSize().width * scale <= maxWidth;
  });
  label->setString(CutWithEllipsis(text, keep));
  return true;
}
