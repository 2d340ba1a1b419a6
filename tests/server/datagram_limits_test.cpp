// The datagram side under load from outside, driven without sockets in virtual time:
// incomplete multi-part messages, the reply caches of many senders and a flood of bad
// datagrams each stay within their bounds, and none of them shuts out anybody else.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/codec/PacketLayer.h"
#include "net/codec/ProtocolNumbers.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "server/CommandTable.h"
#include "server/SqliteStorage.h"
#include "server/UdpServer.h"
#include "tests/server/ServerTestKit.h"

using namespace varnok::server;
using namespace varnok::server::testkit;
namespace net = varnok::net;
namespace Command = varnok::net::Command;

namespace {

// Fixture that wires a UdpServer to a command table and a SQLite store by hand. A test passes
// datagrams in with Deliver or DeliverMessage and calls udp->Step() itself; the transmit hook
// tallies what the server sends, and time moves only when the test advances the clock.
class DatagramLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestSecret();
    config = TestConfig(dir);
    // Must come before the objects below are built from config, so that a subclass's smaller
    // limits are in force from the start.
    Adjust(config);
    db = std::make_unique<SqliteStorage>(config.databasePath);
    table = std::make_unique<CommandTable>(config, *db, hasher, [this] { return clock->NowMicros(); });
    udp = std::make_unique<UdpServer>(config, *table, clock, db.get());
    // Tallies data packets by address and message number, acknowledgements by address alone. A
    // reply cut into three packets counts three.
    udp->SetTransmit([this](size_t, const ClientAddress& to, const uint8_t* data, size_t n) {
      net::PacketHeader h;
      if (net::ParsePacketHeader(data, n, h) != net::kPacketSound) return;
      if (h.kind == net::kPacketData) ++dataTo[to][h.msgNo];
      if (h.kind == net::kPacketOk) ++oksTo[to];
    });
  }
  virtual void Adjust(ServerConfig&) {}

  static ClientAddress Sender(int i) {
    return {"10." + std::to_string((i >> 16) & 255) + "." + std::to_string((i >> 8) & 255) + "." +
                std::to_string(i & 255),
            static_cast<uint16_t>(40000 + (i % 1000))};
  }

  void Deliver(const ClientAddress& from, const ByteBufferPtr& packet) {
    udp->HandleDatagram(3, from, packet->data, static_cast<size_t>(packet->len));
  }
  void DeliverMessage(const ClientAddress& from, const JDMsgClass& m) {
    for (const auto& p : net::CutIntoPackets(m.Bytes(), static_cast<size_t>(m.Length), m.MsgNo)) Deliver(from, p);
  }
  // True when a reply (data packets) for msgNo went to `to`.
  bool Answered(const ClientAddress& to, int64_t msgNo) {
    // Looks up with find, since operator[] would add an empty entry for an address that was never
    // answered.
    auto it = dataTo.find(to);
    return it != dataTo.end() && it->second.count(msgNo) != 0;
  }
  // A service-state request with a body long enough for two packets: the server answers it
  // (with a refusal of the body), which shows that the message was assembled.
  static JDMsgPtr TwoPartRequest() {
    Req r(Command::ServiceStopInfo);
    for (int i = 0; i < 400; ++i) r.i32(i);
    return r.Make();
  }

  // Members are destroyed in reverse order: udp goes before the table and database it was given,
  // and dir outlives the database opened in it.
  TempDir dir;
  ServerConfig config;
  PasswordHasher hasher{1000};
  std::shared_ptr<varnok::platform::ManualClock> clock =
      std::make_shared<varnok::platform::ManualClock>(1000000);
  std::unique_ptr<SqliteStorage> db;
  std::unique_ptr<CommandTable> table;
  std::unique_ptr<UdpServer> udp;
  std::map<ClientAddress, std::map<int64_t, int>> dataTo;
  std::map<ClientAddress, int> oksTo;
};

