// Packet layer as pure functions: framing, splitting, header checks, the send-step decision
// table in virtual time, assembly and duplicate suppression.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "NetTestSupport.h"
#include "net/codec/Crc32.h"
#include "net/codec/JDPacketClass.h"
#include "net/codec/MessageAssembly.h"
#include "net/codec/PacketLayer.h"
#include "settings/Helpers.h"

using namespace varnok::net;

namespace {

// gtest builds a new fixture for each test, so the log capture covers one test only, and the
// secret is set in SetUp before the test body builds a message whose header carries the keyed
// digest.
class PacketTest : public ::testing::Test {
 protected:
  void SetUp() override { nettest::UseRandomSecret(); }
  nettest::LogCapture log;
};

// The total counts the 38-byte message header, so 38 gives an empty body and 100 gives 62 body
// bytes. A total below 38 still yields 38 bytes. The body is a fixed pattern, i * 7 cut to a byte,
// so misplaced parts show up when a test compares bytes.
JDMsgPtr MessageOfSize(int total, uint16_t command = 100) {
  JDMsgPtr m(JDMsgClass::create());
  for (int i = 38; i < total; ++i) m->push(static_cast<uint8_t>(i * 7));
  m->MakeHeader(command);
  return m;
}

// Uses EXPECT rather than ASSERT because a function that returns a value cannot use ASSERT. An
// unsound packet therefore fails the test but still hands back whatever the parser left in h.
PacketHeader HeaderOf(const ByteBuffer& b) {
  PacketHeader h;
  EXPECT_EQ(ParsePacketHeader(b.data, static_cast<size_t>(b.len), h), kPacketSound);
  return h;
}

TEST_F(PacketTest, PacketHeaderLayout) {
  const uint8_t payload[] = {0xAA, 0xBB};
  ByteBufferPtr p = BuildPacket(0x0102030405060708, kPacketData, 3, 4, payload, 2);
  ASSERT_EQ(p->len, 22);
  // The length field counts the whole packet: 20 header bytes + 2 of payload = 22 = 0x0016.
  EXPECT_EQ(nettest::Hex(p->data, 2), "0016");
  // From byte 6 on: number (8 bytes), kind (2), index (2), count (2), then the payload. Bytes 2 to
  // 5 are left out here because they hold the CRC, checked next.
  EXPECT_EQ(nettest::Hex(p->data + 6, 16), "0102030405060708006e00030004aabb");
  char crc[9];
  // The CRC runs from byte 6 to the end, 22 - 6 = 16 bytes, so it covers neither the length field
  // nor itself.
  std::snprintf(crc, sizeof crc, "%08x", GetCRC32(p->data + 6, 16));
  EXPECT_EQ(nettest::Hex(p->data + 2, 4), crc);  // CRC stored big-endian
  PacketHeader h = HeaderOf(*p);
  EXPECT_EQ(h.msgNo, 0x0102030405060708);
  EXPECT_EQ(h.kind, kPacketData);
  EXPECT_EQ(h.index, 3);
  EXPECT_EQ(h.count, 4);
}

TEST_F(PacketTest, MessageSizesAndPartCounts) {
  struct Case {
    int size, parts, lastDatagram;
  };
  // A full datagram is 1024 bytes, 1004 of them payload. So 1004 fits one part, and 1005 leaves a
  // single byte for a second of 20 + 1. For 8192, eight full parts carry 8032 and the last carries
  // 160, a datagram of 180; for 65536, 65 full parts carry 65260 and the last carries 276, a
  // datagram of 296.
  const Case cases[] = {{38, 1, 58}, {1004, 1, 1024}, {1005, 2, 21}, {2008, 2, 1024}, {8192, 9, 20 + 8192 - 8 * 1004},
                        {65536, 66, 20 + 65536 - 65 * 1004}};
  for (const Case& c : cases) {
    JDMsgPtr m = MessageOfSize(c.size);
    auto parts = CutIntoPackets(m->Bytes(), static_cast<size_t>(m->Length), m->MsgNo);
    ASSERT_EQ(static_cast<int>(parts.size()), c.parts) << c.size;
    for (size_t i = 0; i + 1 < parts.size(); ++i) EXPECT_EQ(parts[i]->len, 1024);
    EXPECT_EQ(parts.back()->len, c.lastDatagram) << c.size;
    for (size_t i = 0; i < parts.size(); ++i) {
      PacketHeader h = HeaderOf(*parts[i]);
      EXPECT_EQ(h.msgNo, m->MsgNo);
      EXPECT_EQ(h.index, static_cast<int16_t>(i));
      EXPECT_EQ(h.count, c.parts);
    }
  }
}

TEST_F(PacketTest, HeaderChecks) {
  const uint8_t payload[] = {1, 2, 3};
  ByteBufferPtr p = BuildPacket(5, kPacketData, 0, 1, payload, 3);
  PacketHeader h;
  // One byte short of the 20-byte header, so no field may be relied on yet.
  EXPECT_EQ(ParsePacketHeader(p->data, 19, h), kPacketTooShort);
  // The packet says 23 bytes but 22 are handed over; the length field has to match the received
  // size exactly.
  EXPECT_EQ(ParsePacketHeader(p->data, 22, h), kPacketLengthMismatch);
  // One bit is flipped in each byte in turn, on a fresh copy so that flips don't add up. A flip
  // may hit the length, the stored CRC or the bytes under it, so the test asks only for some
  // negative result, not for a particular one.
  for (int byte = 0; byte < p->len; ++byte) {
    ByteBufferPtr q = ByteBuffer::copyOf(p->data, p->len);
    q->data[byte] ^= 0x10;
    EXPECT_LT(ParsePacketHeader(q->data, static_cast<size_t>(q->len), h), 0) << "byte " << byte;
  }
}

TEST_F(PacketTest, OkEchoesNumberIndexAndCount) {
  // A null payload of length 0 is allowed and gives a bare 20-byte header. Part 2 of 5 is chosen
  // so that index and count differ and a swap would show.
  ByteBufferPtr data = BuildPacket(77, kPacketData, 2, 5, nullptr, 0);
  ByteBufferPtr ok = BuildOkPacket(HeaderOf(*data));
  PacketHeader h = HeaderOf(*ok);
  EXPECT_EQ(ok->len, 20);
  EXPECT_EQ(h.kind, kPacketOk);
  EXPECT_EQ(h.msgNo, 77);
  EXPECT_EQ(h.index, 2);
  EXPECT_EQ(h.count, 5);
}

TEST_F(PacketTest, SplittingDatagrams) {
  ByteBufferPtr a = BuildPacket(1, kPacketOk, 0, 1, nullptr, 0);
  const uint8_t payload[40] = {9};
  ByteBufferPtr b = BuildPacket(2, kPacketData, 0, 1, payload, 40);
  std::vector<uint8_t> both(a->data, a->data + a->len);
  both.insert(both.end(), b->data, b->data + b->len);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<size_t> sizes;
  };
  // After the second packet the walk reads 0x0000 as the next length. It has to stop there, since
  // a length of zero would never move it forward.
  std::vector<uint8_t> trailingZero = both;
  trailingZero.push_back(0);
  trailingZero.push_back(0);
  // The bad length costs only what follows it: the sound packet in front is still returned.
  std::vector<uint8_t> overlong(a->data, a->data + a->len);
  overlong.push_back(0x04);  // a second length of 0x04xx with only 2 bytes behind it
  overlong.push_back(0x00);
  const Case cases[] = {
      {"one packet", std::vector<uint8_t>(a->data, a->data + a->len), {20}},
      {"two packets of different lengths", both, {20, 60}},
      {"zero length ends the walk", trailingZero, {20, 60}},
      {"length past the end is dropped", overlong, {20}},
      {"empty", {}, {}},
      {"one stray byte", {0x05}, {}},
  };
  for (const Case& c : cases) {
    auto spans = SplitDatagram(c.bytes.data(), c.bytes.size());
    std::vector<size_t> sizes;
    for (auto s : spans) sizes.push_back(s.size);
    EXPECT_EQ(sizes, c.sizes) << c.name;
  }
}

