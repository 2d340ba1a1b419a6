/*
 * Holds the small conversions that the settings code shares: stamps to dates, numbers to display
 * text, host text to keys, and bits in a byte. Stamps are microseconds that already carry the
 * local offset, so date texts are cut straight from them. The dated flags and the board
 * orientation go through the shared key-value store, and the orientation key depends on the
 * logged-in user's number, so that user must be set first.
 */
#include "settings/Helpers.h"

#include <Poco/DateTime.h>
#include <Poco/StringTokenizer.h>
#include <Poco/Timestamp.h>
#include <Poco/Timezone.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "device/DeviceServices.h"
#include "platform/core/Clock.h"
#include "platform/core/KeyValueStore.h"
#include "settings/AppUserInfo.h"

namespace {

// No time zone is applied here, because stamps from GetLocalTimeStamp already hold local time and
// would be shifted twice.
Poco::DateTime CalendarOf(int64_t t) { return Poco::DateTime(Poco::Timestamp(t)); }

// Formats with three conversions may leave d out; printf ignores a surplus argument.
std::string Format(const char* format, int a, int b, int c, int d = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
  return buffer;
}

std::string CommaDigits(uint64_t magnitude) {
  std::string digits = std::to_string(magnitude);
  std::string out;
  int lead = static_cast<int>(digits.size() % 3);
  // A digit count divisible by 3 needs a full first piece, or the text would begin with a comma.
  // 1234567 has lead 1 and gives "1,234,567"; 123456 has lead 3 and gives "123,456".
  if (lead == 0) lead = 3;
  out = digits.substr(0, lead);
  for (size_t i = lead; i < digits.size(); i += 3) {
    out += ',';
    out += digits.substr(i, 3);
  }
  return out;
}

std::string CommaFormat(int64_t value, bool withPlus) {
  // Zero leaves early, so withPlus never produces "+0".
  if (value == 0) return "0";
  // Work on the magnitude as unsigned so the most negative value keeps its digits.
  uint64_t magnitude = value < 0 ? (~static_cast<uint64_t>(value) + 1) : static_cast<uint64_t>(value);
  std::string sign = value < 0 ? "-" : (withPlus ? "+" : "");
  return sign + CommaDigits(magnitude);
}

// The sum wraps as unsigned and is printed as signed, so sums above 2147483647 show a minus sign.
// Changing this form would orphan the stored choices.
std::string PlayPanKey() {
  uint32_t display = AppUserInfo::getInstance()->UserNo + 200215234u;
  char key[64];
  std::snprintf(key, sizeof key, "PlayPanVHFlag_%d", static_cast<int>(display));
  return key;
}

}  // namespace

int64_t GetLocalTimeStamp() { return varnok::platform::LocalWallMicros(); }

std::string GetLocalYYYYMMDD() {
  Poco::DateTime d = CalendarOf(GetLocalTimeStamp());
  return Format("%04d%02d%02d", d.year(), d.month(), d.day());
}

