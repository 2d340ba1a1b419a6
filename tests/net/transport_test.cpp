// The transport against a scripted peer on a simulated link in virtual time: OKs, replies,
// resends, time-outs, expiry, duplicates, delegate order and event pacing.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "SimLink.h"
#include "net/codec/Crc32.h"
#include "net/codec/PacketLayer.h"
#include "settings/Helpers.h"

using namespace varnok::net;
using nettest::RecordingDelegate;
using nettest::SimNetwork;
using nettest::SimNode;

namespace {

// The far end, driven by hand: reads what the transport sent and answers with crafted bytes.
struct Peer {
  Peer(SimNetwork& net, const std::string& host, uint16_t port) : link(net.Endpoint(host, port)) {}
  // Every datagram that has arrived, split into packets.
  std::vector<std::pair<PacketHeader, std::vector<uint8_t>>> Drain() {
    // Each datagram is taken as one packet: the first 20 bytes are the packet header and the rest
    // is payload. The EXPECT makes a datagram the parser refuses fail the test, although its bytes
    // are still collected.
    std::vector<std::pair<PacketHeader, std::vector<uint8_t>>> out;
    uint8_t buf[2048];
    ABSocketAddress from;
    // The last argument is a wait of zero, so the loop ends at the first call that returns no
    // bytes. A datagram still travelling on the link is missed, which is why the tests run some
    // rounds before draining.
    while (size_t n = link->ReceiveFrom(buf, sizeof buf, from, 0)) {
      PacketHeader h;
      EXPECT_EQ(ParsePacketHeader(buf, n, h), kPacketSound);
      out.push_back({h, std::vector<uint8_t>(buf + 20, buf + n)});
      lastFrom = from;
    }
    return out;
  }
  void Send(const ByteBuffer& b, const ABSocketAddress& to) { link->SendTo(b.data, static_cast<size_t>(b.len), to); }
  // Sends a message as data packets.
  void SendMessage(const JDMsgClass& m, const ABSocketAddress& to) {
    // The parts all carry the message's own number and go out back to back, without waiting for an
    // OK between them.
    for (auto& p : CutIntoPackets(m.Bytes(), static_cast<size_t>(m.Length), m.MsgNo)) Send(*p, to);
  }
  std::shared_ptr<nettest::SimLink> link;
  ABSocketAddress lastFrom;
};

// MakeHeader comes after the pushes because the header's digest covers the body; bytes pushed
// later would not match it. It also settles MsgNo, which the tests read afterwards to build the
// matching OK or reply.
JDMsgPtr Request(uint16_t command, int bodyBytes = 4) {
  JDMsgPtr m(JDMsgClass::create());
  for (int i = 0; i < bodyBytes; ++i) m->push(static_cast<uint8_t>(i));
  m->MakeHeader(command);
  return m;
}

// A reply belongs to a request when it carries the request's number. Tests that need no request
// pass a number of their own, and such a reply is still delivered. The int64_t parameter also
// matters: a literal 1 reaches MakeHeader as a message number and not as the flag that other calls
// pass as false.
JDMsgPtr Reply(uint16_t command, int64_t msgNo, const std::string& text = "reply") {
  JDMsgPtr m(JDMsgClass::create());
  m->push(text);
  m->MakeHeader(command, msgNo);
  return m;
}

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nettest::UseRandomSecret();
    client.manager->setComServerDelegate(&delegate);
    // Makes the peer the default server, so copySendMsg calls that name no address go to it.
    client.manager->MakeServerSocket(peer.link->Self().host, peer.link->Self().port);
    // SendMsgToServer takes no manager and works on the installed instance, so the client has to
    // be that instance before a test runs.
    ComServerManager::replaceInstance(client.manager.get());
  }
  // The instance is a bare pointer to a manager that dies with the fixture; clearing it keeps the
  // next test from reaching a destroyed object.
  void TearDown() override { ComServerManager::replaceInstance(nullptr); }
  void Rounds(int n) {
    // A round is 30 ms of virtual time by the tests' own figures: 200 rounds make 6 s and 1000
    // make 30 s. No real time is waited for.
    for (int i = 0; i < n; ++i) nettest::StepRound(net, {&client});
  }
  // Runs rounds until the delegate has seen `calls` callbacks or the virtual limit passes.
  void RunUntil(size_t calls, int maxRounds = 3000) {
    // The count is the total since the fixture was built, not the number of new callbacks, so a
    // second wait must ask for a higher figure. Reaching the limit is not a failure here: the
    // caller has to assert what arrived.
    for (int i = 0; i < maxRounds && delegate.calls.size() < calls; ++i) Rounds(1);
  }
  nettest::LogCapture log;
  // Declared ahead of client and peer because both are built from it, and members are constructed
  // in order of declaration.
  SimNetwork net{42};
  SimNode client{net, "10.0.0.1", 40000};
  Peer peer{net, "10.0.0.2", 21300};
  // Count takes the letter of a callback: 'O' for an OK, 'S' for a delivered reply, 'E' for an
  // error and 'C' for a host check answer.
  RecordingDelegate delegate;
};