// ---- the send-step decision table, in virtual time (microseconds) ----

constexpr int64_t kMs = 1000;

// Time is passed in, so nothing sleeps. The last argument of createData is the resend limit, here
// 1, which allows a first pass and one repeat. 2500 bytes make parts of 1004, 1004 and 492.
TEST_F(PacketTest, DecisionTableWalk) {
  JDMsgPtr m = MessageOfSize(2500);  // three parts
  JDPacketPtr set(JDPacketClass::createData(m.get(), ABSocketAddress("127.0.0.1", 9), 1));
  ASSERT_EQ(set->PartCount, 3);
  int64_t t = 1000 * kMs;
  EXPECT_EQ(set->Decide(t), SendDecision::Send);  // never sent
  EXPECT_EQ(HeaderOf(*set->NextDatagram(t)).index, 0);
  EXPECT_EQ(set->Decide(t), SendDecision::Send);  // parts left in this pass
  EXPECT_EQ(HeaderOf(*set->NextDatagram(t)).index, 1);
  EXPECT_EQ(HeaderOf(*set->NextDatagram(t)).index, 2);
  EXPECT_EQ(set->PassesSent, 1);
  EXPECT_EQ(set->Decide(t + 1000 * kMs), SendDecision::Wait);  // 1000 ms or less
  // Acknowledges the middle part only, so the set stays open and the second pass has a gap to step
  // over.
  set->MarkAck(1, 3);
  EXPECT_EQ(set->Decide(t + 1001 * kMs), SendDecision::Send);  // second pass
  // The wait runs from the latest pass, so the clock moves on before the second pass is sent and
  // the next wait is measured from here.
  t += 1001 * kMs;
  EXPECT_EQ(HeaderOf(*set->NextDatagram(t)).index, 0);
  EXPECT_EQ(HeaderOf(*set->NextDatagram(t)).index, 2);  // acknowledged part 1 is skipped
  EXPECT_EQ(set->PassesSent, 2);
  EXPECT_EQ(set->Decide(t + 1001 * kMs), SendDecision::TimedOut);  // passes 2 > limit 1
}

