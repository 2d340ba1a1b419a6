/*
 * Builds the fixed parts of an HTML page as strings. A caller takes HtmlPageStart, appends its own
 * body and closes with HtmlPageEnd. The title and language are escaped here; text put into the
 * body must go through HtmlText at the caller.
 */
#include "platform/core/HtmlPage.h"

#include <ctime>

namespace varnok::platform {

std::string HtmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // One pass over the input, so the & of an entity just written is not escaped again: R&D gives
    // R&amp;D.
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string HtmlDate(int64_t micros) {
  if (micros <= 0) return "";
  // Whole seconds only: 86400000000 gives 86400 and so 1970-01-02. gmtime_r adds no zone offset
  // that could shift the day.
  const std::time_t secs = static_cast<std::time_t>(micros / 1000000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::string HtmlPageStart(const std::string& title, const std::string& language) {
  return "<!DOCTYPE html>\n<html lang=\"" + HtmlText(language) + "\"><head><meta charset=\"utf-8\">\n<title>" +
         HtmlText(title) +
         "</title>\n<style>\n"
         "body{font-family:sans-serif;margin:24px;color:#222;background:#fff}\n"
         "h1{font-size:22px;margin:0 0 4px}p.meta{color:#666;margin:0 0 16px}\n"
         "table{border-collapse:collapse}th,td{border:1px solid #d8ccb4;padding:6px 10px;vertical-align:middle}\n"
         "th{background:#f3ead8}td.test{white-space:nowrap}td.pass{color:#2e7d32;font-weight:bold}"
         "td.fail{color:#c62828;font-weight:bold}\n"
         "@media print{body{margin:8mm}th{background:#eee}}\n"
         "</style></head><body>\n";
}

std::string HtmlPageEnd() { return "</body></html>\n"; }

}  // namespace varnok::platform
