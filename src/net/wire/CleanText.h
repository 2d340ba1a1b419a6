#pragma once
// What a text field may hold: texts end up in names, lists and mails that other people read.
#include <cstddef>
#include <string>

namespace varnok::wire {

// Number of UTF-8 characters in a text (bytes that do not continue a character).
size_t Utf8Length(const std::string& text);

// True when the text is valid UTF-8 (shortest forms, no surrogates, at most U+10FFFF) and holds
// no control character (C0, DEL, C1) and no bidirectional control (marks, embeddings,
// overrides, isolates), which could make a name look like another one.
bool IsCleanText(const std::string& text);

}  // namespace varnok::wire