TEST_F(TransportTest, RequestOkThenReply) {
  JDMsgPtr req = Request(1100);
  SendMsgToServer(req.get(), peer.link->Self());  // limit 3
  Rounds(3);
  auto got = peer.Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first.kind, kPacketData);
  EXPECT_EQ(got[0].first.msgNo, req->MsgNo);
  // The OK is built from the header that arrived, so it repeats the number and part that the
  // transport is waiting on.
  peer.Send(*BuildOkPacket(got[0].first), client.Address());
  RunUntil(1);
  ASSERT_EQ(delegate.Count('O'), 1);
  EXPECT_EQ(delegate.calls[0].command, 1100);
  EXPECT_EQ(client.manager->SendingCount(), 1u);  // kept until the reply
  peer.SendMessage(*Reply(1101, req->MsgNo), client.Address());
  RunUntil(2);
  ASSERT_EQ(delegate.Count('S'), 1);
  EXPECT_EQ(delegate.calls[1].command, 1101);
  EXPECT_EQ(delegate.calls[1].msgNo, req->MsgNo);
  EXPECT_EQ(delegate.calls[1].msg->popjdptr()->str(), "reply");
  EXPECT_EQ(client.manager->SendingCount(), 0u);
}

TEST_F(TransportTest, ReplyBeforeOkRemovesTheRequest) {
  JDMsgPtr req = Request(1200);
  client.manager->copySendMsg(req.get(), 10);
  Rounds(3);
  // Empties the link of the request itself, so that the later count sees just what was sent after
  // the reply.
  peer.Drain();
  peer.SendMessage(*Reply(1201, req->MsgNo), client.Address());
  RunUntil(1);
  EXPECT_EQ(delegate.Count('S'), 1);
  EXPECT_EQ(client.manager->SendingCount(), 0u);
  Rounds(200);  // 6 s: nothing is resent, no error follows
  EXPECT_TRUE(peer.Drain().size() <= 1u);  // only the OK of the reply
  EXPECT_EQ(delegate.calls.size(), 1u);
}

TEST_F(TransportTest, DuplicateReplyIsDeliveredOnceButAcknowledgedEachTime) {
  // No request numbered 777 was ever sent: the reply is delivered all the same, and its number
  // alone marks the second copy as a duplicate.
  JDMsgPtr reply = Reply(1301, 777);
  peer.SendMessage(*reply, client.Address());
  // The first copy has to be delivered and acknowledged before the second leaves. The second still
  // earns an OK, since a sender that repeats itself may have lost the first one.
  Rounds(10);
  peer.SendMessage(*reply, client.Address());
  Rounds(10);
  EXPECT_EQ(delegate.Count('S'), 1);
  auto oks = peer.Drain();
  ASSERT_EQ(oks.size(), 2u);
  for (auto& ok : oks) EXPECT_EQ(ok.first.kind, kPacketOk);
  EXPECT_TRUE(log.Contains("double msgno 777"));
}

TEST_F(TransportTest, EveryPartOfAMultiPartMessageIsAcknowledged) {
  JDMsgPtr reply = Reply(1401, 888, std::string(2500, 'z'));  // three parts
  peer.SendMessage(*reply, client.Address());
  Rounds(10);
  auto oks = peer.Drain();
  ASSERT_EQ(oks.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(oks[static_cast<size_t>(i)].first.kind, kPacketOk);
    EXPECT_EQ(oks[static_cast<size_t>(i)].first.index, i);
    EXPECT_EQ(oks[static_cast<size_t>(i)].first.count, 3);
  }
  ASSERT_EQ(delegate.Count('S'), 1);
  EXPECT_EQ(delegate.calls[0].msg->popjdptr()->str(), std::string(2500, 'z'));
}