std::string GetFormatYMD(int64_t t) {
  if (t == 0) return "";
  Poco::DateTime d = CalendarOf(t);
  return Format("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

std::string GetFormatMDHM(int64_t t) {
  Poco::DateTime d = CalendarOf(t);
  return Format("%02d-%02d %02d:%02d", d.month(), d.day(), d.hour(), d.minute());
}

// The result is positive when b is the later stamp: a = 1000000 and b = 3500000 give 2500 here and
// 2 in DiffTimeSecond.
int64_t DiffTimeMiliSecond(int64_t a, int64_t b) { return (b - a) / 1000; }
int64_t DiffTimeSecond(int64_t a, int64_t b) { return (b - a) / 1000000; }
int32_t DiffTimeMinute(int64_t a, int64_t b) { return static_cast<int32_t>(DiffTimeSecond(a, b)) / 60; }
int32_t DiffTimeHour(int64_t a, int64_t b) { return static_cast<int32_t>(DiffTimeSecond(a, b)) / 3600; }

void CopyVectorToArray(const std::vector<uint8_t>& vector, uint8_t* array) {
  for (size_t i = 0; i < vector.size(); ++i) array[i] = vector[i];
}

// The array must have vector.size() readable bytes, as its length is not known here. An empty
// vector matches every array.
int CompareVectorVsArray(const uint8_t* array, const std::vector<uint8_t>& vector) {
  for (size_t i = 0; i < vector.size(); ++i) {
    if (array[i] != vector[i]) return 0;
  }
  return 1;
}

uint32_t GetSocketIpAddr(const std::string& dottedHost) {
  Poco::StringTokenizer pieces(dottedHost, ".");
  if (pieces.count() != 4) return 0;
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    uint32_t byte = static_cast<uint32_t>(std::atoi(pieces[i].c_str())) & 0xFFu;
    value |= byte << (8 * i);
  }
  return value;
}

std::string SubStringUTF8(const std::string& text, int n) {
  if (n <= 0) return "";
  int chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes 0x80 to 0xBF continue a character and all others start one. The cut falls where
    // character n + 1 starts, so no character is split.
    if (c < 0x80 || c > 0xBF) {
      if (chars == n) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

void removeWhitespace(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\t') out += c;
  }
  text.swap(out);
}

int CheckEmail(const std::string& text) { return !text.empty() && text.find('@') != std::string::npos ? 1 : 0; }

std::string GetCommaFormat(int32_t value, bool withPlus) { return CommaFormat(value, withPlus); }
std::string GetCommaFormat64(int64_t value, bool withPlus) { return CommaFormat(value, withPlus); }

int GetRandomNum(int n) {
  if (n <= 0) return 0;
  std::random_device source;
  std::mt19937_64 engine(static_cast<uint32_t>(source()));
  std::uniform_int_distribution<int> draw(0, n);
  return draw(engine);
}

void GetRandomVector64(int64_t from, int64_t to, int64_t steps, std::vector<int64_t>& out) {
  if (from == to) {
    out.push_back(to);
    return;
  }
  int64_t distance = to > from ? to - from : from - to;
  // Fewer than one unit per step would make the first move 0, and a step count of 0 would divide
  // by zero, so only the two ends are given.
  if (steps <= 0 || distance < steps) {
    out.push_back(from);
    out.push_back(to);
    return;
  }
  const int64_t direction = to > from ? 1 : -1;
  int64_t move = distance / steps;
  int64_t value = from;
  out.push_back(from);
  // The move grows by one each round, which also makes up for the remainder of the division. From
  // 0 to 10 in 3 steps the moves are 3, 4 and 5: 3 and 7 are kept, 12 passes the end, and the
  // result is 0, 3, 7, 10.
  for (int64_t i = 0; i <= steps; ++i, ++move) {
    value += direction * move;
    bool reached = direction > 0 ? value >= to : value <= to;
    if (reached) break;  // landing on `to` or passing it both end with `to` below
    out.push_back(value);
  }
  out.push_back(to);
}

void SetConfigBitValue(bool on, uint8_t& byte, int bit) {
  // Shifting by a negative count or by 32 and more is undefined, so such numbers get an empty
  // mask. Bits 8 to 31 are lost in the cast back to a byte, so only 0 to 7 have an effect.
  uint32_t mask = (bit >= 0 && bit < 32) ? (1u << bit) : 0u;
  uint32_t value = byte;
  value = on ? (value | mask) : (value & ~mask);
  byte = static_cast<uint8_t>(value);
}

int CheckConfigBitValue(uint8_t byte, int bit) {
  if (bit < 0 || bit >= 32) return 0;
  return (static_cast<uint32_t>(byte) >> bit) & 1u ? 1 : 0;
}

int CheckBitValue(uint8_t byte, uint8_t mask) { return (byte & mask) != 0 ? 1 : 0; }
int CheckEffectSound(uint8_t byte) { return CheckBitValue(byte, 0x01); }

void SetConfigDateValue(const std::string& name) {
  // The date is joined to the name without a separator: "NoticeInfoCheck" is stored under
  // "NoticeInfoCheckdate".
  varnok::platform::KeyValueStore::Shared().SetText(name + "date", GetLocalYYYYMMDD());
}

void ResetConfigDateValue(const std::string& name) {
  varnok::platform::KeyValueStore::Shared().SetText(name + "date", "");
}

bool GetPlayPanVerticalFlag() { return varnok::platform::KeyValueStore::Shared().GetBool(PlayPanKey(), true); }

void ChangePlayPanVerticalFlag() {
  AppUserInfo* user = AppUserInfo::getInstance();
  // The flip starts from the user record and not from the stored flag, so the record must already
  // hold the user's current choice.
  user->PlayPanVertical = !user->PlayPanVertical;
  varnok::platform::KeyValueStore::Shared().SetBool(PlayPanKey(), user->PlayPanVertical);
}

int GetVHChangeFlag() { return 0; }

int ChangePlayPanWindowResolution() {
  if (GetVHChangeFlag() == 0) return 1;
  bool vertical = AppUserInfo::getInstance()->PlayPanVertical;
  setOrientationDevice(vertical ? 0 : 1);
  return vertical ? 1 : 0;
}