// The message has one part, so each datagram is a whole pass. Time moves in 20 ms steps and a
// repeat needs more than 1000 ms, so sends fall at 0, 1020, 2040 and so on to 10200 ms. At 11220
// ms the 11 passes exceed the limit of 10 and the set times out.
TEST_F(PacketTest, SilentPeerWithLimitTenGetsElevenPasses) {
  JDMsgPtr m = MessageOfSize(100);
  JDPacketPtr set(JDPacketClass::createData(m.get(), ABSocketAddress("127.0.0.1", 9), 10));
  int64_t t = 0;
  int sends = 0;
  // The step bound turns a set that never times out into a failed count instead of a hang.
  for (int step = 0; step < 100000; ++step, t += 20 * kMs) {
    SendDecision d = set->Decide(t);
    if (d == SendDecision::TimedOut) break;
    if (d == SendDecision::Send) {
      set->NextDatagram(t);
      ++sends;
    }
  }
  EXPECT_EQ(sends, 11);
  EXPECT_EQ(set->PassesSent, 11);
}

TEST_F(PacketTest, KeptRequestExpiresAfterTwentySeconds) {
  JDMsgPtr m = MessageOfSize(100);
  // With Keep set, a fully acknowledged set stays on, waiting, until it expires. The time counts
  // from the send at 0: 20000 ms exactly still waits, 20001 ms does not.
  m->Keep = true;
  JDPacketPtr set(JDPacketClass::createData(m.get(), ABSocketAddress("127.0.0.1", 9), 3));
  set->NextDatagram(0);
  EXPECT_TRUE(set->MarkAck(0, 1));
  EXPECT_FALSE(set->MarkAck(0, 1));  // a repeated OK completes nothing
  EXPECT_EQ(set->Decide(20000 * kMs), SendDecision::Wait);
  EXPECT_EQ(set->Decide(20001 * kMs), SendDecision::Expired);
}

