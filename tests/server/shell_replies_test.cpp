// The replies whose layout this server chose, and the configuration result, byte for byte as
// recorded in tests/support/RecordedReplies.h (the shell's test feeds the same bytes to the
// screens).
#include <gtest/gtest.h>

#include <memory>

#include "server/CommandTable.h"
#include "server/OpenStorage.h"
#include "tests/server/ServerTestKit.h"
#include "tests/support/RecordedReplies.h"

using namespace varnok::server;
using namespace varnok::server::testkit;

namespace {

class ShellReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestSecret();
    config = TestConfig(dir);
    config.notices.clear();
    db = OpenStorage(config);
    table = std::make_unique<CommandTable>(config, *db, hasher, [this] { return now; });
  }
  // Numbers rise by 1000 per request, a millisecond in the microseconds used here, so none repeats
  // an earlier one; the sixth request is 6000 ahead of the fixed clock. The result is null when
  // the server gives no reply.
  JDMsgPtr Send(Req req) {
    msgNo += 1000;
    JDMsgPtr in = Received(*req.Make(msgNo), at.host, at.port);
    Outcome out = table->Handle(*in, at, 0);
    return out.reply ? Received(*out.reply) : JDMsgPtr();
  }
  // Length includes the header, so the difference is the size of the body, and header fields stay
  // out of the comparison. The message must be non-null and at least a header long.
  static std::string Body(const JDMsgPtr& m) {
    return recorded::Hex(m->Bytes() + JDMsgClass::HeaderSize, static_cast<size_t>(m->Length - JDMsgClass::HeaderSize));
  }

  TempDir dir;
  ServerConfig config;
  std::unique_ptr<Storage> db;
  PasswordHasher hasher{1000};
  // Built on *db and hasher, so it is declared after them and destroyed before them.
  std::unique_ptr<CommandTable> table;
  int64_t now = 1'800'000'000'000'000;
  int64_t msgNo = 1'800'000'000'000'000;
  ClientAddress at{"127.0.0.1", 40001};
};

TEST_F(ShellReplies, RepliesAreTheRecordedBytes) {
  JDMsgPtr check = Send(Req(3718).text("Kim Minsu").i32(19800101).text("01012345678"));
  ASSERT_EQ(check->Command, 3719);
  const int64_t regKey = check->pop64();
  JDMsgPtr login = Send(Req(1298).i64(regKey).text("kim.teacher").text(Digest("my long pass")).text("kr").text("op")
                            .text("ko").text("kim@example.org").i8(0).i32(33).i8(0));
  ASSERT_EQ(login->Command, 1341);
  const int64_t key = login->pop64();
  // The first account in a new database gets number 1, and the later requests rely on that with
  // their literal u32(1).
  ASSERT_EQ(login->popu32(), 1u);

  JDMsgPtr settings = Send(Req(4506).i64(key).u32(1));
  ASSERT_EQ(settings->Command, 4507);
  EXPECT_EQ(Body(settings), recorded::kSettingsReply);

  JDMsgPtr config6001 = Send(Req(6000).i64(key).u32(1).u8(1).text("kr").text("ja"));
  ASSERT_EQ(config6001->Command, 6001);
  EXPECT_EQ(Body(config6001), recorded::kConfigReply);

  JDMsgPtr lost = Send(Req(1308).text("kim.teacher").text("ja").text("kim@example.org"));
  ASSERT_EQ(lost->Command, 1309);
  EXPECT_EQ(Body(lost), recorded::kLostPasswordReply);

  // Logout comes last because the settings and configuration requests use the session opened by
  // the registration. It carries the user number but no key.
  JDMsgPtr logout = Send(Req(1314).u32(1));
  ASSERT_EQ(logout->Command, 1315);
  EXPECT_EQ(Body(logout), recorded::kLogoutReply);
}

}  // namespace
