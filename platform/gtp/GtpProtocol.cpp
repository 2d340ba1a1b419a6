/*
 * Converts between GTP text and points, moves, numbers and scores, without keeping any state. The
 * parsers check the shape of their input before converting it and answer nullopt on a mismatch, so
 * callers need no second check of form or board range. ParseMoveValues rests on ParseMove and
 * ParseNumber, and ParseScoreTenths on ParseNumber, so loosening one of the basic parsers loosens
 * those above it.
 */
#include "platform/gtp/GtpProtocol.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace varnok::platform {
namespace {

constexpr char kLetters[] = "ABCDEFGHJKLMNOPQRSTUVWXYZ";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Rows are counted from the top but written from the bottom: column 3, row 3 on size 19 gives
// "D16". A point off the board gives an empty string.
std::string FormatVertex(GtpPoint point, int size) {
  if (point.col < 0 || point.col >= size || point.row < 0 || point.row >= size || size > kGtpMaxSize) return "";
  return std::string(1, kLetters[point.col]) + std::to_string(size - point.row);
}

std::optional<GtpMove> ParseMove(const std::string& text, int size) {
  const std::string t = Lower(text);
  if (t == "pass") return GtpMove{GtpMove::kPass, {}};
  if (t == "resign") return GtpMove{GtpMove::kResign, {}};
  // One letter and at most two digits cover every row up to 25 and keep the number below 100.
  if (t.size() < 2 || t.size() > 3 || size < 1 || size > kGtpMaxSize) return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  int col = -1;
  for (int i = 0; kLetters[i]; ++i) if (kLetters[i] == letter) col = i;
  if (col < 0 || col >= size) return std::nullopt;
  int number = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
    number = number * 10 + (t[i] - '0');
  }
  // A leading zero is refused, so "A05" is not taken for A5. On size 19 "Q16" becomes column 15,
  // row 3.
  if (t[1] == '0' || number < 1 || number > size) return std::nullopt;
  return GtpMove{GtpMove::kStone, {col, size - number}};
}

bool IsCleanLine(const std::string& line) {
  for (unsigned char c : line) {
    if (c == '\t') continue;
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::optional<GtpReplyHead> ParseReplyHead(const std::string& line) {
  if (line.empty() || (line[0] != '=' && line[0] != '?') || !IsCleanLine(line)) return std::nullopt;
  GtpReplyHead head;
  head.success = line[0] == '=';
  size_t i = 1;
  if (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
    long id = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
      id = id * 10 + (line[i] - '0');
      // Checked after each digit, so a long run of digits stops early and the result fits an int.
      if (id > 1000000000L) return std::nullopt;
      ++i;
    }
    head.id = static_cast<int>(id);
  }
  if (i < line.size()) {
    // One separator is dropped and further blanks stay in the text: "=12 C4" gives id 12 and "C4",
    // while "=abc" is refused.
    if (line[i] != ' ' && line[i] != '\t') return std::nullopt;
    head.text = line.substr(i + 1);
  }
  return head;
}

// The shape is checked by hand because strtod alone would also take "inf", "nan", hexadecimal and
// exponents. "5." and ".5" pass, a lone "." does not.
std::optional<double> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; digits = true; }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) { ++i; digits = true; }
  }
  if (!digits || i != text.size() || text.size() > 32) return std::nullopt;
  const double v = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::vector<GtpMoveValue>> ParseMoveValues(const std::string& body, int size) {
  std::vector<GtpMoveValue> out;
  std::istringstream lines(body);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string vertex, number, extra;
    if (!(fields >> vertex)) continue;  // blank line
    // One bad line refuses the whole list, whereas an empty body gives an empty list.
    if (!(fields >> number) || (fields >> extra)) return std::nullopt;
    const auto move = ParseMove(vertex, size);
    const auto value = ParseNumber(number);
    if (!move || move->kind != GtpMove::kStone || !value) return std::nullopt;
    out.push_back({move->point, *value});
  }
  return out;
}

std::optional<int16_t> ParseScoreTenths(const std::string& text) {
  std::string first = text.substr(0, text.find_first_of(" \t"));
  if (first == "0") return int16_t{0};
  if (first.size() < 3 || first[1] != '+' || (first[0] != 'B' && first[0] != 'W' && first[0] != 'b' && first[0] != 'w')) {
    return std::nullopt;
  }
  const std::string digits = first.substr(2);
  // ParseNumber accepts a sign of its own, so "B+-5" would otherwise get through.
  if (digits[0] == '+' || digits[0] == '-') return std::nullopt;
  const auto v = ParseNumber(digits);
  if (!v) return std::nullopt;
  // "W+3.5" becomes 35 and then -35. The limits are applied while the value is still a double,
  // since converting one outside the range of int16_t is undefined.
  double tenths = std::round(*v * 10.0);
  if (first[0] == 'W' || first[0] == 'w') tenths = -tenths;
  if (tenths > 32767) tenths = 32767;
  if (tenths < -32768) tenths = -32768;
  return static_cast<int16_t>(tenths);
}

}  // namespace varnok::platform
