/*
 * Counts the characters of a UTF-8 text and decides whether a text is fit to show, decoding it one
 * character at a time. The two are independent: Utf8Length assumes valid input, which IsCleanText
 * establishes. An empty text is clean and has length 0.
 */
#include "net/wire/CleanText.h"

namespace varnok::wire {

size_t Utf8Length(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

bool IsCleanText(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    uint32_t cp = 0;
    size_t len = 0;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F;
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      len = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      len = 4;
    } else {
      return false;  // a continuation byte first, an overlong lead or beyond U+10FFFF
    }
    // Since i < n here, n - i cannot wrap, as i + len could in principle.
    if (len > n - i) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Two-byte overlong forms need no test here, since leads C0 and C1 were refused above.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    if (cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
        (cp >= 0x2066 && cp <= 0x2069)) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace varnok::wire