TEST_F(DatagramLimits, FirstPartsFromOneSenderShutOutNobody) {
  const ClientAddress attacker = Sender(1), other = Sender(2);
  uint8_t payload[20] = {};
  for (int i = 0; i < 20000; ++i) {
    // Every packet is part 0 of 2 under a fresh message number, so 20000 messages are begun and
    // none can complete.
    Deliver(attacker, net::BuildPacket(1000000 + i, net::kPacketData, 0, 2, payload, sizeof payload));
  }
  udp->Step();
  EXPECT_LE(udp->Assembly().Size(), static_cast<size_t>(config.assemblyPerSender));
  EXPECT_EQ(oksTo[attacker], 20000);  // each part is still acknowledged

  JDMsgPtr single = Req(Command::ServiceStopInfo).Make();
  DeliverMessage(attacker, *single);
  JDMsgPtr fromOther = Req(Command::ServiceStopInfo).Make();
  DeliverMessage(other, *fromOther);
  JDMsgPtr twoParts = TwoPartRequest();
  // Guards the premise: a request that fitted one packet would not show that another sender can
  // still have parts assembled.
  ASSERT_GT(twoParts->Length, net::kMaxPayload);
  DeliverMessage(other, *twoParts);
  udp->Step();
  EXPECT_TRUE(Answered(attacker, single->MsgNo));
  EXPECT_TRUE(Answered(other, fromOther->MsgNo));
  EXPECT_TRUE(Answered(other, twoParts->MsgNo));

  // What is left waits seconds, not minutes.
  clock->Advance(config.assemblyMicros + 1000000);
  // Expiry is looked for after a Step, one virtual second past the assembly time.
  udp->Step();
  EXPECT_EQ(udp->Assembly().Size(), 0u);
}

class SmallAssemblyBudget : public DatagramLimits {
 protected:
  void Adjust(ServerConfig& c) override { c.assemblyBytes = 4 << 20; }
};

TEST_F(SmallAssemblyBudget, AlmostCompleteMessagesOfManySendersStayWithinTheBytes) {
  std::vector<uint8_t> payload(net::kMaxPayload, 0x5A);
  // One part more than the whole payloads that fit the message limit, with the last never sent. At
  // a limit of 2.5 payloads, parts is 3 and two arrive, so what is held stays under the limit for
  // a single message.
  const int parts = config.maxMessageBytes / net::kMaxPayload + 1;
  for (int s = 0; s < 200; ++s) {
    for (int i = 0; i + 1 < parts; ++i) {
      Deliver(Sender(100 + s), net::BuildPacket(7, net::kPacketData, static_cast<int16_t>(i),
                                                static_cast<int16_t>(parts), payload.data(), payload.size()));
    }
    ASSERT_LE(udp->Assembly().Bytes(), static_cast<size_t>(config.assemblyBytes)) << "sender " << s;
  }
  // Proves the budget was really reached; without it the bound above could hold merely because too
  // little was sent.
  EXPECT_GT(udp->Assembly().Evicted(), 0u);
  // A newcomer's message still completes.
  JDMsgPtr twoParts = TwoPartRequest();
  DeliverMessage(Sender(1), *twoParts);
  udp->Step();
  EXPECT_TRUE(Answered(Sender(1), twoParts->MsgNo));
}

class SmallReplyBudget : public DatagramLimits {
 protected:
  void Adjust(ServerConfig& c) override { c.replyCacheBytes = 256 << 10; }
};

