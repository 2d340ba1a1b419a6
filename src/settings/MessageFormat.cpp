/*
 * Fills printf-style texts without letting printf see an argument of the wrong type. Parse splits
 * the format into literal pieces and conversions, FormatMatches compares the conversions with the
 * values by position, and Render prints each pair with its own snprintf call. FormatChecked then
 * joins literals and rendered values in turn. A format that fails the test goes to Fallback, which
 * copies the text and never hands it to printf.
 */
#include "settings/MessageFormat.h"

#include <cstdio>

#include "platform/core/Log.h"

namespace {

// A width or precision above this is refused: no catalogue text needs it, and a huge one
// would make a single placeholder allocate without bound.
constexpr int kMaxFieldWidth = 256;

struct Conversion {
  std::string flagsWidth;  // flags, width and precision as written, without length modifiers
  char conv = 0;     // the conversion character
  char kind = 0;     // 'i', 'f' or 's'
  size_t begin = 0;  // offset of '%'
  size_t end = 0;    // offset after the conversion character
};

// Returning 0 makes Parse refuse the whole format; this is how %n and %p are kept out.
char KindOf(char conv) {
  switch (conv) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c':
      return 'i';
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      return 'f';
    case 's':
      return 's';
    default:
      return 0;
  }
}

// Reads a run of decimal digits; false when the run is longer than any width we accept.
bool ReadNumber(std::string_view f, size_t& i, int& value) {
  value = 0;
  size_t start = i;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    // Stopping at a fifth digit keeps value at 9999 or less, so it cannot overflow. No digits at
    // all give 0 and pass, as in "%d"; "%300d" is read fully and then refused by the limit.
    if (i - start >= 4) return false;
    value = value * 10 + (f[i] - '0');
    ++i;
  }
  return value <= kMaxFieldWidth;
}

// Walks the format; calls onLiteral for plain text pieces and collects conversions.
// Returns false at the first conversion no catalogue text may use.
bool Parse(std::string_view f, std::vector<Conversion>& out, std::vector<std::string>* literals) {
  std::string literal;
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {
      literal.push_back(f[i++]);
      continue;
    }
    // The pair becomes one '%' in the literal. Literals are appended as they are and not printed
    // again, so it needs no further escaping.
    if (i + 1 < f.size() && f[i + 1] == '%') {
      literal.push_back('%');
      i += 2;
      continue;
    }
    Conversion c;
    c.begin = i;
    ++i;
    std::string flagsWidth;
    // A leading zero is taken as a flag: "%05d" has the flag "0" and the width 5.
    while (i < f.size() && (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '#' || f[i] == '0')) {
      flagsWidth.push_back(f[i++]);
    }
    size_t widthStart = i;
    int width = 0;
    if (!ReadNumber(f, i, width)) return false;
    if (i < f.size() && f[i] == '$') return false;  // positional arguments
    flagsWidth.append(f.substr(widthStart, i - widthStart));
    if (i < f.size() && f[i] == '*') return false;
    if (i < f.size() && f[i] == '.') {
      flagsWidth.push_back('.');
      ++i;
      if (i < f.size() && f[i] == '*') return false;
      size_t precStart = i;
      int precision = 0;
      if (!ReadNumber(f, i, precision)) return false;
      flagsWidth.append(f.substr(precStart, i - precStart));
    }
    while (i < f.size() && (f[i] == 'h' || f[i] == 'l' || f[i] == 'L' || f[i] == 'q' ||
                            f[i] == 'j' || f[i] == 'z' || f[i] == 't')) {
      ++i;  // the value's own type decides the length, so modifiers are dropped
    }
    // A format that ends inside a conversion, such as "50%", is refused here, which also guards
    // the read of f[i] below.
    if (i >= f.size()) return false;
    c.conv = f[i];
    c.kind = KindOf(c.conv);
    if (c.kind == 0) return false;
    ++i;
    c.end = i;
    c.flagsWidth = std::move(flagsWidth);
    // The piece is stored even when empty, so literals[k] is the text before conversion k. "%d/%d"
    // gives "", "/" and, from the push after the loop, "".
    if (literals) literals->push_back(std::move(literal));
    literal.clear();
    out.push_back(std::move(c));
  }
  if (literals) literals->push_back(std::move(literal));
  return true;
}