// 1500 bytes make two parts. Indexes -1 and 2 lie outside 0 to 1, and a count of 3 doesn't match
// the set. The valid OK for part 0 also returns false, because true means that this very call
// completed the set.
TEST_F(PacketTest, AcknowledgementsOutOfRangeAreIgnored) {
  JDMsgPtr m = MessageOfSize(1500);
  JDPacketPtr set(JDPacketClass::createData(m.get(), ABSocketAddress("h", 1), 3));
  EXPECT_FALSE(set->MarkAck(-1, 2));
  EXPECT_FALSE(set->MarkAck(2, 2));
  EXPECT_FALSE(set->MarkAck(0, 3));
  EXPECT_FALSE(set->MarkAck(0, 2));
  EXPECT_TRUE(set->MarkAck(1, 2));
  EXPECT_TRUE(set->Acknowledged);
}

TEST_F(PacketTest, MessageWithoutBytesBuildsNoSet) {
  EXPECT_EQ(JDPacketClass::createData(nullptr, ABSocketAddress("h", 1), 3), nullptr);
}

// ---- assembly ----

struct Parts {
  // Kept beside its packets so that a test can compare the assembled bytes with the original.
  JDMsgPtr msg;
  std::vector<ByteBufferPtr> packets;
};

Parts Cut(int size) {
  Parts p;
  p.msg = MessageOfSize(size);
  p.packets = CutIntoPackets(p.msg->Bytes(), static_cast<size_t>(p.msg->Length), p.msg->MsgNo);
  return p;
}

// Does the receiver's part of the work: checks the packet, then passes the table the header and
// the payload behind its 20 bytes.
AssemblyResult AddTo(AssemblyTable& t, const ByteBuffer& packet, const ABSocketAddress& from, int64_t now,
                     ByteBufferPtr& out) {
  PacketHeader h = HeaderOf(packet);
  return t.Add(h, packet.data + 20, static_cast<size_t>(packet.len - 20), from, now, out);
}

TEST_F(PacketTest, AssemblyOutOfOrderWithRepeats) {
  Parts p = Cut(5000);
  ASSERT_EQ(p.packets.size(), 5u);
  AssemblyTable table;
  ABSocketAddress from("127.0.0.1", 4000);
  ByteBufferPtr out;
  // Part 2 is held back while 3 and 1 come twice. Were repeats counted as new parts, six arrivals
  // would pass for the five needed.
  const int order[] = {3, 1, 3, 0, 4, 1};
  for (int i : order) {
    AssemblyResult r = AddTo(table, *p.packets[static_cast<size_t>(i)], from, 0, out);
    EXPECT_NE(r, AssemblyResult::Complete);
  }
  EXPECT_EQ(table.Size(), 1u);
  EXPECT_EQ(AddTo(table, *p.packets[2], from, 0, out), AssemblyResult::Complete);
  ASSERT_FALSE(out.isNull());
  ASSERT_EQ(out->len, 5000);
  EXPECT_EQ(std::memcmp(out->data, p.msg->Bytes(), 5000), 0);
  // Completion hands the bytes over in out and removes the entry.
  EXPECT_EQ(table.Size(), 0u);
}

