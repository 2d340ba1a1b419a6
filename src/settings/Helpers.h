#pragma once
// Shared free helpers: time stamps and dates, UTF-8 text, numbers, bit flags,
// dated flags and the board-orientation preference. The time, text and number helpers
// touch no shared state and may be called from any thread; the rest are main-thread only.
#include <cstdint>
#include <string>
#include <vector>

class ABSocketAddress;

// Now, in microseconds since 1970 of the local wall clock read as UTC
// (varnok::platform::LocalWallMicros).
int64_t GetLocalTimeStamp();
// Today as "YYYYMMDD".
std::string GetLocalYYYYMMDD();
// "YYYY-MM-DD" of a stamp; the empty text for 0.
std::string GetFormatYMD(int64_t t);
// "MM-DD hh:mm" of a stamp.
std::string GetFormatMDHM(int64_t t);
// (b - a) / 1000, truncated toward zero.
int64_t DiffTimeMiliSecond(int64_t a, int64_t b);
// (b - a) / 1000000, truncated toward zero.
int64_t DiffTimeSecond(int64_t a, int64_t b);
// Whole seconds of (b - a) as 32 bits, divided by 60.
int32_t DiffTimeMinute(int64_t a, int64_t b);
// Whole seconds of (b - a) as 32 bits, divided by 3600.
int32_t DiffTimeHour(int64_t a, int64_t b);

// Copies the vector's bytes to the array (which must hold vector.size() bytes).
void CopyVectorToArray(const std::vector<uint8_t>& vector, uint8_t* array);
// 1 when the first vector.size() bytes of the array equal the vector, else 0.
int CompareVectorVsArray(const uint8_t* array, const std::vector<uint8_t>& vector);
// The 32-bit key of a dotted IPv4 host text: the pieces' low bytes, least significant first;
// 0 when the text does not hold exactly four pieces.
uint32_t GetSocketIpAddr(const std::string& dottedHost);

// The first n UTF-8 characters of text (the whole text when shorter).
std::string SubStringUTF8(const std::string& text, int n);
// Deletes every blank, newline and tab in place.
void removeWhitespace(std::string& text);
// 1 when the text is not empty and holds an "@".
int CheckEmail(const std::string& text);
// 1234567 -> "1,234,567"; "-" for negatives, "+" for positives when withPlus.
std::string GetCommaFormat(int32_t value, bool withPlus);
std::string GetCommaFormat64(int64_t value, bool withPlus);

// 0 for n <= 0; otherwise a uniform draw from 0..n inclusive (fresh MT19937-64 per call,
// seeded from the system's random source).
int GetRandomNum(int n);
// The values a rolling number shows going from `from` to `to` in about `steps` moves;
// the last element is always `to`. Appends to out.
void GetRandomVector64(int64_t from, int64_t to, int64_t steps, std::vector<int64_t>& out);

// Sets or clears bit number `bit` of byte; a bit number of 32 or more changes nothing.
void SetConfigBitValue(bool on, uint8_t& byte, int bit);
// 0 or 1: bit number `bit` of byte (0 for bit numbers of 32 or more).
int CheckConfigBitValue(uint8_t byte, int bit);
// 0 or 1: whether any bit of mask is set.
int CheckBitValue(uint8_t byte, uint8_t mask);
// Whether effect sound (bit 0) is on.
int CheckEffectSound(uint8_t byte);

// Stores today under key name + "date".
void SetConfigDateValue(const std::string& name);
// Stores the empty text under key name + "date".
void ResetConfigDateValue(const std::string& name);

// The stored "PlayPanVHFlag_<UserNo + 200215234>", default true.
bool GetPlayPanVerticalFlag();
// Flips the user's PlayPanVertical and stores it under the same key.
void ChangePlayPanVerticalFlag();
// Whether the board orientation may change: 0 in this system.
int GetVHChangeFlag();
// 1 without change while GetVHChangeFlag() is 0; otherwise switches and returns the preference.
int ChangePlayPanWindowResolution();
