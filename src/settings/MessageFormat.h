#pragma once
// The checked formatter for catalogue texts: a catalogue value is a printf-style format that
// a screen fills, and a translation may carry a wrong placeholder. Every conversion is checked
// against the kind and count of the given values before anything is formatted, so a faulty
// text shows a visible fallback instead of reading past the arguments.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// One value handed to a catalogue format: an integer, a real number or a text.
class MsgArg {
 public:
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  MsgArg(T v) : value_(static_cast<int64_t>(v)) {}  // NOLINT(google-explicit-constructor)
  MsgArg(bool v) : value_(static_cast<int64_t>(v ? 1 : 0)) {}
  MsgArg(double v) : value_(v) {}
  MsgArg(float v) : value_(static_cast<double>(v)) {}
  MsgArg(const char* v) : value_(std::string(v ? v : "")) {}
  MsgArg(std::string v) : value_(std::move(v)) {}
  MsgArg(std::string_view v) : value_(std::string(v)) {}

  // 'i' for an integer, 'f' for a real number, 's' for a text.
  char Kind() const;
  // The value as the kind it holds; the others give 0 or the empty text.
  int64_t Int() const;
  double Real() const;
  const std::string& Text() const;
  // A plain rendering of the value (used by the fallback text).
  std::string Display() const;

 private:
  std::variant<int64_t, double, std::string> value_;
};

// The kinds of the conversions of a format, in order: 'i' (d i u o x X c), 'f' (f F e E g G a
// A), 's' (s); "%%" counts as none. Fills ok with false when the format holds a conversion
// that no catalogue text may use (%n, %p, '*' widths or precisions, positional "%1$d", an
// unknown or unfinished conversion); the kinds read so far are still returned.
std::string PlaceholderKinds(std::string_view format, bool* ok = nullptr);

// Fills the format with the values when every conversion matches the value at its position in
// kind and the number of values equals the number of conversions. Otherwise logs the mismatch
// and returns the visible fallback: the format text unchanged, followed by " [" and the
// values' plain renderings separated by ", " and "]" (nothing is appended without values).
std::string FormatChecked(std::string_view format, const std::vector<MsgArg>& args);
std::string FormatChecked(std::string_view format, std::initializer_list<MsgArg> args);

// Whether the values fit the format (the test FormatChecked applies).
bool FormatMatches(std::string_view format, const std::vector<MsgArg>& args);