TEST_F(TransportTest, MultiPartRequestCompletesOnlyWithEveryOk) {
  // 3000 body bytes and the 38 header bytes make 3038, which is cut into parts with indexes 0 to
  // 3.
  JDMsgPtr req = Request(1500, 3000);  // four parts
  client.manager->copySendMsg(req.get(), 10);
  // Eight rounds are 240 ms: enough for the four parts to arrive, yet short of the first resend,
  // so exactly four datagrams are expected.
  Rounds(8);
  auto parts = peer.Drain();
  ASSERT_EQ(parts.size(), 4u);
  // The condition i + 1 < 4 stops after index 2, so part 3 is left without its OK.
  for (size_t i = 0; i + 1 < parts.size(); ++i) peer.Send(*BuildOkPacket(parts[i].first), client.Address());
  Rounds(40);  // a resend pass carries only the part without its OK
  auto resent = peer.Drain();
  ASSERT_FALSE(resent.empty());
  // OKs are kept per part. If a resend repeated the whole message, indexes 0 to 2 would turn up
  // here again.
  for (auto& r : resent) EXPECT_EQ(r.first.index, 3);
  EXPECT_EQ(delegate.Count('O'), 0);
  peer.Send(*BuildOkPacket(parts[3].first), client.Address());
  RunUntil(1);
  EXPECT_EQ(delegate.Count('O'), 1);
}

TEST_F(TransportTest, SilentServerWithLimitTenGivesElevenPassesThenAnError) {
  JDMsgPtr req = Request(1600);
  // Limit 10 counts resends and not sends: one first pass and ten more give the 11 datagrams,
  // because this short message fits in a single packet.
  client.manager->copySendMsg(req.get(), 10);
  size_t datagrams = 0;
  for (int i = 0; i < 1000 && delegate.calls.empty(); ++i) {
    Rounds(1);
    // Draining in each round counts the datagrams but answers none of them, so the request runs
    // through its whole limit.
    datagrams += peer.Drain().size();
  }
  EXPECT_EQ(datagrams, 11u);
  ASSERT_EQ(delegate.Count('E'), 1);
  EXPECT_EQ(delegate.calls[0].code, ComServerManager::ErrTimedOut);
  EXPECT_EQ(delegate.calls[0].command, 1600);
  EXPECT_EQ(delegate.calls[0].msgNo, req->MsgNo);
  // A timed-out request also leaves the sending list, so a late answer finds nothing left to
  // complete.
  EXPECT_EQ(client.manager->SendingCount(), 0u);
}

TEST_F(TransportTest, TimeOutCountersEscalate) {
  std::vector<int> codes;
  for (int i = 0; i < 61; ++i) {
    JDMsgPtr req = Request(1700);
    // Limit 0 means one pass and no resend, so each request ends in exactly one time-out and the
    // 61 errors come quickly.
    client.manager->copySendMsg(req.get(), 0);
  }
  // The peer stays silent throughout, because an OK between two time-outs would reset the counters
  // being tested.
  RunUntil(61, 20000);
  for (auto& c : delegate.calls) codes.push_back(c.code);
  ASSERT_EQ(codes.size(), 61u);
  for (int i = 0; i < 61; ++i) {
    int expected = ComServerManager::ErrTimedOut;
    // The index starts at 0, so 19, 39 and 59 are the 20th, 40th and 60th time-outs in a row.
    // Those three report the "many" code, and the 61st moves on to the "repeated" one.
    if (i == 19 || i == 39 || i == 59) expected = ComServerManager::ErrTimedOutMany;
    if (i == 60) expected = ComServerManager::ErrTimedOutRepeated;
    EXPECT_EQ(codes[static_cast<size_t>(i)], expected) << "time-out " << i + 1;
  }
}

