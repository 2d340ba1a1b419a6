#pragma once
// The pieces of the self-contained result pages (the class report tool's, the client's group
// results): escaping, dates, the page's head with its one style sheet, and its end. A page is
// HTML5 with inline CSS and no script; every text that comes from a record goes through
// HtmlText.
#include <cstdint>
#include <string>

namespace varnok::platform {

// The text with <, >, &, " and ' written as entities (safe in an element and in a quoted
// attribute).
std::string HtmlText(const std::string& text);
// A stored time (microseconds of the local wall clock read as UTC) as YYYY-MM-DD; "" for 0 or
// less.
std::string HtmlDate(int64_t micros);
// The page up to and including <body>: doctype, the language, UTF-8, the title (escaped) and
// the shared style (tables, pass in green, fail in red, a print layout).
std::string HtmlPageStart(const std::string& title, const std::string& language);
// The page's end.
std::string HtmlPageEnd();

}  // namespace varnok::platform
