/*
 * Pins the exact results of small helpers for checksums, counting animations, number and date
 * texts, UTF-8 cutting, random numbers, bit flags and socket keys. Most tests pass plain values
 * and compare the result. The last one works on shared state instead: it empties the key-value
 * store, sets up the AppUserInfo singleton, and then follows a change from the user object into
 * the store.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "net/codec/Crc32.h"
#include "platform/core/KeyValueStore.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"

TEST(Helpers, Crc32MatchesTheCheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(GetCRC32(text, 9), 0xCBF43926u);
  EXPECT_EQ(GetCRC32("", 0), 0u);
}

TEST(Helpers, RandomVectorSequences) {
  struct Case {
    int64_t from, to, steps;
    std::vector<int64_t> want;
  };
  // The stride starts at distance / steps and grows by one each time, and the last move is cut to
  // end on the target. From 0 to 100 in 10 steps the strides are 10, 11, 12 up to 16, reaching 91,
  // and then 9. From 5 to 7 the division gives 0, so the target follows directly.
  const std::vector<Case> cases = {
      {0, 100, 10, {0, 10, 21, 33, 46, 60, 75, 91, 100}},
      {5, 7, 10, {5, 7}},
      {7, 7, 10, {7}},
      {100, 0, 10, {100, 90, 79, 67, 54, 40, 25, 9, 0}},
      {0, 10, 10, {0, 1, 3, 6, 10}},  // lands exactly on the target
      {0, 5, 0, {0, 5}},              // no steps: straight to the target
  };
  for (const Case& c : cases) {
    std::vector<int64_t> out;
    GetRandomVector64(c.from, c.to, c.steps, out);
    EXPECT_EQ(out, c.want) << c.from << " -> " << c.to << " in " << c.steps;
  }
}

TEST(Helpers, CommaFormats) {
  EXPECT_EQ(GetCommaFormat(0, true), "0");
  EXPECT_EQ(GetCommaFormat(-1000, false), "-1,000");
  EXPECT_EQ(GetCommaFormat(1234567, false), "1,234,567");
  EXPECT_EQ(GetCommaFormat(999, true), "+999");
  // The lowest int is written as a subtraction because 2147483648 does not fit an int. It has no
  // positive counterpart either, so a formatter that simply negates its input would overflow here.
  EXPECT_EQ(GetCommaFormat(-2147483647 - 1, false), "-2,147,483,648");
  EXPECT_EQ(GetCommaFormat64(1000000, true), "+1,000,000");
  EXPECT_EQ(GetCommaFormat64(-9223372036854775807LL - 1, false), "-9,223,372,036,854,775,808");
}

TEST(Helpers, Utf8AndTextHelpers) {
  const std::string hangul = "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4";  // three syllables, 9 bytes
  EXPECT_EQ(SubStringUTF8(hangul, 2), hangul.substr(0, 6));
  EXPECT_EQ(SubStringUTF8(hangul, 3), hangul);
  EXPECT_EQ(SubStringUTF8(hangul, 10), hangul);
  EXPECT_EQ(SubStringUTF8("abc", 0), "");
  // The literal is split because b is a hex digit and would otherwise be read as part of the \x80
  // escape. The count is in characters: two of them take four bytes here.
  EXPECT_EQ(SubStringUTF8("a\xEA\xB0\x80" "b", 2), "a\xEA\xB0\x80");

  std::string t = " a b\tc\nd ";
  removeWhitespace(t);
  EXPECT_EQ(t, "abcd");
  EXPECT_EQ(CheckEmail("a@b"), 1);
  EXPECT_EQ(CheckEmail(""), 0);
  EXPECT_EQ(CheckEmail("ab"), 0);
}

TEST(Helpers, DatesAndDifferences) {
  EXPECT_EQ(GetFormatYMD(0), "");
  // 2016-03-18 13:05:00 read without any zone conversion.
  const int64_t t = 1458306300LL * 1000000;
  EXPECT_EQ(GetFormatYMD(t), "2016-03-18");
  EXPECT_EQ(GetFormatMDHM(t), "03-18 13:05");
  // The inputs are microseconds and the result is second minus first, so 1999 gives 1 whole
  // millisecond.
  EXPECT_EQ(DiffTimeMiliSecond(0, 1999), 1);
  EXPECT_EQ(DiffTimeMiliSecond(1999, 0), -1) << "truncated toward zero";
  EXPECT_EQ(DiffTimeSecond(0, 2500000), 2);
  EXPECT_EQ(DiffTimeMinute(0, 119LL * 1000000), 1);
  EXPECT_EQ(DiffTimeHour(0, 7199LL * 1000000), 1);
  EXPECT_EQ(GetLocalYYYYMMDD().size(), 8u);
  EXPECT_GT(GetLocalTimeStamp(), t);
}

TEST(Helpers, RandomNumStaysInRangeAndCoversIt) {
  // The argument is the highest value that can be returned, and zero or less gives 0.
  EXPECT_EQ(GetRandomNum(0), 0);
  EXPECT_EQ(GetRandomNum(-3), 0);
  std::map<int, int> seen;
  for (int i = 0; i < 2000; ++i) seen[GetRandomNum(1)]++;
  ASSERT_EQ(seen.size(), 2u);
  // A fair draw gives about 1000 of each value in 2000 tries, so falling to 800 by chance is
  // practically impossible.
  EXPECT_GT(seen[0], 800);
  EXPECT_GT(seen[1], 800);
  for (int i = 0; i < 500; ++i) {
    int v = GetRandomNum(2);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 2);
  }
}

TEST(Helpers, BitFlags) {
  uint8_t byte = 0;
  SetConfigBitValue(true, byte, 0);
  SetConfigBitValue(true, byte, 4);
  EXPECT_EQ(byte, 0x11);
  SetConfigBitValue(true, byte, 40);
  SetConfigBitValue(true, byte, 9);
  EXPECT_EQ(byte, 0x11) << "bits outside the byte change nothing";
  SetConfigBitValue(false, byte, 0);
  EXPECT_EQ(byte, 0x10);
  EXPECT_EQ(CheckConfigBitValue(byte, 4), 1);
  EXPECT_EQ(CheckConfigBitValue(byte, 40), 0);
  // One shared bit is enough: 0x10 & 0x30 is 0x10, although bit 5 is not set.
  EXPECT_EQ(CheckBitValue(byte, 0x30), 1);
  EXPECT_EQ(CheckEffectSound(byte), 0);
  EXPECT_EQ(CheckEffectSound(0x01), 1);
}

TEST(Helpers, SocketKeyOfDottedHosts) {
  // The first piece goes into the lowest byte: 10 is 0x0A at the bottom and 3 is at the top.
  EXPECT_EQ(GetSocketIpAddr("10.1.2.3"), 0x0302010Au);
  EXPECT_EQ(GetSocketIpAddr("256.1.2.3"), 0x03020100u) << "only the low 8 bits of each piece";
  EXPECT_EQ(GetSocketIpAddr("1.2.3"), 0u);
  EXPECT_EQ(GetSocketIpAddr("host.example.org"), 0u);
}

TEST(Helpers, OrientationPreferenceAndDatedFlags) {
  auto& store = varnok::platform::KeyValueStore::Shared();
  // The flag expected to be true below is the default for a store without a saved choice, so
  // leftovers must go first.
  store.Reset();
  AppUserInfo* user = AppUserInfo::getInstance();
  user->UserNo = 5;
  EXPECT_TRUE(GetPlayPanVerticalFlag());
  user->PlayPanVertical = true;
  ChangePlayPanVerticalFlag();
  EXPECT_FALSE(user->PlayPanVertical);
  // The fallback is true, so false can only come from a value that was really saved.
  EXPECT_FALSE(store.GetBool("PlayPanVHFlag_200215239", true));
  EXPECT_FALSE(GetPlayPanVerticalFlag());
  EXPECT_EQ(GetVHChangeFlag(), 0);
  EXPECT_EQ(ChangePlayPanWindowResolution(), 1);

  SetConfigDateValue("notice");
  EXPECT_EQ(store.GetText("noticedate"), GetLocalYYYYMMDD());
  ResetConfigDateValue("notice");
  // With "x" as the fallback, an empty result shows that the reset stored an empty text.
  EXPECT_EQ(store.GetText("noticedate", "x"), "");
}