TEST_F(TransportTest, AnOkResetsTheTimeOutCounters) {
  // Nineteen time-outs bring the count to one short of the 20th, where the code would change.
  for (int i = 0; i < 19; ++i) {
    JDMsgPtr req = Request(1800);
    client.manager->copySendMsg(req.get(), 0);
  }
  RunUntil(19, 20000);
  JDMsgPtr answered = Request(1802);
  client.manager->copySendMsg(answered.get(), 0);
  Rounds(3);
  auto got = peer.Drain();
  ASSERT_FALSE(got.empty());
  // The drain also returns the 19 requests that went unanswered; the one to acknowledge arrived
  // last, hence back().
  peer.Send(*BuildOkPacket(got.back().first), client.Address());
  // The reply takes the request off the sending list. With just the OK it would expire later and
  // add an error of its own to the calls.
  peer.SendMessage(*Reply(1803, answered->MsgNo), client.Address());
  // 19 errors, one OK and one reply make 21 callbacks; the 22nd is then the time-out of the next
  // request.
  RunUntil(21);
  JDMsgPtr next = Request(1804);
  client.manager->copySendMsg(next.get(), 0);
  RunUntil(22, 20000);
  EXPECT_EQ(delegate.calls.back().code, ComServerManager::ErrTimedOut);  // the 20th would be -3308
}

TEST_F(TransportTest, AcknowledgedRequestWithoutReplyExpires) {
  JDMsgPtr req = Request(1900);
  client.manager->copySendMsg(req.get(), 10);
  Rounds(3);
  auto got = peer.Drain();
  ASSERT_EQ(got.size(), 1u);
  peer.Send(*BuildOkPacket(got[0].first), client.Address());
  RunUntil(1);
  // The expiry is measured from the moment the OK callback was seen, not from when the request was
  // sent.
  const int64_t acked = net.Now();
  RunUntil(2, 2000);
  ASSERT_EQ(delegate.Count('E'), 1);
  // After the OK the resend limit no longer decides the outcome: the request ends as expired, not
  // as timed out.
  EXPECT_EQ(delegate.calls[1].code, ComServerManager::ErrExpired);
  // Virtual time is in microseconds, so the window is 19 to 21 s around the 20 s expiry. The slack
  // covers the 30 ms steps and the delay before an event reaches the delegate.
  EXPECT_GE(net.Now() - acked, 19'000'000);
  EXPECT_LE(net.Now() - acked, 21'000'000);
}

TEST_F(TransportTest, RequestBuiltWithoutKeepIsDroppedAtItsOk) {
  JDMsgPtr req(JDMsgClass::create());
  // The false says that no reply is expected, so the OK alone completes the request.
  req->MakeHeader(2000, false);
  client.manager->copySendMsg(req.get(), 10);
  Rounds(3);
  auto got = peer.Drain();
  ASSERT_EQ(got.size(), 1u);
  peer.Send(*BuildOkPacket(got[0].first), client.Address());
  RunUntil(1);
  EXPECT_EQ(client.manager->SendingCount(), 0u);
  // 800 rounds are 24 s, past the 20 s expiry: an entry wrongly left in the list would show up as
  // a second callback.
  Rounds(800);
  EXPECT_EQ(delegate.calls.size(), 1u);
}

TEST_F(TransportTest, ServerErrorReplyBecomesAnErrorEvent) {
  JDMsgPtr req = Request(1340);
  client.manager->copySendMsg(req.get(), 10);
  Rounds(3);
  JDMsgPtr err(JDMsgClass::create());
  // The body is the command that failed and then its error code. The braced types choose the
  // pushed widths, which the transport reads back in this order.
  err->push(uint16_t{1340});
  err->push(int32_t{-10401});
  err->MakeHeader(8000, req->MsgNo);
  peer.SendMessage(*err, client.Address());
  RunUntil(1);
  ASSERT_EQ(delegate.Count('E'), 1);
  // The event names the failed command from the body, 1340, and not the 8000 that carried it. The
  // message number is what ends the request, even though no OK was sent.
  EXPECT_EQ(delegate.calls[0].command, 1340);
  EXPECT_EQ(delegate.calls[0].code, -10401);
  EXPECT_EQ(delegate.calls[0].msgNo, req->MsgNo);
  EXPECT_EQ(client.manager->SendingCount(), 0u);
}

