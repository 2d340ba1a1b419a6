// Two transports over real UDP sockets on 127.0.0.1 with the real clock and their receive
// threads running: brief request/reply traffic, then through a relay that flips bits.
#include <gtest/gtest.h>

#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "NetTestSupport.h"
#include "net/ComServerManager.h"

namespace {

using Clock = std::chrono::steady_clock;

// Request bodies carry a seed and the bytes it generates, so the server can tell an altered
// request from a sound one.
void FillBody(JDMsgClass& m, uint32_t seed, int bytes) {
  // The seed goes in first because BodyIsSound has to read it before it can check the bytes.
  m.push(seed);
  std::mt19937 gen(seed);
  std::vector<uint8_t> body(static_cast<size_t>(bytes));
  // The standard fixes mt19937's output for a given seed, so the receiver can generate the same
  // bytes: one draw per byte, low 8 bits kept.
  for (auto& b : body) b = static_cast<uint8_t>(gen());
  m.pushbuf(body.data(), bytes);
}

bool BodyIsSound(JDMsgClass& m) {
  uint32_t seed = m.popu32();
  ByteBufferPtr b = m.popbuf();
  // One check after both pops covers a short message, since the seed is used only once Status is
  // known to be good.
  if (!b || m.Status != JDMsgClass::StatusOk) return false;
  std::mt19937 gen(seed);
  for (int i = 0; i < b->len; ++i) {
    if (b->data[i] != static_cast<uint8_t>(gen())) return false;
  }
  return true;
}

struct Echo : ComServerManagerDelegateProtocol {
  ComServerManager* manager = nullptr;
  int altered = 0;
  std::map<int64_t, int> executions;
  bool onComSuccess(JDMsgClass* m, int command, const ABSocketAddress& from, int64_t no) override {
    // Counted per message number, so a request handed over twice shows up as 2 in Exchange.
    ++executions[no];
    if (!BodyIsSound(*m)) ++altered;
    JDMsgPtr reply(JDMsgClass::create(m->Length));
    // Everything from byte 38 on goes back as one buffer. Exchange records the same range of the
    // request, so the client can compare the two byte by byte.
    reply->pushbuf(m->Bytes() + 38, m->Length - 38);
    // The reply keeps the request's number, by which the client finds what it sent; the command
    // goes up by one, from 5000 to 5001.
    reply->MakeHeader(static_cast<uint16_t>(command + 1), no, false);
    manager->copySendMsg(reply.get(), from, 10);
    return true;
  }
};

struct Client : ComServerManagerDelegateProtocol {
  std::map<int64_t, std::vector<uint8_t>> sent;
  int ok = 0, errors = 0, altered = 0, twice = 0;
  std::map<int64_t, int> seen;
  bool onComSuccess(JDMsgClass* m, int, const ABSocketAddress&, int64_t no) override {
    // A second reply to the same number is counted apart, because ok alone would hide it.
    if (++seen[no] > 1) ++twice;
    ByteBufferPtr echoed = m->popbuf();
    auto it = sent.find(no);
    // A number that was never sent, a missing buffer and differing bytes all count as altered.
    // Such a reply still raises ok, so the wait in Exchange ends and the check on altered reports
    // it.
    if (it == sent.end() || !echoed ||
        std::vector<uint8_t>(echoed->data, echoed->data + echoed->len) != it->second) {
      ++altered;
    }
    ++ok;
    return true;
  }
  // An error is an outcome too: it frees a place in the window and counts towards the end of the
  // wait.
  bool onComError(JDMsgClass*, int, int, int64_t) override {
    ++errors;
    return true;
  }
};

struct Node {
  explicit Node(ComServerManager::Timing timing) : link(std::make_shared<varnok::net::UdpDatagramLink>()) {
    EXPECT_TRUE(link->Bind("127.0.0.1", 0));
    manager = std::make_unique<ComServerManager>(link, varnok::platform::RealClock::Shared(), timing);
  }
  ABSocketAddress Address() const { return ABSocketAddress("127.0.0.1", link->LocalPort()); }
  // Declared before the manager, so it is set up first and destroyed last.
  std::shared_ptr<varnok::net::UdpDatagramLink> link;
  std::unique_ptr<ComServerManager> manager;
};

// A UDP relay between one client and one server that flips one bit in some datagrams, as a
// noisy link would (the forging case, with fresh CRCs, runs on the simulated link).
class FlippingRelay {
 public:
  FlippingRelay(ABSocketAddress server, double rate) : server_(std::move(server)), rate_(rate) {
    socket_.bind(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    // The thread starts in the constructor body and is the last member declared, so Run() finds
    // the socket and the stop flag ready.
    thread_ = std::thread([this] { Run(); });
  }
  ~FlippingRelay() {
    // Run() waits at most 5 ms in poll before it looks at this flag again. The join has to finish
    // before the members it uses are destroyed.
    stop_ = true;
    thread_.join();
  }
  ABSocketAddress Address() const { return ABSocketAddress("127.0.0.1", socket_.address().port()); }
  std::atomic<int> flipped{0};

 private:
  void Run() {
    // A fixed seed repeats the same draws in each run, though which datagram meets which draw
    // still depends on timing.
    std::mt19937 rng(7);
    Poco::Net::SocketAddress serverAddress(server_.host, server_.port);
    Poco::Net::SocketAddress client;
    bool haveClient = false;
    uint8_t buf[2048];
    while (!stop_) {
      if (!socket_.poll(Poco::Timespan(5000), Poco::Net::Socket::SELECT_READ)) continue;
      Poco::Net::SocketAddress from;
      int n = socket_.receiveFrom(buf, sizeof buf, from);
      if (n <= 0) continue;
      if (std::uniform_real_distribution<double>(0, 1)(rng) < rate_) {
        // Picks one of the n * 8 bits. Bit 19, for instance, lies in byte 2 and is flipped with
        // the mask 1 << 3.
        int bit = static_cast<int>(rng() % static_cast<uint32_t>(n * 8));
        buf[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        ++flipped;
      }
      // Datagrams in both directions may be flipped. A sender other than the server is taken as
      // the client, and its address is kept for the way back; until one is known, datagrams from
      // the server are dropped.
      if (from == serverAddress) {
        if (haveClient) socket_.sendTo(buf, n, client);
      } else {
        client = from;
        haveClient = true;
        socket_.sendTo(buf, n, serverAddress);
      }
    }
  }
  ABSocketAddress server_;
  double rate_;
  Poco::Net::DatagramSocket socket_{Poco::Net::SocketAddress::IPv4};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override { nettest::UseRandomSecret(); }
  nettest::LogCapture quiet{false};

  // Sends `count` requests of `bytes` body bytes (window 4) and runs both main threads until
  // every request has an outcome or the bounded wait ends.
  void Exchange(Node& client, Node& server, const ABSocketAddress& to, int count, int bytes,
                std::chrono::seconds limit) {
    // Echo replies through this pointer, so it is set before the server can hand over a request.
    echo.manager = server.manager.get();
    server.manager->setComServerDelegate(&echo);
    client.manager->setComServerDelegate(&app);
    client.manager->startThread();
    server.manager->startThread();
    const auto deadline = Clock::now() + limit;
    int started = 0;
    while (app.ok + app.errors < count && Clock::now() < deadline) {
      // Requests without an outcome stay below 4. With 7 started, 3 answered and 1 failed, 3 are
      // open and one more may start.
      while (started < count && started - app.ok - app.errors < 4) {
        JDMsgPtr req(JDMsgClass::create(bytes + 8));
        FillBody(*req, static_cast<uint32_t>(1000 + started), bytes);
        req->MakeHeader(5000);
        // MakeHeader comes first because MsgNo is the key under which the expected echo is stored.
        app.sent[req->MsgNo].assign(req->Bytes() + 38, req->Bytes() + req->Length);
        client.manager->copySendMsg(req.get(), to, 10);
        ++started;
      }
      // This one thread plays the main thread of both sides, so each turn sends and delivers for
      // the client and then for the server.
      for (ComServerManager* m : {client.manager.get(), server.manager.get()}) {
        m->pushSendPacketReal();
        m->processEventFrame();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    client.manager->stopThread();
    server.manager->stopThread();
    EXPECT_EQ(app.ok + app.errors, count) << "bounded wait ended";
    EXPECT_EQ(app.twice, 0);
    EXPECT_EQ(app.altered, 0);
    EXPECT_EQ(echo.altered, 0);
    // Retries must not run a request twice: each number the server saw was executed exactly once.
    for (auto& [no, n] : echo.executions) EXPECT_EQ(n, 1);
  }
  Echo echo;
  Client app;
};

TEST_F(LoopbackTest, OnePartExchangesWithTheDefaultTiming) {
  Node client{ComServerManager::Timing{}};
  Node server{ComServerManager::Timing{}};
  Exchange(client, server, server.Address(), 12, 100, std::chrono::seconds(20));
  EXPECT_EQ(app.ok, 12);
}

TEST_F(LoopbackTest, RequestToAHostNameMeetsItsOkAndReply) {
  ComServerManager::Timing fast{2, 1, 1, 50};
  Node client{fast};
  Node server{fast};
  Exchange(client, server, ABSocketAddress("localhost", server.link->LocalPort()), 4, 100, std::chrono::seconds(10));
  EXPECT_EQ(app.ok, 4);
  EXPECT_EQ(app.errors, 0);
  EXPECT_EQ(client.manager->SendingCount(), 0u);  // each reply cleared its request
}

TEST_F(LoopbackTest, LargeMessagesWithAFastLoop) {
  ComServerManager::Timing fast{2, 1, 1, 50};
  Node client{fast};
  Node server{fast};
  Exchange(client, server, server.Address(), 6, 20000, std::chrono::seconds(20));
  EXPECT_EQ(app.ok, 6);
}

TEST_F(LoopbackTest, BitFlippingPeerNeverDeliversAnAlteredMessage) {
  ComServerManager::Timing fast{2, 1, 1, 50};
  Node client{fast};
  Node server{fast};
  // About one datagram in five is altered, on the way out as well as back.
  FlippingRelay relay(server.Address(), 0.2);
  Exchange(client, server, relay.Address(), 16, 1500, std::chrono::seconds(20));
  // Shows that the relay really interfered; without flips the checks on altered messages would
  // prove nothing.
  EXPECT_GT(relay.flipped.load(), 5);
  // One of the 16 requests may end as an error. Exchange has already checked that all have an
  // outcome and that none was altered.
  EXPECT_GE(app.ok, 15);
  std::printf("relay flipped %d datagrams; %d ok, %d errors\n", relay.flipped.load(), app.ok, app.errors);
}

}  // namespace