TEST_F(PacketTest, AssemblyKeepsSendersAndCountsApart) {
  Parts p = Cut(3000);
  AssemblyTable table;
  ByteBufferPtr out;
  // The two senders differ only in port, and that is enough to keep their parts of the same
  // message number apart.
  ABSocketAddress a("127.0.0.1", 1), b("127.0.0.1", 2);
  EXPECT_EQ(AddTo(table, *p.packets[0], a, 0, out), AssemblyResult::Stored);
  EXPECT_EQ(AddTo(table, *p.packets[1], b, 0, out), AssemblyResult::Stored);
  EXPECT_EQ(table.Size(), 2u);
  // A damaged part claiming another count does not shut the real parts out.
  ByteBufferPtr wrongCount = BuildPacket(p.msg->MsgNo, kPacketData, 2, 4, p.packets[2]->data + 20, 10);
  EXPECT_EQ(AddTo(table, *wrongCount, a, 0, out), AssemblyResult::Stored);
  // Index 3 of 3 is out of range, as indexes run from 0 to count - 1.
  ByteBufferPtr badIndex = BuildPacket(p.msg->MsgNo, kPacketData, 3, 3, nullptr, 0);
  EXPECT_EQ(AddTo(table, *badIndex, a, 0, out), AssemblyResult::Rejected);
  ByteBufferPtr noCount = BuildPacket(p.msg->MsgNo, kPacketData, 0, 0, nullptr, 0);
  EXPECT_EQ(AddTo(table, *noCount, a, 0, out), AssemblyResult::Rejected);
  EXPECT_EQ(AddTo(table, *p.packets[1], a, 0, out), AssemblyResult::Stored);
  EXPECT_EQ(AddTo(table, *p.packets[2], a, 0, out), AssemblyResult::Complete);
  ASSERT_FALSE(out.isNull());
  EXPECT_EQ(std::memcmp(out->data, p.msg->Bytes(), 3000), 0);
}

TEST_F(PacketTest, AssemblyEntriesExpireAfterTenWholeMinutes) {
  Parts p = Cut(3000);
  AssemblyTable table;
  ByteBufferPtr out;
  AddTo(table, *p.packets[0], ABSocketAddress("h", 1), 0, out);
  const int64_t minute = 60 * 1000 * kMs;
  // Age counts in whole minutes: 10 min 59 s is still ten and stays, 11 min goes. Expire returns
  // the number of entries dropped.
  EXPECT_EQ(table.Expire(10 * minute + 59 * 1000 * kMs), 0);
  EXPECT_EQ(table.Expire(11 * minute), 1);
  EXPECT_EQ(table.Size(), 0u);
}

// The table's own limits: a part count above the limit is refused, a sender's entries beyond
// its share push out its own oldest, the byte bound pushes out the oldest of all, and a single
// part never waits, however full the table is.
TEST_F(PacketTest, AssemblyKeepsItsOwnLimits) {
  AssemblyLimits limits;
  limits.maxParts = 8;
  limits.maxPerSender = 2;
  // Set well above what this test stores, so that the sender and byte limits are the ones at work.
  limits.maxEntries = 100;
  limits.maxBytes = 6 * (AssemblyTable::kEntryOverhead + AssemblyTable::kPartOverhead + 100);
  limits.maxAgeMicros = 10 * 1000 * kMs;
  AssemblyTable table(limits);
  ByteBufferPtr out;
  uint8_t payload[100] = {};
  // Stores part 0 of a message. The header is filled in by hand with its first two fields 0, since
  // Add doesn't go through ParsePacketHeader. With a count above 1 the message stays incomplete
  // and keeps its place in the table.
  auto first = [&](int64_t msgNo, int16_t count, const ABSocketAddress& from, int64_t now) {
    PacketHeader h{0, 0, msgNo, kPacketData, 0, count};
    return table.Add(h, payload, sizeof payload, from, now, out);
  };
  ABSocketAddress a("10.0.0.1", 1), b("10.0.0.2", 2), c("10.0.0.3", 3);
  EXPECT_EQ(first(1, 9, a, 0), AssemblyResult::Rejected);  // more parts than allowed
  EXPECT_EQ(first(1, 8, a, 0), AssemblyResult::Stored);
  EXPECT_EQ(first(2, 2, a, 1), AssemblyResult::Stored);
  EXPECT_EQ(first(3, 2, b, 2), AssemblyResult::Stored);
  EXPECT_EQ(first(4, 2, a, 3), AssemblyResult::Stored);  // a's oldest (1) makes room
  EXPECT_EQ(table.Size(), 3u);
  // Message 1 lost its part 0 when it was pushed out, so its part 1 opens a new entry. Sender a
  // then holds 4 and 1, and b still holds 3.
  PacketHeader second1{0, 0, 1, kPacketData, 1, 8};
  EXPECT_EQ(table.Add(second1, payload, sizeof payload, a, 4, out), AssemblyResult::Stored);  // anew
  EXPECT_EQ(table.Size(), 3u);  // ... and a's oldest (2) went for it; b kept its entry
  for (int i = 0; i < 4; ++i) first(10 + i, 2, c, 5 + i);  // c fills the byte budget
  EXPECT_LE(table.Bytes(), limits.maxBytes);
  EXPECT_GT(table.Evicted(), 0u);
  // A single part is whole at once.
  JDMsgPtr small = MessageOfSize(60);
  auto packets = CutIntoPackets(small->Bytes(), 60, small->MsgNo);
  ASSERT_EQ(AddTo(table, *packets[0], a, 10, out), AssemblyResult::Complete);
  EXPECT_EQ(out->len, 60);
  // A part larger than a packet can carry is refused.
  std::vector<uint8_t> big(kMaxPayload + 1);
  // The count of 2 is within maxParts, which leaves the one byte over kMaxPayload as the reason to
  // refuse.
  PacketHeader h{0, 0, 99, kPacketData, 0, 2};
  EXPECT_EQ(table.Add(h, big.data(), big.size(), a, 10, out), AssemblyResult::Rejected);
  // Everything expires at the limits' age.
  EXPECT_GT(table.Expire(20 * 1000 * kMs), 0);
  EXPECT_EQ(table.Size(), 0u);
  // The byte count has to come back to zero along with the entries; a remainder would shrink the
  // budget for good.
  EXPECT_EQ(table.Bytes(), 0u);
}

