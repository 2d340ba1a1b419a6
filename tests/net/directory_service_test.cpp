// Service-stop notices, account blocks, and the host-name table from the deployment settings.
#include <gtest/gtest.h>

#include "directory_fixture.h"
#include "net/ServerDirectory.h"
#include "platform/core/KeyValueStore.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"

using namespace dirtest;

namespace {

// Times in these tests count microseconds: 60'000'000 make a minute, so kHour is 3'600'000'000.
constexpr int64_t kMinute = 60'000'000LL;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kNow = 1'750'000'000'000'000LL;

class ServiceStateTest : public ::testing::Test {
 protected:
  // The expected texts below are English, so the language is set on the fresh AppIni before AppMsg
  // is reinitialised.
  void SetUp() override {
    varnok::platform::KeyValueStore::Shared().Reset();
    AppIni::resetInstance();
    AppIni::getInstance()->SetLanguage("en");
    AppMsg::sharedAppMsg()->Reinit();
  }
  // These singletons outlive a test, so the language and user state are cleared here and the next
  // test starts without them.
  void TearDown() override {
    AppIni::resetInstance();
    AppMsg::release();
    AppUserInfo::getInstance()->Init();
  }
};

// One row of the notice table. Both offsets are added to kNow, so a negative start means the stop
// has already begun.
struct StopCase {
  const char* name;
  int64_t start;  // relative to now
  int64_t end;
  const char* text;  // nullptr: nothing shown
};

// The rows pin the limits. A notice appears once the start is less than 13 hours away, and hours
// are cut, not rounded: a start 12h59 ahead reads "12h", and its 61 minutes of length read "1h".
// Below an hour the text turns to minutes, so 40 to 70 minutes ahead gives "40m" and "30m". After
// the start only the time left counts. The exact start and the exact end both show nothing.
TEST_F(ServiceStateTest, ServiceStopNoticeByDistance) {
  const StopCase cases[] = {
      {"13 hours ahead", 13 * kHour, 15 * kHour, nullptr},
      {"12 hours 59 ahead", 12 * kHour + 59 * kMinute, 14 * kHour, "Maintenance starts in 12h and lasts about 1h."},
      {"11 hours ahead", 11 * kHour, 13 * kHour, "Maintenance starts in 11h and lasts about 2h."},
      {"40 minutes ahead, 30 long", 40 * kMinute, 70 * kMinute, "Maintenance starts in 40m and lasts about 30m."},
      {"started 30 minutes ago, 45 left", -30 * kMinute, 45 * kMinute,
       "The service is stopped for maintenance. It will resume in about 45 minute(s)."},
      {"3 hours left", -kHour, 3 * kHour + kMinute,
       "The service is stopped for maintenance. It will resume in about 3 hour(s)."},
      {"exactly at the start", 0, kHour, nullptr},
      {"exactly at the end", -kHour, 0, nullptr},
      {"after the end", -2 * kHour, -kHour, nullptr},
      {"ends before it starts", kHour, -kHour, nullptr},
      {"a century ahead", 876'000 * kHour, 876'001 * kHour, nullptr},
      {"2 hours ahead, a century long", 2 * kHour, 876'000 * kHour,
       "Maintenance starts in 2h and lasts about 875998h."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = ServiceStopMsgText(kNow, kNow + c.start, kNow + c.end);
    if (!c.text) {
      // The streamed *text is evaluated only when the expectation fails, which is just when the
      // optional holds a value.
      EXPECT_FALSE(text.has_value()) << *text;
    } else {
      // ASSERT leaves the test here, so the next line cannot dereference an empty optional.
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(*text, c.text);
    }
  }
  // Zero stands for a time that is not set. Taken as a real time, a start of 0 with an end an hour
  // ahead would look like a stop in progress.
  EXPECT_FALSE(ServiceStopMsgText(kNow, 0, kNow + kHour));
  EXPECT_FALSE(ServiceStopMsgText(kNow, kNow + kHour, 0));
  // Times from a hostile or broken server: distances past 64 bits read as far away.
  EXPECT_FALSE(ServiceStopMsgText(INT64_MIN + 1, INT64_MAX - 1, INT64_MAX));
  // Here the distance to the start is exactly INT64_MAX, the largest that still fits in 64 bits.
  EXPECT_FALSE(ServiceStopMsgText(-kHour, INT64_MAX - kHour, INT64_MAX));
  EXPECT_TRUE(ServiceStopMsgText(INT64_MIN + 1, INT64_MIN, INT64_MAX));  // inside the window
}

TEST_F(ServiceStateTest, TextsAreCutAtTheBufferWithoutSplittingCharacters) {
  EXPECT_EQ(CutToBuffer("abc", 256), "abc");
  // One byte of the buffer size is kept back, so 300 characters cut for a buffer of 256 leave 255.
  EXPECT_EQ(CutToBuffer(std::string(300, 'x'), 256).size(), 255u);
  std::string korean;
  for (int i = 0; i < 100; ++i) korean += "가";  // 3 bytes each
  // 255 bytes hold exactly 85 characters of 3 bytes. With a buffer of 255 only 254 bytes are
  // usable, so 84 whole characters remain, which is 252 bytes.
  EXPECT_EQ(CutToBuffer(korean, 256).size(), 255u);
  EXPECT_EQ(CutToBuffer(korean, 255).size(), 252u);
  EXPECT_EQ(CutToBuffer("abc", 0), "");
}

TEST_F(ServiceStateTest, AccountBlocks) {
  AppUserInfoPtr record(new AppUserInfo());  // a record of its own, not the logged-in user
  AppUserInfo& user = *record;

  EXPECT_FALSE(CheckUseStop(user, kNow).blocked);

  // This flag blocks by itself, without an end time.
  user.UseStop = true;
  UseStopState s = CheckUseStop(user, kNow);
  EXPECT_TRUE(s.blocked);
  EXPECT_EQ(s.text, GetMessageString("err.use.stop"));
  user.UseStop = false;

  user.UseStopFlag = true;
  // With UseStopFlag set, an end of -1 means no end, and the text is the same as for UseStop.
  user.UseStopUntil = -1;
  s = CheckUseStop(user, kNow);
  EXPECT_TRUE(s.blocked);
  EXPECT_EQ(s.text, GetMessageString("err.use.stop"));

  // The flag stays set here; the end time alone lifts the block.
  user.UseStopUntil = kNow - kMinute;  // ended a minute ago
  EXPECT_FALSE(CheckUseStop(user, kNow).blocked);

  user.UseStopUntil = kNow + 2 * kHour;
  // Reason 0 adds no reason line, so the text ends after the term.
  user.UseStopReason = 0;
  s = CheckUseStop(user, kNow);
  EXPECT_TRUE(s.blocked);
  // The expected term is built with GetFormatMDHM, so the check does not depend on how that
  // function writes a time.
  const std::string term2 = "Suspended until " + GetFormatMDHM(kNow + 2 * kHour);
  EXPECT_EQ(s.text, "This account is temporarily suspended.\n" + term2);

  user.UseStopReason = 3;
  s = CheckUseStop(user, kNow);
  EXPECT_EQ(s.text, "This account is temporarily suspended.\n" + term2 + "\nReason: Unfair play");

  user.UseStopUntil = kNow;  // ends now: still blocked
  EXPECT_TRUE(CheckUseStop(user, kNow).blocked);
}

class HostTableTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // The deployment settings are shared by the whole process. AppIni is dropped after the keys are
  // emptied, so the next getInstance() builds its table from the emptied values.
  static void Reset() {
    auto& d = varnok::platform::Deployment::Shared();
    for (const char* key : {"server.router.host", "dns.game.name", "dns.game.address", "dns.checker.name",
                            "dns.checker.address", "dns.main.name", "dns.main.address"}) {
      d.Set(key, "");
    }
    AppIni::resetInstance();
  }
};

TEST_F(HostTableTest, BuiltInEntriesComeFromTheDeploymentSettings) {
  auto& d = varnok::platform::Deployment::Shared();
  d.Set("server.router.host", "192.0.2.10");
  d.Set("dns.game.name", "game.example.net");
  d.Set("dns.game.address", "192.0.2.1");
  d.Set("dns.checker.name", "check.example.net");
  d.Set("dns.checker.address", "192.0.2.2");
  d.Set("dns.main.name", "main.example.net");
  d.Set("dns.main.address", "192.0.2.3");
  // The instance is dropped only after the settings are in place, because the new one takes its
  // hosts from them.
  AppIni::resetInstance();
  AppIni* ini = AppIni::getInstance();
  EXPECT_EQ(ini->DefaultRouterHost, "192.0.2.10");
  // The one router key feeds both default hosts.
  EXPECT_EQ(ini->DefaultServiceHost, "192.0.2.10");
  ASSERT_EQ(ini->DnsNames.size(), 3u);
  EXPECT_EQ(ini->DnsNames[0]->Name, "game.example.net");
  EXPECT_EQ(ini->DnsNames[2]->Address, "192.0.2.3");
  EXPECT_TRUE(ini->DnsNames[1]->ResolvedAddress.empty());

  // The same address text is not added twice; lookups go by address text.
  ini->AddNameByIPAddress("other.example.net", "192.0.2.1");
  ini->AddNameByIPAddress("new.example.net", "192.0.2.4");
  ASSERT_EQ(ini->DnsNames.size(), 4u);
  EXPECT_EQ(ini->GetDnsNameByIPAddress("192.0.2.1")->Name, "game.example.net");
  EXPECT_FALSE(ini->GetDnsNameByIPAddress("192.0.2.99"));

  // The index walks the table once.
  ini->FirstDnsAddrIndex();
  std::vector<std::string> walked;
  // FirstDnsAddrIndex() already stands on entry 0, so each name is read before the index moves on.
  do {
    walked.push_back(ini->GetDnsAddressByIndex()->Name);
  } while (ini->NextDnsAddrIndex());
  EXPECT_EQ(walked, (std::vector<std::string>{"game.example.net", "check.example.net", "main.example.net",
                                              "new.example.net"}));
  // Past the last entry the index stays at the end: no entry is returned, and a further step
  // reports false again.
  EXPECT_FALSE(ini->GetDnsAddressByIndex());
  EXPECT_FALSE(ini->NextDnsAddrIndex());
}

TEST_F(HostTableTest, UnsetHostsLeaveTheTableEmptyAndTheRouterOnLoopback) {
  // A name without an address makes no entry, so the half-filled pair is skipped.
  varnok::platform::Deployment::Shared().Set("dns.main.name", "main.example.net");  // no address
  AppIni::resetInstance();
  AppIni* ini = AppIni::getInstance();
  EXPECT_TRUE(ini->DnsNames.empty());
  EXPECT_EQ(ini->DefaultRouterHost, "127.0.0.1");
  // On an empty table even the first position has no entry, so callers must check the result
  // before using it.
  ini->FirstDnsAddrIndex();
  EXPECT_FALSE(ini->GetDnsAddressByIndex());
  EXPECT_FALSE(ini->NextDnsAddrIndex());
}

}  // namespace
