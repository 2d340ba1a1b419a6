#pragma once
// Reply bodies recorded from the reference server, in hex, for the replies whose layout the
// server chose (see the table in server/CommandTable.h) and the ones the shell reads. The
// server's test checks that it still writes these bytes; the shell's test feeds the same bytes
// to the screens. All are for user number 1, the first account of a fresh database.
#include <cstdint>
#include <string>

namespace recorded {

// 4507 settings screen: user number (uint32), the user's finished tests (int32), none yet.
inline const std::string kSettingsReply = "00000001" "00000000";
// 1309 lost password: the account whose new password was mailed (uint32).
inline const std::string kLostPasswordReply = "00000001";
// 1315 logout: user number (uint32).
inline const std::string kLogoutReply = "00000001";
// 6001 configuration result: user number, configuration byte 1, flag nation "kr", language "ja".
inline const std::string kConfigReply = "00000001" "01" "0002" "6b72" "0002" "6a61";

// The bytes of a hex text.
inline std::string Bytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}
// The hex text of bytes.
inline std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s.push_back(digits[p[i] >> 4]);
    s.push_back(digits[p[i] & 15]);
  }
  return s;
}

}  // namespace recorded