// The client's table takes replies of up to 256 parts and no more, and holds at most its
// byte bound of them, whatever a broken or forged server sends.
TEST_F(PacketTest, ClientAssemblyRefusesHugePartCountsAndStaysWithinItsBytes) {
  AssemblyTable table;
  ByteBufferPtr out;
  std::vector<uint8_t> payload(kMaxPayload, 1);
  // 32767 is the largest count the signed 16-bit field can hold.
  PacketHeader huge{0, 0, 5, kPacketData, 0, 32767};
  EXPECT_EQ(table.Add(huge, payload.data(), payload.size(), ABSocketAddress("h", 1), 0, out),
            AssemblyResult::Rejected);
  // Each message comes from a port of its own, so the per-sender share can't be what keeps the
  // table small.
  for (int m = 0; m < 64; ++m) {
    // Indexes stop at 254 of 256, so no message ever completes and its parts can leave the table
    // only by being pushed out.
    for (int16_t i = 0; i < 255; ++i) {
      PacketHeader h{0, 0, m, kPacketData, i, 256};
      table.Add(h, payload.data(), payload.size(), ABSocketAddress("h", static_cast<uint16_t>(m)), 0, out);
    }
  }
  EXPECT_LE(table.Bytes(), AssemblyLimits::Client().maxBytes);
  EXPECT_LE(table.Size(), AssemblyLimits::Client().maxEntries);
}

TEST_F(PacketTest, RecentMessagesRememberTheLastHundred) {
  // The messages are kept in msgs so that the same bytes can be offered a second time.
  RecentMessages recent;
  std::vector<JDMsgPtr> msgs;
  for (int i = 0; i < 101; ++i) {
    msgs.push_back(MessageOfSize(40, static_cast<uint16_t>(i)));
    EXPECT_FALSE(recent.SeenOrAdd(msgs.back()->Bytes()));
  }
  EXPECT_EQ(recent.Size(), 100u);
  EXPECT_TRUE(recent.SeenOrAdd(msgs[100]->Bytes()));
  // msgs[1] is now the oldest one remembered. It has to be asked before msgs[0], because that
  // unseen message is added again and takes a place among the hundred.
  EXPECT_TRUE(recent.SeenOrAdd(msgs[1]->Bytes()));
  EXPECT_FALSE(recent.SeenOrAdd(msgs[0]->Bytes()));  // pushed out by the 101st
}

}  // namespace