TEST_F(TransportTest, DelegatesMostRecentFirstUntilConsumed) {
  RecordingDelegate older, newer;
  // A callback that returns false lets the next delegate in line have the event; one that returns
  // true ends the delivery.
  newer.consume = false;
  client.manager->setComServerDelegate(&older);
  client.manager->setComServerDelegate(&newer);
  peer.SendMessage(*Reply(2101, 1), client.Address());
  Rounds(10);
  EXPECT_EQ(newer.Count('S'), 1);
  EXPECT_EQ(older.Count('S'), 1);
  EXPECT_EQ(delegate.Count('S'), 0);  // older consumed it
  client.manager->resetComServerDelegate(&older);
  // A new number is needed here: a second message numbered 1 would be dropped as a duplicate
  // before reaching a delegate.
  peer.SendMessage(*Reply(2101, 2), client.Address());
  Rounds(10);
  EXPECT_EQ(newer.Count('S'), 2);
  EXPECT_EQ(older.Count('S'), 1);
  EXPECT_EQ(delegate.Count('S'), 1);
  // The local delegates die before the fixture's manager, so each must be unregistered before the
  // test returns.
  client.manager->resetComServerDelegate(&newer);
}

TEST_F(TransportTest, ADelegateThatReadsAndDeclinesLeavesTheBodyWholeForTheNext) {
  struct Reader : RecordingDelegate {
    std::string text;
    bool onComSuccess(JDMsgClass* m, int command, const ABSocketAddress& a, int64_t no) override {
      // Popping moves the reading position of the message. Were that position shared between
      // delegates, the second one would find the body already used up.
      StrBufferPtr s = m->popjdptr();
      text = s ? s->str() : "";
      return RecordingDelegate::onComSuccess(m, command, a, no);
    }
  } first, second;
  first.consume = false;
  client.manager->setComServerDelegate(&second);
  // Registered last and therefore asked first; swapping these two calls would let the consuming
  // delegate end the delivery at once.
  client.manager->setComServerDelegate(&first);
  peer.SendMessage(*Reply(2101, 1, "whole"), client.Address());
  Rounds(10);
  EXPECT_EQ(first.text, "whole");
  EXPECT_EQ(second.text, "whole");
  client.manager->resetComServerDelegate(&first);
  client.manager->resetComServerDelegate(&second);
}

TEST_F(TransportTest, DelegateThatRemovesAnotherDuringDeliveryIsSafe) {
  struct Remover : ComServerManagerDelegateProtocol {
    ComServerManager* m = nullptr;
    ComServerManagerDelegateProtocol* victim = nullptr;
    bool onComSuccess(JDMsgClass*, int, const ABSocketAddress&, int64_t) override {
      // Both removals happen while the manager is going through its delegates. The victim is next
      // in line and must be skipped already in this delivery, while the fixture's delegate behind
      // it is still reached.
      m->resetComServerDelegate(victim);
      m->resetComServerDelegate(this);
      return false;
    }
  } remover;
  // Needs no reset at the end of the test, because the callback takes both locals out of the list.
  RecordingDelegate victim;
  client.manager->setComServerDelegate(&victim);
  remover.m = client.manager.get();
  remover.victim = &victim;
  client.manager->setComServerDelegate(&remover);
  peer.SendMessage(*Reply(2201, 3), client.Address());
  Rounds(10);
  EXPECT_EQ(victim.Count('S'), 0);
  EXPECT_EQ(delegate.Count('S'), 1);
}

TEST_F(TransportTest, OneEventEverySecondFrame) {
  for (int64_t i = 1; i <= 3; ++i) peer.SendMessage(*Reply(2301, i), client.Address());
  net.Advance(10'000);
  // Calling the receive pass directly runs no event frames, so the three events pile up and the
  // pacing can be watched from a full queue.
  for (int i = 0; i < 10; ++i) client.manager->runReceivePass();
  ASSERT_EQ(client.manager->EventCount(), 3u);
  std::vector<size_t> seen;
  for (int frame = 0; frame < 6; ++frame) {
    client.manager->processEventFrame();
    seen.push_back(delegate.calls.size());
  }
  // One event goes out on frames 2, 4 and 6, so three queued events take six frames.
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1, 1, 2, 2, 3}));
}

