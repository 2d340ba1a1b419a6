// The academy bodies: every body reads back as it was written, the bytes of a student save
// and of the list replies stay as the two ends have always exchanged them, and a body cut
// short, miscounted, with a byte too many or with a text out of bounds is refused.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "net/codec/ProtocolNumbers.h"
#include "net/wire/GroupBodies.h"
#include "platform/core/Deployment.h"
#include "tests/support/RecordedReplies.h"
#include "WireTestKit.h"

namespace {

namespace wire = varnok::wire;
using varnok::net::kErrInvalidField;
using varnok::net::kErrMalformed;

constexpr int64_t kGroupKey = 1766500000000000;

using wiretest::NewMessage;
using wiretest::Received;

// The body bytes a writer produces.
template <class T>
std::string BodyOf(const T& body) {
  const wiretest::Bytes bytes = wiretest::Written(body);
  return std::string(bytes.begin(), bytes.end());
}

// The code a body is refused with, 0 when it is taken.
template <class T>
int32_t RefusalOf(const std::string& body) {
  Poco::AutoPtr<JDMsgClass> msg = Received(T::kCommand, body);
  try {
    wire::WireReader in(*msg);
    T::Read(in);
    in.Finish();
    return 0;
  } catch (const wire::WireError& e) {
    return e.code;
  }
}

wire::GroupItem Group() {
  return {kGroupKey, 1766400000000000, 180000, 0, 2, 12, 0, 0, "Class A", "Lee", "Seoul", "", ""};
}
wire::StudentItem Student() { return {7, 41, 100101, 18, 10, 12, 2, 1, "Min"}; }

// Every body of the family with fields that are not all zero (texts in several scripts).
const auto kBodies = std::make_tuple(
    wire::GroupListRequest{1, kGroupKey}, wire::GroupHistoryRequest{1, 0},
    wire::GroupListReply{1, {Group(), {kGroupKey + 1, 0, 0, 0, 0, 5, 9, 3, "반 B", "김", "", "부산", "x"}}},
    wire::GroupHistoryReply{1, {}},
    wire::GroupSaveRequest{0x0102030405060708, 1, kGroupKey, 12, "Class A", "Lee", "Seoul", "Jung-gu"},
    wire::GroupSaveReply{1, kGroupKey}, wire::GroupDeleteRequest{-5, 1, kGroupKey}, wire::GroupDeleteReply{1},
    wire::TestAskRequest{77, 2, kGroupKey}, wire::TestAskReply{2, 180000, 2},
    wire::TestPriceRequest{77, 2}, wire::TestPriceReply{2, 15000, "実力テスト"}, wire::TestPriceReply{2, 15000, {}},
    wire::GroupStatusRequest{1766500000000001, 2, kGroupKey, 3, std::string(40, 'f')},
    wire::GroupStatusReply{2, 1766500000000002, 3},
    wire::StudentListRequest{77, 2, kGroupKey},
    wire::StudentListReply{2, kGroupKey, {Student(), {8, 0, 0, 0, 0, 0, 0, 0, ""}}},
    wire::StudentSaveRequest{77, 2, kGroupKey, {{7, 100101, 18, 10, "Min"}, {0, 90202, 1, 2, "Ara"}}},
    wire::StudentSaveReply{2}, wire::TestStartRequest{2, kGroupKey, 7}, wire::TestStartReply{2, 41, 1, 41});

TEST(GroupBodies, EveryBodyReadsBackAsWrittenAndEveryCutIsRefused) {
  std::apply(
      [](const auto&... body) {
        auto check = [](const auto& sent) {
          using T = std::decay_t<decltype(sent)>;
          SCOPED_TRACE(T::kCommand);
          const std::string bytes = BodyOf(sent);
          Poco::AutoPtr<JDMsgClass> msg = Received(T::kCommand, bytes);
          std::string why;
          std::optional<T> read = wire::TryRead<T>(*msg, &why);
          ASSERT_TRUE(read.has_value()) << why;
          EXPECT_TRUE(*read == sent);
          EXPECT_EQ(RefusalOf<T>(bytes + '\0'), kErrMalformed) << "a byte after the last field";
          // The price reply may end after the price (a server that sends no name).
          const size_t optionalFrom = std::is_same_v<T, wire::TestPriceReply> ? 8 : bytes.size();
          for (size_t n = 0; n < bytes.size(); ++n) {
            if (n == optionalFrom) continue;
            EXPECT_EQ(RefusalOf<T>(bytes.substr(0, n)), kErrMalformed) << "cut after " << n << " bytes";
          }
        };
        (check(body), ...);
      },
      kBodies);
}

TEST(GroupBodies, KeepTheBytesBothEndsExchange) {
  struct Pinned {
    std::string body;
    std::string hex;
  };
  const Pinned pinned[] = {
      // 3024 as the member list sends one student: login key, user 1, group, count 1,
      // student 7 born 100101, levels 18 and 10, "Min".
      {BodyOf(wire::StudentSaveRequest{0x0102030405060708, 1, kGroupKey, {{7, 100101, 18, 10, "Min"}}}),
       "0102030405060708" "00000001" "0006469f54fee800" "0001"
       "00000007" "00018705" "0012" "000a" "0003" "4d696e"},
      // 3021: owner 1, group, count 1; student 7, test 41, born 100101, levels 18 / 10 / 12,
      // finished (2), passed (1), "Min".
      {BodyOf(wire::StudentListReply{1, kGroupKey, {Student()}}),
       "00000001" "0006469f54fee800" "00000001"
       "00000007" "0000000000000029" "00018705" "0012" "000a" "000c" "02" "01" "0003" "4d696e"},
      // 3001: user 1, count 1; the group, created, charged 180000, status 2, 12 tests,
      // "Class A", "Lee", "Seoul" and two absent texts.
      {BodyOf(wire::GroupListReply{1, {Group()}}),
       "00000001" "00000001"
       "0006469f54fee800" "000646880c880000" "000000000002bf20" "0000000000000000" "02" "000c" "00000000" "0000"
       "0007" "436c6173732041" "0003" "4c6565" "0005" "53656f756c" "0000" "0000"},
      // 3607: user 2, test 41, in progress, test 41.
      {BodyOf(wire::TestStartReply{2, 41, 1, 41}), "00000002" "0000000000000029" "01" "0000000000000029"},
  };
  for (const Pinned& p : pinned) {
    EXPECT_EQ(recorded::Hex(reinterpret_cast<const uint8_t*>(p.body.data()), p.body.size()), p.hex);
  }
}

TEST(GroupBodies, RefuseWhatABodyCannotHold) {
  auto saveWith = [](std::string name) {
    return BodyOf(wire::GroupSaveRequest{1, 1, kGroupKey, 3, std::move(name), "M", "a", "b"});
  };
  auto studentsCounted = [](int16_t count) {
    std::string body = BodyOf(wire::StudentSaveRequest{1, 1, kGroupKey, {{7, 1, 1, 1, "n"}}});
    body[20] = static_cast<char>(count >> 8);  // the count follows key, user and group
    body[21] = static_cast<char>(count & 0xff);
    return body;
  };
  struct Case {
    const char* what;
    int32_t refused;
    int32_t code;
  };
  const std::string aMillionGroups = std::string("\x00\x00\x00\x01", 4) + std::string("\x00\x0f\x42\x40", 4);
  const Case cases[] = {
      {"group name of 160 bytes", RefusalOf<wire::GroupSaveRequest>(saveWith(std::string(160, 'x'))), 0},
      {"group name of 161 bytes", RefusalOf<wire::GroupSaveRequest>(saveWith(std::string(161, 'x'))),
       kErrInvalidField},
      {"a line break in a name", RefusalOf<wire::GroupSaveRequest>(saveWith("a\nb")), kErrInvalidField},
      {"a direction override in a name", RefusalOf<wire::GroupSaveRequest>(saveWith("a\u202Eb")), kErrInvalidField},
      {"three students announced, one sent", RefusalOf<wire::StudentSaveRequest>(studentsCounted(3)), kErrMalformed},
      {"a negative count", RefusalOf<wire::StudentSaveRequest>(studentsCounted(-1)), kErrMalformed},
      {"more students than a group holds",
       RefusalOf<wire::StudentSaveRequest>(studentsCounted(wire::kMaxStudents + 1)), kErrMalformed},
      {"a million groups in eight bytes", RefusalOf<wire::GroupListReply>(aMillionGroups), kErrMalformed},
      {"a student name of 41 bytes",
       RefusalOf<wire::StudentListReply>(BodyOf(wire::StudentListReply{
           1, kGroupKey, {{7, 0, 1, 1, 1, 0, 0, 0, std::string(41, 'n')}}})),
       kErrInvalidField},
  };
  for (const Case& c : cases) EXPECT_EQ(c.refused, c.code) << c.what;
}

TEST(GroupBodies, ThePriceReplyMayLeaveTheNameOut) {
  const std::string head = BodyOf(wire::TestPriceReply{1, 15000, {}}).substr(0, 8);
  struct Case {
    std::string body;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {head, std::nullopt},                                // no name field: an older server
      {head + std::string("\x00\x00", 2), std::nullopt},  // an empty name: the previous one stays
      {head + std::string("\x00\x04Test", 6), "Test"},
  };
  for (const Case& c : cases) {
    Poco::AutoPtr<JDMsgClass> msg = Received(wire::TestPriceReply::kCommand, c.body);
    std::optional<wire::TestPriceReply> reply = wire::TryRead<wire::TestPriceReply>(*msg);
    ASSERT_TRUE(reply.has_value()) << c.body.size();
    EXPECT_EQ(reply->price, 15000);
    EXPECT_EQ(reply->name, c.name);
  }
}

}  // namespace
