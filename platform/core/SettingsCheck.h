#pragma once
// Checking a settings file against the table of the settings a program knows: every bad value
// is one line naming the key, the value and what is allowed; a key no entry knows (a typing
// slip, or a key of the other program's file) is a warning naming the nearest known key.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace varnok::platform {

// One known setting. `allowed` says in words what `ok` accepts ("a whole number from 1 to
// 65535"); an empty `ok` accepts any value. A key ending in '*' stands for every key that
// starts with what comes before it.
struct SettingRule {
  std::string key;
  std::string allowed;
  std::function<bool(const std::string&)> ok;
};

struct SettingsFindings {
  std::vector<std::string> errors;    // "setting K = 'V': expected ALLOWED"
  std::vector<std::string> warnings;  // "unknown setting K ignored (nearest known: N)"
  bool Sound() const { return errors.empty(); }
};

// Checks every value against the rules. An unknown key that starts with one of otherPrefixes
// is said to belong in otherPlace (the other program's file).
SettingsFindings CheckSettings(const std::map<std::string, std::string>& values,
                               const std::vector<SettingRule>& rules,
                               const std::vector<std::string>& otherPrefixes = {},
                               const std::string& otherPlace = "");

// The warning for a key no rule knows: the nearest known key, or where it belongs.
std::string UnknownKeyWarning(const std::string& key, const std::vector<std::string>& known,
                              const std::vector<std::string>& otherPrefixes, const std::string& otherPlace);

// The known key closest to key by edit distance (ties: the first in the list); empty when
// none is within half the key's length.
std::string NearestKey(const std::string& key, const std::vector<std::string>& known);

// Rules for the common kinds of value.
SettingRule WholeNumberRule(const std::string& key, long long lo, long long hi, const std::string& unit = "");
SettingRule NumberRule(const std::string& key, double lo, double hi);
SettingRule TrueFalseRule(const std::string& key);
SettingRule OneOfRule(const std::string& key, const std::vector<std::string>& values);
SettingRule NonEmptyRule(const std::string& key, const std::string& what);
SettingRule AnyRule(const std::string& key);

}  // namespace varnok::platform