TEST_F(SmallReplyBudget, ReplyCachesOfManySendersStayWithinTheBudget) {
  std::vector<JDMsgPtr> sent;
  for (int s = 0; s < 5000; ++s) {
    sent.push_back(Req(Command::ServiceStopInfo).Make());
    DeliverMessage(Sender(s), *sent.back());
    // Stepping after each request lets the bound be checked as the cache grows, not just at the
    // end.
    udp->Step();
    ASSERT_LE(udp->ReplyCacheBytes(), static_cast<size_t>(config.replyCacheBytes)) << "sender " << s;
  }
  // Fewer senders than asked means some stored replies were given up, so the budget did take
  // effect.
  EXPECT_LT(udp->ReplyCacheSenders(), 5000u);
  // The sender heard from last still has its stored reply: a resend is answered from it.
  uint64_t before = udp->Stats().repliesFromCache;
  // Same address and same message number as the last request, which makes this a resend.
  DeliverMessage(Sender(4999), *sent.back());
  udp->Step();
  EXPECT_EQ(udp->Stats().repliesFromCache, before + 1);
}

TEST_F(DatagramLimits, BadDatagramsAreSummarisedNotLoggedOneByOne) {
  std::mutex m;
  std::vector<std::string> lines;
  // The sink captures locals by reference, so it has to be reset before they go out of scope. An
  // ASSERT between here and the reset could return early and leave it dangling.
  varnok::platform::SetLogSink([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(m);
    lines.push_back(line);
  });
  uint8_t junk[64];
  for (int i = 0; i < 10000; ++i) {
    for (size_t b = 0; b < sizeof junk; ++b) junk[b] = static_cast<uint8_t>(i * 7 + b);
    junk[0] = 0;
    junk[1] = sizeof junk;  // a length that fits, a CRC that does not
    // Spreads the flood over 100 addresses, 100 datagrams each, which is the sender count the
    // summary must give.
    udp->HandleDatagram(3, Sender(i % 100), junk, sizeof junk);
  }
  udp->Step();
  // Ten virtual seconds pass so that the next Step can write the summary; both Steps together may
  // log just one line.
  clock->Advance(10 * 1000000);
  udp->Step();
  varnok::platform::SetLogSink(nullptr);
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.front());
  EXPECT_NE(lines[0].find("dropped 10000"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("100 senders"), std::string::npos) << lines[0];
  EXPECT_EQ(udp->Stats().dropped, 10000u);
}

TEST_F(DatagramLimits, AFloodOfRefusedRequestsLogsAFewLinesAndTheirCount) {
  std::mutex m;
  std::vector<std::string> lines;
  varnok::platform::SetLogSink([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(m);
    lines.push_back(line);
  });
  // Sound datagrams, each refused (a command the server does not serve), from many senders.
  constexpr int kFlood = 3000;
  for (int i = 0; i < kFlood; ++i) {
    DeliverMessage(Sender(i), *Req(4242).Make());
    // Steps after every 100 requests, 30 times in all, while the clock stands still.
    if (i % 100 == 99) udp->Step();
  }
  udp->Step();
  clock->Advance(2 * 1000000);
  udp->Step();
  varnok::platform::SetLogSink(nullptr);
  std::lock_guard<std::mutex> lock(m);
  int written = 0;
  long long held = 0;
  for (const auto& line : lines) {
    if (line.find("cmd[4242] from") != std::string::npos) ++written;
    size_t at = line.find(" more \"refused\" lines held back");
    if (at != std::string::npos) {
      // The count is the word before the matched text: in "... 2990 more", at is the space after
      // 2990 and start the space before it. Counts from several such lines are added up.
      size_t start = line.rfind(' ', at - 1);
      held += std::stoll(line.substr(start + 1, at - start - 1));
    }
  }
  EXPECT_LE(lines.size(), 12u) << lines.size() << " lines, the last: " << lines.back();
  EXPECT_GE(written, 1);
  // Each refusal is either written out or counted as held back, so none goes missing: 8 written
  // would need 2992 held.
  EXPECT_EQ(written + held, kFlood);
  // Holding back log lines must not hold back replies, so the first and the last sender must both
  // have been sent data.
  for (int i : {0, kFlood - 1}) EXPECT_FALSE(dataTo[Sender(i)].empty()) << "sender " << i << " answered";
}

}  // namespace