TEST_F(TransportTest, HostCheckGoesToPort21201AndAnswersReachOnComCheck) {
  Peer checker(net, "10.0.0.9", ComServerManager::HostCheckPort);
  client.manager->SendAdminCheckMsgDNS("10.0.0.9");
  Rounds(3);
  auto got = checker.Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first.kind, kPacketHostCheck);
  // A host check is not kept in the sending list, so it is neither resent nor timed out.
  EXPECT_EQ(client.manager->SendingCount(), 0u);
  // The answer is a bare packet with no body: it repeats the check's number, and the address
  // passed on is that of the socket that sent it.
  checker.Send(*BuildPacket(got[0].first.msgNo, kPacketHostCheck, 0, 1, nullptr, 0), client.Address());
  RunUntil(1);
  ASSERT_EQ(delegate.Count('C'), 1);
  EXPECT_EQ(delegate.calls[0].address, checker.link->Self());
  EXPECT_EQ(delegate.calls[0].msgNo, got[0].first.msgNo);
}

TEST_F(TransportTest, HostCheckAnswersMustEchoACheckOfOurs) {
  Peer checker(net, "10.0.0.9", ComServerManager::HostCheckPort);
  // Unsolicited: nothing was checked yet.
  checker.Send(*BuildPacket(12345, kPacketHostCheck, 0, 1, nullptr, 0), client.Address());
  Rounds(3);
  EXPECT_EQ(delegate.Count('C'), 0);
  client.manager->SendAdminCheckMsgDNS("10.0.0.9");
  Rounds(3);
  auto got = checker.Drain();
  ASSERT_EQ(got.size(), 1u);
  const int64_t stamp = got[0].first.msgNo;
  checker.Send(*BuildPacket(stamp + 1, kPacketHostCheck, 0, 1, nullptr, 0), client.Address());  // wrong number
  checker.Send(*BuildPacket(stamp, kPacketHostCheck, 0, 1, nullptr, 0), client.Address());
  // The first good answer uses the check up, so an identical second one no longer matches and the
  // count stays at one.
  checker.Send(*BuildPacket(stamp, kPacketHostCheck, 0, 1, nullptr, 0), client.Address());  // a second answer
  Rounds(10);
  EXPECT_EQ(delegate.Count('C'), 1);
  EXPECT_TRUE(log.Contains("matches no check sent"));
}

TEST_F(TransportTest, AnswerToAnOldHostCheckIsDropped) {
  Peer checker(net, "10.0.0.9", ComServerManager::HostCheckPort);
  client.manager->SendAdminCheckMsgDNS("10.0.0.9");
  Rounds(3);
  auto got = checker.Drain();
  ASSERT_EQ(got.size(), 1u);
  // 61 s in microseconds. The answer repeats the right number, so its age is the one thing that
  // gets it dropped.
  net.Advance(61'000'000);
  checker.Send(*BuildPacket(got[0].first.msgNo, kPacketHostCheck, 0, 1, nullptr, 0), client.Address());
  Rounds(5);
  EXPECT_EQ(delegate.Count('C'), 0);
}

