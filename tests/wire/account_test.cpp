// The account bodies and the device block: each body written and read back to the same bytes,
// the recorded bytes of a request and of the replies the shell is fed, and the refusals of a
// body cut short, with a byte too many or with a text the server never takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/codec/ProtocolNumbers.h"
#include "net/wire/AccountBodies.h"
#include "platform/core/Deployment.h"
#include "WireTestKit.h"

namespace {

namespace w = varnok::wire;
using wiretest::Bytes;
using wiretest::Written;

// A received message of these body bytes, positioned at its body.
JDMsgPtr Received(const Bytes& body) { return wiretest::Received(1, body); }

// The body read back from bytes and written again, or nothing when the reader refuses it.
template <class T>
std::optional<Bytes> Reread(const Bytes& bytes, int32_t* code = nullptr) {
  Poco::AutoPtr<JDMsgClass> m = Received(bytes);
  try {
    w::WireReader in(*m);
    T body = T::Read(in);
    in.Finish();
    return Written(body);
  } catch (const w::WireError& e) {
    if (code) *code = e.code;
    return std::nullopt;
  }
}

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

w::DeviceBlock Device(std::string deviceName = {}) {
  return {"jp", std::move(deviceName), "Op-7", "ja", "kim@example.org", 3, 29, 0};
}

w::LoginReply AReply() {
  w::LoginReply r;
  r.loginKey = -0x0102030405060708LL;
  r.userNo = 4000000001u;
  r.spare1 = 99;
  r.useStop = 1;
  r.adminFlag = -1;
  r.spare2 = 5;
  r.spare3 = 77;
  r.gold = 123456789012LL;
  r.gem = -3;
  r.spare4 = 8;
  r.configByte = 0x81;
  r.nickName = "Nick \xea\xb9\x80";
  r.userName = "kim01";
  r.country = "kr";
  r.flagNation = "us";
  r.language = "en";
  r.pushRegId = "push-7";
  return r;
}

struct Case {
  const char* name;
  Bytes bytes;                                          // the body as written
  std::function<std::optional<Bytes>(const Bytes&)> reread;
};

template <class T>
Case Make(const char* name, const T& body) {
  return {name, Written(body), [](const Bytes& b) { return Reread<T>(b); }};
}

std::vector<Case> AllBodies() {
  return {
      Make("login", w::LoginRequest{77, "kim", "ab12", Device("dev-1")}),
      Make("device registration", w::UserRegRequest{"device-0042-0042-0042", "ab12", Device("device-0042-0042-0042")}),
      Make("registration check", w::RegisterCheckRequest{"Lee Manager", 800101, "010-0000-1111"}),
      Make("registration check reply", w::RegisterCheckReply{-0x7edcba9876543210LL, 1}),
      Make("registration", w::RegisterRequest{0x1122334455667788LL, "lee", "ab12", Device()}),
      Make("login reply", AReply()),
      Make("user info", w::UserInfoRequest{{0xA0B0C0D0u}}),
      Make("user info reply", w::UserInfoReply{31337, 1, 4, 1'800'000'000'000'000LL, 612, -9}),
      Make("password change", w::PasswordChangeRequest{5, "old-digest", "new-digest"}),
      Make("password change reply", w::PasswordChangeReply{5, "new-digest"}),
      Make("e-mail query", w::EmailQueryRequest{{5}}),
      Make("e-mail change", w::EmailChangeRequest{5, "a@b.org", "c@d.org", "digest"}),
      Make("e-mail reply", w::EmailReply{5, "c@d.org"}),
      Make("lost password", w::LostPasswordRequest{"kim.teacher", "ko", "kim@example.org"}),
      Make("lost password reply", w::LostPasswordReply{{1}}),
      Make("configuration", w::ConfigRequest{0x1122334455667788LL, 0x01020304, 0x81, "kr", "ko"}),
      Make("configuration reply", w::ConfigReply{1, 1, "kr", "ja"}),
      Make("logout", w::LogoutRequest{{0x01020304}}),
      Make("logout reply", w::LogoutReply{{1}}),
      Make("login count", w::LoginCountRequest{}),
      Make("push registration", w::PushRegisterRequest{7, "gcm:abc"}),
      Make("push registration reply", w::PushRegisterReply{{7}}),
  };
}

TEST(AccountBodies, EachBodyReadsBackToItsBytesAndRefusesAByteTooMany) {
  for (const Case& c : AllBodies()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reread(c.bytes), c.bytes);
    Bytes longer = c.bytes;
    longer.push_back(0);
    EXPECT_FALSE(c.reread(longer).has_value());
  }
}

TEST(AccountBodies, EveryBodyCutShortIsRefused) {
  for (const Case& c : AllBodies()) {
    if (std::string(c.name) == "login reply") continue;  // its texts may be left off (below)
    for (size_t n = 0; n < c.bytes.size(); ++n) {
      SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(n));
      EXPECT_FALSE(c.reread(Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<long>(n))).has_value());
    }
  }
}

