/*
 * Checks a map of settings against a table of rules and words what it finds. CheckSettings takes
 * the first rule that matches a key and runs its predicate: a refused value becomes an error, and
 * a key without a rule goes to UnknownKeyWarning, which asks NearestKey for a likely spelling. The
 * rule makers build the predicate and its description from the same arguments, so the message
 * agrees with the check. Nothing is kept between calls.
 */
#include "platform/core/SettingsCheck.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace varnok::platform {
namespace {

bool Matches(const SettingRule& rule, const std::string& key) {
  // The wildcard needs at least one more character: "a.*" matches "a.b" but not "a." itself.
  if (!rule.key.empty() && rule.key.back() == '*') {
    const std::string prefix = rule.key.substr(0, rule.key.size() - 1);
    return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
  }
  return rule.key == key;
}

// Levenshtein distance in a single row. The old row[j] is saved before it is overwritten, because
// the next column needs it as its diagonal; "cat" to "cut" gives 1.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

bool ParseWhole(const std::string& text, long long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 10);
  // The end check refuses trailing text such as "12x"; errno refuses a number too large for long
  // long.
  return errno == 0 && end != nullptr && *end == '\0';
}

std::string Printable(const std::string& value) {
  std::string out;
  // Control characters become '?', so a value cannot break the one-line message.
  for (unsigned char c : value.substr(0, 80)) out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  return value.size() > 80 ? out + "..." : out;
}

}  // namespace

std::string UnknownKeyWarning(const std::string& key, const std::vector<std::string>& known,
                              const std::vector<std::string>& otherPrefixes, const std::string& otherPlace) {
  // Tested before the spelling search, so a key of the other place is reported as such even when a
  // known key is close.
  for (const auto& prefix : otherPrefixes) {
    if (key.compare(0, prefix.size(), prefix) == 0) {
      return "setting " + Printable(key) + " ignored: it belongs in " + otherPlace;
    }
  }
  const std::string nearest = NearestKey(key, known);
  return "unknown setting " + Printable(key) + " ignored" +
         (nearest.empty() ? std::string(" (no known setting is close)") : " (nearest known: " + nearest + ")");
}

SettingsFindings CheckSettings(const std::map<std::string, std::string>& values,
                               const std::vector<SettingRule>& rules,
                               const std::vector<std::string>& otherPrefixes, const std::string& otherPlace) {
  SettingsFindings f;
  std::vector<std::string> known;
  for (const auto& r : rules) {
    // A wildcard is not a key anyone can write, so it is not offered as the nearest one.
    if (r.key.empty() || r.key.back() != '*') known.push_back(r.key);
  }
  for (const auto& entry : values) {
    // Named copies rather than structured bindings: the lambda below captures the key.
    const std::string& key = entry.first;
    const std::string& value = entry.second;
    // The first match wins, so an exact rule must stand before a wildcard that covers the same
    // key.
    auto rule = std::find_if(rules.begin(), rules.end(), [&](const SettingRule& r) { return Matches(r, key); });
    if (rule == rules.end()) {
      f.warnings.push_back(UnknownKeyWarning(key, known, otherPrefixes, otherPlace));
      continue;
    }
    if (rule->ok && !rule->ok(value)) {
      f.errors.push_back("setting " + key + " = '" + Printable(value) + "': expected " + rule->allowed);
    }
  }
  return f;
}

std::string NearestKey(const std::string& key, const std::vector<std::string>& known) {
  std::string best;
  // One past half the length, with a strict comparison below: a key of 7 characters starts at 4,
  // so distance 3 is accepted and 4 is not.
  size_t bestDistance = key.size() / 2 + 1;
  for (const auto& k : known) {
    size_t d = EditDistance(key, k);
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return best;
}

SettingRule WholeNumberRule(const std::string& key, long long lo, long long hi, const std::string& unit) {
  return {key,
          "a whole number" + (unit.empty() ? std::string() : " of " + unit) + " from " + std::to_string(lo) +
              " to " + std::to_string(hi),
          [lo, hi](const std::string& v) {
            long long n = 0;
            return ParseWhole(v, n) && n >= lo && n <= hi;
          }};
}

SettingRule NumberRule(const std::string& key, double lo, double hi) {
  char words[96];
  std::snprintf(words, sizeof words, "a number from %g to %g", lo, hi);
  return {key, words, [lo, hi](const std::string& v) {
            if (v.empty()) return false;
            errno = 0;
            char* end = nullptr;
            double d = std::strtod(v.c_str(), &end);
            // strtod also reads "inf" and "nan"; isfinite refuses both.
            return errno == 0 && end != nullptr && *end == '\0' && std::isfinite(d) && d >= lo && d <= hi;
          }};
}

SettingRule TrueFalseRule(const std::string& key) {
  return OneOfRule(key, {"true", "false", "yes", "no", "on", "off", "1", "0"});
}

SettingRule OneOfRule(const std::string& key, const std::vector<std::string>& values) {
  std::string words = "one of ";
  for (size_t i = 0; i < values.size(); ++i) words += (i == 0 ? "" : ", ") + values[i];
  // The list is captured by value, because the rule outlives the caller's argument.
  return {key, words, [values](const std::string& v) {
            return std::find(values.begin(), values.end(), v) != values.end();
          }};
}

SettingRule NonEmptyRule(const std::string& key, const std::string& what) {
  return {key, what, [](const std::string& v) { return !v.empty(); }};
}

SettingRule AnyRule(const std::string& key) { return {key, "any text", {}}; }

}  // namespace varnok::platform