TEST_F(TransportTest, NoEventIsLostWhileTheQueueIsBusy) {
  ComServerManager::Timing quick;
  // The lock is waited for in real time, so a 1 ms limit makes each blocked pass give up quickly.
  quick.lockTimeoutMs = 1;
  ComServerManager busy(net.Endpoint("10.0.0.5", 40001), net.MakeClock(), quick);
  RecordingDelegate seen;
  busy.setComServerDelegate(&seen);
  peer.SendMessage(*Reply(2801, 21), ABSocketAddress("10.0.0.5", 40001));
  net.Advance(10'000);
  {
    auto hold = busy.lockEventQueue();  // the main thread sits on the queue
    // The passes run on a second thread so that they really compete for the lock. Joining inside
    // the block means that all five find it taken.
    std::thread receive([&] {
      for (int i = 0; i < 5; ++i) busy.runReceivePass();
    });
    receive.join();
  }
  EXPECT_TRUE(log.Contains("event queue busy"));
  for (int i = 0; i < 3; ++i) busy.runReceivePass();  // the kept event goes in on a later pass
  for (int frame = 0; frame < 4; ++frame) busy.processEventFrame();
  EXPECT_EQ(seen.Count('S'), 1);
  // Declared after the manager, this delegate is destroyed first and has to be unregistered before
  // that.
  busy.resetComServerDelegate(&seen);
}

TEST_F(TransportTest, AnOkThatFindsTheSendingListBusyIsKept) {
  ComServerManager::Timing quick;
  quick.lockTimeoutMs = 1;
  ComServerManager busy(net.Endpoint("10.0.0.6", 40002), net.MakeClock(), quick);
  RecordingDelegate seen;
  busy.setComServerDelegate(&seen);
  JDMsgPtr req(JDMsgClass::create());
  // Without a reply to wait for, the OK alone empties the sending list, so a zero SendingCount
  // shows that the OK was applied.
  req->MakeHeader(2900, false);
  busy.copySendMsg(req.get(), peer.link->Self(), 10);
  // This manager is not stepped by Rounds, so its send and receive steps are called by hand and
  // the link is advanced separately.
  busy.pushSendPacketReal();
  busy.runReceivePass();
  net.Advance(10'000);
  auto got = peer.Drain();
  ASSERT_EQ(got.size(), 1u);
  peer.Send(*BuildOkPacket(got[0].first), ABSocketAddress("10.0.0.6", 40002));
  net.Advance(10'000);
  {
    auto hold = busy.lockSendingList();
    std::thread receive([&] {
      for (int i = 0; i < 3; ++i) busy.runReceivePass();
    });
    receive.join();
  }
  EXPECT_TRUE(log.Contains("OK msgno"));
  busy.runReceivePass();  // the noted OK is applied at the next lock
  for (int frame = 0; frame < 4; ++frame) busy.processEventFrame();
  EXPECT_EQ(seen.Count('O'), 1);
  EXPECT_EQ(busy.SendingCount(), 0u);
  busy.resetComServerDelegate(&seen);
}

TEST_F(TransportTest, TwoPacketsInOneDatagramAreBothDelivered) {
  JDMsgPtr a = Reply(2401, 10, "a");
  JDMsgPtr b = Reply(2403, 11, std::string(200, 'b'));
  auto pa = CutIntoPackets(a->Bytes(), static_cast<size_t>(a->Length), a->MsgNo);
  auto pb = CutIntoPackets(b->Bytes(), static_cast<size_t>(b->Length), b->MsgNo);
  std::vector<uint8_t> both(pa[0]->data, pa[0]->data + pa[0]->len);
  // The second packet starts right where the first ends, so the receiver has to find the border
  // from the first packet's own length.
  both.insert(both.end(), pb[0]->data, pb[0]->data + pb[0]->len);
  peer.link->SendTo(both.data(), both.size(), client.Address());
  RunUntil(2);
  ASSERT_EQ(delegate.Count('S'), 2);
  EXPECT_EQ(delegate.calls[0].command, 2401);
  EXPECT_EQ(delegate.calls[1].command, 2403);
}

// A datagram from anywhere can hold hundreds of pieces (512 two-byte "packets" fit in 1024
// bytes). They must be dealt with in the pass that received them: queued one per pass they
// would hold up the OK and reply behind them for 15 s and fail a request that was answered.
TEST_F(TransportTest, StrayDatagramOfManyPiecesHoldsUpNoReply) {
  JDMsgPtr req = Request(3100);
  SendMsgToServer(req.get(), peer.link->Self());  // limit 3: four passes, about 4 s
  Rounds(3);
  auto got = peer.Drain();
  ASSERT_EQ(got.size(), 1u);
  std::vector<uint8_t> stray(1024);
  // Each pair of bytes becomes 00 02, a length of two that covers nothing but itself, so 1024
  // bytes split into 512 pieces.
  for (size_t i = 0; i < stray.size(); i += 2) stray[i + 1] = 2;
  ASSERT_EQ(SplitDatagram(stray.data(), stray.size()).size(), 512u);
  // Sent first, so its pieces stand ahead of the OK and the reply on the way in.
  peer.link->SendTo(stray.data(), stray.size(), client.Address());
  peer.Send(*BuildOkPacket(got[0].first), client.Address());
  peer.SendMessage(*Reply(3101, req->MsgNo), client.Address());
  Rounds(1000);  // 30 s of virtual time, past every resend pass and the 20 s expiry
  EXPECT_EQ(delegate.Count('E'), 0);
  EXPECT_EQ(delegate.Count('O'), 1);
  ASSERT_EQ(delegate.Count('S'), 1);
  EXPECT_EQ(delegate.calls.back().msgNo, req->MsgNo);
  EXPECT_EQ(client.manager->SendingCount(), 0u);
}

TEST_F(TransportTest, ForgedCopyDoesNotSuppressTheRealMessage) {
  JDMsgPtr real = Reply(2501, 12, "real");
  ByteBufferPtr forged = ByteBuffer::copyOf(real->Bytes(), real->Length);
  forged->data[41] ^= 0xFF;  // same 38 header bytes, different body: the digest fails
  // Cutting the altered bytes gives the packet a fresh CRC, so it passes the packet check and is
  // refused at the message digest. Message number 12 must not count as seen at that point, or the
  // real message would be dropped as a duplicate.
  auto packets = CutIntoPackets(forged->data, static_cast<size_t>(forged->len), 12);
  peer.Send(*packets[0], client.Address());
  Rounds(5);
  EXPECT_TRUE(log.Contains("ProcessRecvMsg ParseHeader error -10050"));
  peer.SendMessage(*real, client.Address());
  RunUntil(1);
  ASSERT_EQ(delegate.Count('S'), 1);
  EXPECT_EQ(delegate.calls[0].msg->popjdptr()->str(), "real");
}

TEST_F(TransportTest, DamagedPacketsAreDroppedWithoutAnEvent) {
  JDMsgPtr reply = Reply(2601, 13);
  auto packets = CutIntoPackets(reply->Bytes(), static_cast<size_t>(reply->Length), 13);
  ByteBufferPtr flipped = ByteBuffer::copyOf(packets[0]->data, packets[0]->len);
  // Byte 30 lies behind the 20-byte packet header, inside the message. The CRC is left as it was,
  // so this copy is stopped at the packet check.
  flipped->data[30] ^= 0x04;
  peer.Send(*flipped, client.Address());
  // The same flip with the CRC mended: the message digest still catches it.
  uint32_t crc = GetCRC32(flipped->data + 6, static_cast<uint32_t>(flipped->len - 6));
  // The CRC covers the packet from byte 6 on and is stored in bytes 2 to 5, highest byte first:
  // the shifts are 24, 16, 8 and 0.
  for (int i = 0; i < 4; ++i) flipped->data[2 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  peer.Send(*flipped, client.Address());
  const uint8_t garbage[] = {0x00, 0x05, 0xFF, 0xFF, 0x01};
  peer.link->SendTo(garbage, sizeof garbage, client.Address());
  Rounds(10);
  EXPECT_TRUE(delegate.calls.empty());
  EXPECT_TRUE(log.Contains("ParseHeader Error ret"));
  EXPECT_TRUE(log.Contains("ProcessRecvMsg ParseHeader error -10050"));
}

TEST_F(TransportTest, MessageThatCannotBeCutIsLoggedAndDropped) {
  // A null message has no command to report, so the log shows 0 and nothing is queued.
  client.manager->copySendMsg(nullptr, 3);
  EXPECT_EQ(client.manager->PendingCount(), 0u);
  EXPECT_TRUE(log.Contains("--- ERROR : ALLOC nullptr cmd[0]"));
}

TEST_F(TransportTest, StaleAssemblyIsDroppedAfterTenMinutes) {
  JDMsgPtr reply = Reply(2701, 14, std::string(2000, 'q'));
  auto packets = CutIntoPackets(reply->Bytes(), static_cast<size_t>(reply->Length), 14);
  // Sending just the first part leaves an assembly that can never complete.
  peer.Send(*packets[0], client.Address());
  Rounds(5);
  EXPECT_EQ(client.manager->AssemblyCount(), 1u);
  // Eleven minutes in microseconds, one past the limit; a single round is then enough to clear the
  // assembly.
  net.Advance(11LL * 60 * 1'000'000);
  Rounds(1);
  EXPECT_EQ(client.manager->AssemblyCount(), 0u);
}

}  // namespace