// The login request as the client has always sent it, field by field.
TEST(AccountBodies, TheLoginRequestIsTheseBytes) {
  const std::string hex = std::string("0000004d") + "00036b696d" + "000461623132" + "00026a70" + "00056465762d31" +
                          "00044f702d37" + "00026a61" + "000f6b696d406578616d706c652e6f7267" + "03" + "0000001d" + "00";
  EXPECT_EQ(Written(w::LoginRequest{77, "kim", "ab12", Device("dev-1")}), FromHex(hex));
  // The registration carries the same block without the device name.
  const std::string reg = std::string("1122334455667788") + "00036c6565" + "000461623132" + "00026a70" +
                          "00044f702d37" + "00026a61" + "000f6b696d406578616d706c652e6f7267" + "03" + "0000001d" + "00";
  EXPECT_EQ(Written(w::RegisterRequest{0x1122334455667788LL, "lee", "ab12", Device()}), FromHex(reg));
}

// The replies recorded from the reference server (tests/support/RecordedReplies.h).
TEST(AccountBodies, TheRecordedRepliesReadAsWritten) {
  const Bytes config = FromHex("00000001" "01" "0002" "6b72" "0002" "6a61");
  EXPECT_EQ(Written(w::ConfigReply{1, 1, "kr", "ja"}), config);
  auto read = w::TryRead<w::ConfigReply>(*Received(config));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->userNo, 1u);
  EXPECT_EQ(read->configByte, 1);
  EXPECT_EQ(read->flagNation, "kr");
  EXPECT_EQ(read->language, "ja");
  EXPECT_EQ(Written(w::LogoutReply{{1}}), FromHex("00000001"));
  EXPECT_EQ(Written(w::LostPasswordReply{{1}}), FromHex("00000001"));
}

// Older servers end the login reply before its texts, or after any of them: each such end is
// taken and the texts it does not reach read as empty; a reply cut inside a field is refused.
TEST(AccountBodies, TheLoginReplyMayEndBetweenItsTexts) {
  const Bytes full = Written(AReply());
  const size_t fixed = 8 + 4 + 4 + 1 + 1 + 1 + 8 + 8 + 8 + 1 + 1;
  std::vector<size_t> ends = {fixed};
  const w::LoginReply r = AReply();
  for (const std::string* t : {&r.nickName, &r.userName, &r.country, &r.flagNation, &r.language, &r.pushRegId}) {
    ends.push_back(ends.back() + 2 + t->size());
  }
  ASSERT_EQ(ends.back(), full.size());
  for (size_t n = 0; n <= full.size(); ++n) {
    SCOPED_TRACE(n);
    auto read = w::TryRead<w::LoginReply>(*Received(Bytes(full.begin(), full.begin() + static_cast<long>(n))));
    const bool end = std::find(ends.begin(), ends.end(), n) != ends.end();
    ASSERT_EQ(read.has_value(), end);
    if (!end) continue;
    EXPECT_EQ(read->userNo, 4000000001u);
    EXPECT_EQ(read->configByte, 0x81);
    EXPECT_EQ(read->nickName, n > fixed ? r.nickName : "");
    EXPECT_EQ(read->pushRegId, n == full.size() ? "push-7" : "");
  }
}

TEST(AccountBodies, TextsTheServerNeverTakesAreRefused) {
  struct Refusal {
    const char* what;
    Bytes bytes;
    std::function<std::optional<Bytes>(const Bytes&, int32_t*)> reread;
  };
  auto login = [](const w::LoginRequest& r) { return Written(r); };
  auto readLogin = [](const Bytes& b, int32_t* code) { return Reread<w::LoginRequest>(b, code); };
  w::DeviceBlock control = Device("dev-1");
  control.operatorName = "Op\n7";
  w::DeviceBlock longLanguage = Device("dev-1");
  longLanguage.language = std::string(65, 'a');
  const Refusal cases[] = {
      {"a control character in the device block", login({1, "kim", "d", control}), readLogin},
      {"a language over its limit", login({1, "kim", "d", longLanguage}), readLogin},
      {"a login name over 64 bytes", login({1, std::string(65, 'a'), "d", Device("dev-1")}), readLogin},
      {"a registered name over 15 characters of 4 bytes",
       Written(w::RegisterRequest{1, std::string(61, 'a'), "d", Device()}),
       [](const Bytes& b, int32_t* code) { return Reread<w::RegisterRequest>(b, code); }},
      {"a configuration reply whose flag is not clean", Written(w::ConfigReply{1, 1, "k\x7f", "ja"}),
       [](const Bytes& b, int32_t* code) { return Reread<w::ConfigReply>(b, code); }},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t code = 0;
    EXPECT_FALSE(c.reread(c.bytes, &code).has_value());
    EXPECT_EQ(code, varnok::net::kErrInvalidField);
  }
  // A device that registered under an identifier of 64 characters can log in under it.
  const Bytes longest = login({1, std::string(64, 'a'), "d", Device(std::string(64, 'a'))});
  EXPECT_EQ(readLogin(longest, nullptr), longest);
}

TEST(DeviceBlock, TheCountryIsItsFirstTwoCharactersOrKr) {
  const std::pair<std::string, std::string> cases[] = {
      {"jpn", "jp"}, {"", "kr"}, {"k", "k"}, {"us", "us"}, {"\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4", "\xed\x95\x9c\xea\xb5\xad"}};
  for (const auto& [device, sent] : cases) EXPECT_EQ(w::BlockCountry(device), sent) << device;
}

}  // namespace
