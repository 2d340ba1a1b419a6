// The start-up, directory and error bodies: every body read back as written, the recorded
// bytes of the settings screen and an error reply, and the flaws each reader refuses (cut
// short, miscounted, trailing) beside the optional fields older servers leave out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/codec/ProtocolNumbers.h"
#include "net/wire/ErrorReply.h"
#include "net/wire/StartupBodies.h"
#include "platform/core/Deployment.h"
#include "tests/support/RecordedReplies.h"
#include "WireTestKit.h"

namespace {

namespace wire = varnok::wire;
using varnok::net::kErrMalformed;

// The body bytes written by write.
std::string BodyOf(const std::function<void(JDMsgClass&)>& write) {
  JDMsgPtr m = wiretest::NewMessage();
  write(*m);
  return std::string(reinterpret_cast<const char*>(m->Bytes()) + JDMsgClass::HeaderSize,
                     static_cast<size_t>(m->Position - JDMsgClass::HeaderSize));
}

// A received message holding body (cut to its first `keep` bytes), positioned at its body.
JDMsgPtr Received(uint16_t command, const std::string& body, size_t keep = std::string::npos) {
  return wiretest::Received(command, body.substr(0, keep));
}

template <class T>
std::string BytesOf(const T& body) {
  return BodyOf([&](JDMsgClass& m) { body.Write(m); });
}

// The body read back by T's strict reader, or none.
template <class T>
std::optional<T> ReadBack(const std::string& body, size_t keep = std::string::npos) {
  return wire::TryRead<T>(*Received(T::kCommand, body, keep));
}

// T written, read back and written again gives the same bytes.
template <class T>
void ExpectRoundTrip(const T& body, const char* what) {
  SCOPED_TRACE(what);
  const std::string bytes = BytesOf(body);
  const std::optional<T> back = ReadBack<T>(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(BytesOf(*back), bytes);
}

wire::ServerListReply ServerList() {
  return {{{1, "10.0.0.1", 21300, 3}, {2, "10.0.0.2", 22000, 1}, {9, "", 29000, 4}, {4, "judge.example", 65535, 255}}};
}

wire::SystemCodesReply SystemCodes() {
  return {7, 8, {{30, 100, 18, 1}, {31, -5, 1, 0}, {255, 0x7FFFFFFF, -1, 1}}, {{1, 1, 20}, {-2, 21, 255}}};
}

wire::NoticesReply Notices() { return {{{101, "first notice"}, {102, ""}, {-7, "세 번째\n두 줄"}}}; }

wire::HostNameTable HostNames() { return {{{"game.example", "10.1.1.1"}, {"", "10.1.1.2"}, {"judge", ""}}}; }

TEST(StartupBodies, EveryBodyReadsBackAsWritten) {
  ExpectRoundTrip(wire::ServiceStopInfoRequest{}, "service state request");
  ExpectRoundTrip(wire::SystemCodeRequest{}, "system code request");
  ExpectRoundTrip(wire::ServiceStateReply{1'700'000'000'000'000, 1'700'003'600'000'000}, "service state");
  ExpectRoundTrip(wire::ServiceStopPush{2060, -1, INT64_MAX}, "service stop push");
  ExpectRoundTrip(wire::MainServerReply{1'700'000'000'000'000, 21302, "10.0.0.1"}, "main server");
  ExpectRoundTrip(wire::SystemSettingsReply{20261201, 5, 6, 7, 10, 11, 0, 12}, "settings");
  ExpectRoundTrip(ServerList(), "server list");
  ExpectRoundTrip(wire::ServerListReply{}, "empty server list");
  ExpectRoundTrip(SystemCodes(), "system codes");
  ExpectRoundTrip(wire::OfficialViewRequest{{0xA0B0C0D0u}}, "notices request");
  ExpectRoundTrip(wire::OfficialListRequest{5u}, "notice list with a user");
  ExpectRoundTrip(wire::OfficialListRequest{}, "notice list without a user");
  ExpectRoundTrip(Notices(), "notices");
  ExpectRoundTrip(HostNames(), "host names");
  ExpectRoundTrip(wire::UpdatePackageReply{1, "http://example.org/up/varnok-11.apk"}, "update package");
  ExpectRoundTrip(wire::UpdatePackageReply{0, ""}, "no update package");
  ExpectRoundTrip(wire::UpdateLocationPush{1, "market://details"}, "update location");
  ExpectRoundTrip(wire::ServerTimePush{INT64_MIN}, "server time");
  ExpectRoundTrip(wire::LoggedInElsewherePush{{77}}, "logged in elsewhere");
  ExpectRoundTrip(wire::SettingsScreenRequest{-2, 1}, "settings screen request");
  ExpectRoundTrip(wire::SettingsScreenReply{1, 4}, "settings screen reply");
  ExpectRoundTrip(wire::SettingsScreenReply{1, std::nullopt}, "settings screen reply without the count");

  const auto list = ReadBack<wire::ServerListReply>(BytesOf(ServerList()));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->entries.size(), 4u);
  EXPECT_EQ(list->entries[3].host, "judge.example");
  EXPECT_EQ(list->entries[3].firstPort, 65535);
  EXPECT_EQ(list->entries[3].portCount, 255);
  const auto notices = ReadBack<wire::NoticesReply>(BytesOf(Notices()));
  ASSERT_TRUE(notices);
  EXPECT_EQ(notices->notices[2].text, "세 번째\n두 줄");  // several lines are a notice's own
}

TEST(StartupBodies, TheRecordedBytes) {
  // The settings screen as the front gate asks and the server answers (user 1, no tests yet).
  EXPECT_EQ(BytesOf(wire::SettingsScreenRequest{0x1122334455667788LL, 1}),
            recorded::Bytes("1122334455667788" "00000001"));
  EXPECT_EQ(BytesOf(wire::SettingsScreenReply{1, 0}), recorded::Bytes(recorded::kSettingsReply));
  // The notices request carries the user number alone.
  EXPECT_EQ(BytesOf(wire::OfficialViewRequest{{5}}), recorded::Bytes("00000005"));
  // A service stop: the command it answers, then start and end.
  EXPECT_EQ(BytesOf(wire::ServiceStopPush{0, 0x0102030405060708LL, -1}),
            recorded::Bytes("0000" "0102030405060708" "ffffffffffffffff"));
  // The server list of one main host with a run of three ports.
  EXPECT_EQ(BytesOf(wire::ServerListReply{{{1, "10.0.0.1", 21300, 3}}}),
            recorded::Bytes("00000001" "01" "0008" "31302e302e302e31" "5334" "03"));
  // An empty update reply is the flag alone.
  EXPECT_EQ(BytesOf(wire::UpdatePackageReply{0, "ignored"}), recorded::Bytes("0000"));
}

TEST(StartupBodies, EveryCutAndEveryTrailingByteIsRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    std::function<bool(const std::string&, size_t)> read;
  };
  auto reader = [](auto tag) {
    using T = decltype(tag);
    return [](const std::string& b, size_t keep) { return ReadBack<T>(b, keep).has_value(); };
  };
  const Case cases[] = {
      {"service state", BytesOf(wire::ServiceStateReply{1, 2}), reader(wire::ServiceStateReply{})},
      {"service stop", BytesOf(wire::ServiceStopPush{0, 1, 2}), reader(wire::ServiceStopPush{})},
      {"main server", BytesOf(wire::MainServerReply{1, 2, "h"}), reader(wire::MainServerReply{})},
      {"settings", BytesOf(wire::SystemSettingsReply{1, 2, 3, 4, 5, 6, 7, 8}), reader(wire::SystemSettingsReply{})},
      {"server list", BytesOf(ServerList()), reader(wire::ServerListReply{})},
      {"system codes", BytesOf(SystemCodes()), reader(wire::SystemCodesReply{})},
      {"notices", BytesOf(Notices()), reader(wire::NoticesReply{})},
      {"host names", BytesOf(HostNames()), reader(wire::HostNameTable{})},
      {"update package", BytesOf(wire::UpdatePackageReply{1, "a.apk"}), reader(wire::UpdatePackageReply{})},
      {"server time", BytesOf(wire::ServerTimePush{3}), reader(wire::ServerTimePush{})},
      {"settings screen", BytesOf(wire::SettingsScreenRequest{1, 2}), reader(wire::SettingsScreenRequest{})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.read(c.bytes, std::string::npos));
    for (size_t n = 0; n < c.bytes.size(); ++n) EXPECT_FALSE(c.read(c.bytes, n)) << "cut to " << n;
    EXPECT_FALSE(c.read(c.bytes + std::string(1, '\0'), std::string::npos)) << "a trailing byte";
  }
  // An empty request takes no byte at all.
  EXPECT_TRUE(ReadBack<wire::GetServerRequest>(""));
  EXPECT_FALSE(ReadBack<wire::GetServerRequest>(std::string(1, '\0')));
}

TEST(StartupBodies, CountsBeyondTheBytesAreRefusedBeforeAnythingIsReserved) {
  const std::string refused[] = {
      // server list: 0x7FFFFFFF entries, 0xFFFFFFFF entries, 2 entries with bytes for one
      recorded::Bytes("7fffffff" "01" "0000" "5334" "03"),
      recorded::Bytes("ffffffff" "01" "0000" "5334" "03"),
      recorded::Bytes("00000002" "01" "0000" "5334" "03"),
  };
  for (const std::string& b : refused) EXPECT_FALSE(ReadBack<wire::ServerListReply>(b));
  // system codes: negative or huge step and group counts
  for (const char* hex : {"0101" "ffffffff" "00000000", "0101" "7fffffff" "1e00000064" "1201", "0101" "00000000" "fffffffb",
                          "0101" "00000000" "00000003" "010114"}) {
    SCOPED_TRACE(hex);
    EXPECT_FALSE(ReadBack<wire::SystemCodesReply>(recorded::Bytes(hex)));
  }
  // notices: negative, or more than the bytes hold
  EXPECT_FALSE(ReadBack<wire::NoticesReply>(recorded::Bytes("ffff")));
  EXPECT_FALSE(ReadBack<wire::NoticesReply>(recorded::Bytes("7fff" "0000000000000001" "000178")));
  // host names: more entries than the bytes hold
  EXPECT_FALSE(ReadBack<wire::HostNameTable>(recorded::Bytes("00010000" "0000" "0000")));
}

TEST(StartupBodies, OptionalFieldsMayBeLeftOut) {
  // A server without the finished-tests count sends the user number alone.
  const auto settings = ReadBack<wire::SettingsScreenReply>(recorded::Bytes("00000001"));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->userNo, 1u);
  EXPECT_FALSE(settings->finishedTests.has_value());
  // The notice list may be asked without a user; a part of a user number is refused.
  EXPECT_FALSE(ReadBack<wire::OfficialListRequest>("")->userNo.has_value());
  EXPECT_EQ(ReadBack<wire::OfficialListRequest>(recorded::Bytes("00000005"))->userNo, 5u);
  EXPECT_FALSE(ReadBack<wire::OfficialListRequest>(recorded::Bytes("0005")));
  // No update: the flag alone; an update must name its location.
  EXPECT_EQ(ReadBack<wire::UpdatePackageReply>(recorded::Bytes("0000"))->flag, 0);
  EXPECT_FALSE(ReadBack<wire::UpdatePackageReply>(recorded::Bytes("0001")));
}

// An error reply as the transport receives it.
JDMsgPtr ErrorMessage(uint16_t command, const std::string& body) {
  JDMsgPtr m = Received(command, body);
  m->Position = JDMsgClass::HeaderSize + 6;  // the transport has read the command and the code
  return m;
}

TEST(ErrorReply, TheServersWordsAndTheWaitAreReadWhereTheyFollow) {
  using varnok::net::kErrTooManyAttempts;
  using varnok::net::kErrWithText;
  // Refused group save 3002 with the server's words "taken".
  const std::string withText = recorded::Bytes("0bba" "ffffd11e" "0005" "74616b656e");
  EXPECT_EQ(BytesOf(wire::ErrorReply{3002, kErrWithText, "taken", std::nullopt}), withText);
  EXPECT_EQ(BytesOf(wire::ErrorReply{1342, kErrTooManyAttempts, "", 60}), recorded::Bytes("053e" "ffffd710" "0000003c"));
  EXPECT_EQ(BytesOf(wire::ErrorReply{1000, kErrMalformed, "not sent", 9}), recorded::Bytes("03e8" "ffffd724"));

  struct Case {
    const char* what;
    uint16_t messageCommand;
    std::string body;
    bool read;
    int32_t code;
    std::string text;
    std::optional<int32_t> wait;
  };
  const Case cases[] = {
      {"words", varnok::net::Command::ErrorReply, withText, true, kErrWithText, "taken", std::nullopt},
      {"words on the other error command", varnok::net::Command::ErrorReply2, withText, true, kErrWithText, "taken",
       std::nullopt},
      {"words over two lines", varnok::net::Command::ErrorReply, recorded::Bytes("0bba" "ffffd11e" "0003" "610a62"),
       true, kErrWithText, "a\nb", std::nullopt},
      {"no words sent", varnok::net::Command::ErrorReply, recorded::Bytes("0bba" "ffffd11e"), true, kErrWithText, "",
       std::nullopt},
      {"words cut short", varnok::net::Command::ErrorReply, recorded::Bytes("0bba" "ffffd11e" "0005" "7461"), false, 0,
       "", std::nullopt},
      {"a wait", varnok::net::Command::ErrorReply, recorded::Bytes("053e" "ffffd710" "0000003c"), true,
       kErrTooManyAttempts, "", 60},
      {"a wait and bytes after it", varnok::net::Command::ErrorReply,
       recorded::Bytes("053e" "ffffd710" "0000003c" "00000009"), true, kErrTooManyAttempts, "", 60},
      {"no wait sent", varnok::net::Command::ErrorReply, recorded::Bytes("053e" "ffffd710"), true, kErrTooManyAttempts,
       "", std::nullopt},
      {"a bare code", varnok::net::Command::ErrorReply, recorded::Bytes("03e8" "ffffd724"), true, kErrMalformed, "",
       std::nullopt},
      {"no code", varnok::net::Command::ErrorReply, recorded::Bytes("03e8"), false, 0, "", std::nullopt},
      {"no error reply", varnok::net::Command::ServerTimePush, withText, false, 0, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JDMsgPtr m = ErrorMessage(c.messageCommand, c.body);
    const int position = m->Position;
    const auto reply = wire::ReadErrorReply(*m);
    EXPECT_EQ(m->Position, position) << "the read position moved";
    EXPECT_EQ(m->Status, JDMsgClass::StatusOk);
    ASSERT_EQ(reply.has_value(), c.read);
    if (!reply) continue;
    EXPECT_EQ(reply->code, c.code);
    EXPECT_EQ(reply->text, c.text);
    EXPECT_EQ(reply->retrySeconds, c.wait);
  }
}

}  // namespace