// The format must hold exactly one conversion that fits T. snprintf returns the full length even
// when it cuts the text: a 200-character result gives n = 200, so the second pass uses 201 bytes,
// and the terminator is then trimmed off.
template <typename T>
std::string PrintOne(const std::string& fmt, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), fmt.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// Rebuilds the conversion for the type really passed: "%5d" or "%5hd" both become "%5lld" with a
// long long. %c stays without a length modifier because it takes an int.
std::string Render(const Conversion& c, const MsgArg& a) {
  std::string fmt = "%" + c.flagsWidth;
  switch (c.kind) {
    case 'i':
      if (c.conv == 'c') return PrintOne((fmt + 'c'), static_cast<int>(a.Int()));
      if (c.conv == 'd' || c.conv == 'i') return PrintOne(fmt + "ll" + c.conv, static_cast<long long>(a.Int()));
      return PrintOne(fmt + "ll" + c.conv, static_cast<unsigned long long>(a.Int()));
    case 'f':
      return PrintOne(fmt + c.conv, a.Real());
    default:
      return PrintOne(fmt + 's', a.Text().c_str());
  }
}

// Shows text and values side by side: "%s wins" with the integer 3 gives "%s wins [3]".
std::string Fallback(std::string_view format, const std::vector<MsgArg>& args) {
  std::string out(format);
  if (args.empty()) return out;
  out += " [";
  for (size_t k = 0; k < args.size(); ++k) {
    if (k) out += ", ";
    out += args[k].Display();
  }
  out += "]";
  return out;
}

}  // namespace

// The cases follow the order of the alternatives in value_; reordering the variant would silently
// change the kinds.
char MsgArg::Kind() const {
  switch (value_.index()) {
    case 0: return 'i';
    case 1: return 'f';
    default: return 's';
  }
}

int64_t MsgArg::Int() const {
  const int64_t* v = std::get_if<int64_t>(&value_);
  return v ? *v : 0;
}

double MsgArg::Real() const {
  const double* v = std::get_if<double>(&value_);
  return v ? *v : 0.0;
}

// The static empty string gives the reference something that outlives the call when the value is
// not a text.
const std::string& MsgArg::Text() const {
  static const std::string empty;
  const std::string* v = std::get_if<std::string>(&value_);
  return v ? *v : empty;
}

std::string MsgArg::Display() const {
  switch (Kind()) {
    case 'i': return std::to_string(Int());
    case 'f': return PrintOne(std::string("%g"), Real());
    default: return Text();
  }
}

// Parse stores each conversion as it completes, so "%d %n" returns "i" and sets ok to false.
std::string PlaceholderKinds(std::string_view format, bool* ok) {
  std::vector<Conversion> convs;
  bool good = Parse(format, convs, nullptr);
  if (ok) *ok = good;
  std::string kinds;
  for (const Conversion& c : convs) kinds.push_back(c.kind);
  return kinds;
}

bool FormatMatches(std::string_view format, const std::vector<MsgArg>& args) {
  std::vector<Conversion> convs;
  if (!Parse(format, convs, nullptr)) return false;
  if (convs.size() != args.size()) return false;
  for (size_t k = 0; k < convs.size(); ++k) {
    // Kinds must be equal and nothing is converted: the integer 3 does not fit "%f", nor 3.0 "%d".
    if (convs[k].kind != args[k].Kind()) return false;
  }
  return true;
}

std::string FormatChecked(std::string_view format, const std::vector<MsgArg>& args) {
  std::vector<Conversion> convs;
  std::vector<std::string> literals;
  bool parsed = Parse(format, convs, &literals);
  if (!parsed || !FormatMatches(format, args)) {
    bool ok = false;
    std::string want = PlaceholderKinds(format, &ok);
    std::string have;
    for (const MsgArg& a : args) have.push_back(a.Kind());
    VLOG("format mismatch: wants [%s]%s, given [%s]", want.c_str(), ok ? "" : " (unusable)", have.c_str());
    return Fallback(format, args);
  }
  std::string out;
  for (size_t k = 0; k < convs.size(); ++k) {
    out += literals[k];
    out += Render(convs[k], args[k]);
  }
  // Parse adds the text after the last conversion, even when empty, so back() exists for an empty
  // format too.
  out += literals.back();
  return out;
}

std::string FormatChecked(std::string_view format, std::initializer_list<MsgArg> args) {
  return FormatChecked(format, std::vector<MsgArg>(args));
}
