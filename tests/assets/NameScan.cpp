/*
 * Turns C++ source text into sets of asset names. Scan blanks the comments first, then runs one
 * pattern over the remaining text for quoted file names and a second for the first argument of
 * ByLang calls. Names holding a printf conversion are kept apart from fixed names, and those in a
 * number statement are gathered as a group. ScanTree feeds files from disk through Scan into a
 * single Names, so results add up across files and repeats collapse in the sets.
 */
#include "NameScan.h"

#include <filesystem>
#include <fstream>
#include <map>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // libstdc++ regex under the sanitizers
#endif
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace assetscan {
namespace {

// Knows just %d and %s with an optional run of digits, so "%02d" counts while "%.2f" does not.
bool HasConversion(const std::string& name) {
  static const std::regex conv(R"(%[0-9]*[ds])");
  return std::regex_search(name, conv);
}

// Number sprites compose numbers from digit pictures, so their patterns need every digit.
// Returns where the statement starts when the pattern stands in such a statement, else npos.
size_t NumberStatement(const std::string& source, size_t at, bool numberFile) {
  // The statement reaches from the nearest ';', '{' or '}' before the literal to the next ';', so
  // two patterns in one create call get the same start offset.
  const size_t begin = source.find_last_of(";{}", at);
  const size_t from = begin == std::string::npos ? 0 : begin;
  const size_t end = source.find(';', at);
  const std::string statement = source.substr(from, (end == std::string::npos ? source.size() : end) - from);
  const bool digits = numberFile || statement.find("NumSprite") != std::string::npos;
  return digits ? from : std::string::npos;
}

// A file name that only looks like an asset (a screenshot written, a test's own fixture)
// carries the comment "not an asset" on its line; comments keep their offsets when stripped,
// so the raw line is the same line.
bool MarkedNotAnAsset(const std::string& raw, size_t at) {
  const size_t begin = raw.rfind('\n', at);
  const size_t end = raw.find('\n', at);
  const std::string line = raw.substr(begin == std::string::npos ? 0 : begin + 1,
                                      (end == std::string::npos ? raw.size() : end) - (begin == std::string::npos ? 0 : begin + 1));
  return line.find("not an asset") != std::string::npos;
}

}  // namespace

// The result has the same length as the input and keeps the newlines, so an offset found in it
// points at the same character in the raw text.
std::string StripComments(const std::string& s) {
  std::string out = s;
  enum { kCode, kLine, kBlock, kString, kChar } state = kCode;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i], next = i + 1 < s.size() ? s[i + 1] : '\0';
    switch (state) {
      case kCode:
        if (c == '/' && next == '/') state = kLine, out[i] = ' ';
        else if (c == '/' && next == '*') state = kBlock, out[i] = ' ';
        else if (c == '"') state = kString;
        else if (c == '\'') state = kChar;
        break;
      case kLine:
        if (c == '\n') state = kCode;
        else out[i] = ' ';
        break;
      case kBlock:
        if (c == '*' && next == '/') {
          out[i] = out[i + 1] = ' ';
          ++i;
          state = kCode;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
      case kString:
      case kChar:
        // Skips the escaped character, so the quote in "a \" b" does not end the literal.
        if (c == '\\') ++i;
        else if ((state == kString && c == '"') || (state == kChar && c == '\'')) state = kCode;
        break;
    }
  }
  return out;
}

void Scan(const std::string& raw, Names& into, const std::string& file) {
  const std::string source = StripComments(raw);
  const bool numberFile = file.find("NumSprite") != std::string::npos || file.find("ClockSprite") != std::string::npos;
  // The first character must be a letter, digit, '_' or '%', so a bare ".png" suffix is not a
  // name; spaces and colons are not matched either.
  static const std::regex literal(R"re("([A-Za-z0-9_%][A-Za-z0-9_%./-]*\.(?:png|jpg|plist|fnt|ogg|wav))")re");
  static const std::regex byLang(R"re(ByLang\w*\s*\(\s*"([^"]+)")re");
  std::map<size_t, std::vector<std::string>> groups;  // number statements by where they start
  for (auto it = std::sregex_iterator(source.begin(), source.end(), literal); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1];
    const size_t at = static_cast<size_t>(it->position(0));
    // Looks in the raw text, since the marker is itself a comment and is already blank in source.
    if (MarkedNotAnAsset(raw, at)) continue;
    if (name.rfind("%s/", 0) == 0) {
      name = name.substr(3);
      if (HasConversion(name)) into.patterns.insert("%s/" + name);
      else into.perLang.insert(name);
      continue;
    }
    if (!HasConversion(name)) {
      into.plain.insert(name);
    } else if (const size_t st = NumberStatement(source, at, numberFile); st != std::string::npos) {
      // Literals of one statement share a key and join one vector in the order they are written.
      groups[st].push_back(name);
    } else {
      into.patterns.insert(name);
    }
  }
  for (const auto& [start, patterns] : groups) into.digitSets.insert(patterns);
  // This pass adds to the first: a literal such as "btn_login.png" in a ByLang call ends up in
  // plain and in perLang, so both the common picture and the language copies are required.
  for (auto it = std::sregex_iterator(source.begin(), source.end(), byLang); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    if (HasConversion(name)) into.patterns.insert("%s/" + name);
    else into.perLang.insert(name);
  }
}

Names ScanTree(const std::string& repoRoot, const std::set<std::string>& folders) {
  Names names;
  for (const std::string& folder : folders) {
    const fs::path root = fs::path(repoRoot) / folder;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      Scan(text.str(), names, entry.path().filename().string());
    }
  }
  return names;
}

}  // namespace assetscan
