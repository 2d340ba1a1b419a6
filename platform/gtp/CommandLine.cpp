/*
 * Splits a command line in one pass over its characters, with quotes and backslashes handled where
 * they occur.
 */
#include "platform/gtp/CommandLine.h"

namespace varnok::platform {

std::optional<std::vector<std::string>> SplitCommandLine(const std::string& line) {
  std::vector<std::string> out;
  std::string word;
  // Kept apart from word, so that '' or "" yields an empty argument instead of vanishing.
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) out.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      if (++i == line.size()) return std::nullopt;
      word += line[i];
    } else if (c == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close == std::string::npos) return std::nullopt;
      word.append(line, i + 1, close - i - 1);
      // The loop's own increment then steps past the closing quote.
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) return std::nullopt;
        if (line[i] == '"') break;
        // Before any other character the backslash is ordinary text: "a\n" keeps both the
        // backslash and the n.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
        word += line[i];
      }
    } else {
      word += c;
    }
  }
  if (inWord) out.push_back(word);
  return out;
}

}  // namespace varnok::platform
