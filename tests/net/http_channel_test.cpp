// The HTTP channel against a small web server on loopback: a JSON reply, a malformed reply, a
// refused connection, the order of the queue and of the delegates, and the reply getters.
#include <gtest/gtest.h>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/HttpServerManager.h"
#include "platform/core/Log.h"

namespace {

using namespace std::chrono_literals;

// What the web server saw of one request.
struct Seen {
  std::string method, uri, contentType, body, keepAlive;
  // Stays -1 until a request's Content-Length is recorded.
  long long contentLength = -1;
};

// Handlers run on the web server's threads while the tests read gSeen on their own, so both sides
// take this mutex.
std::mutex gSeenMutex;
std::vector<Seen> gSeen;

// Replies by path: /ok a JSON object, /bad text that is no JSON, /array a JSON array,
// /echo an object carrying the body it received.
class Handler : public Poco::Net::HTTPRequestHandler {
 public:
  // Reads the whole body and records the request before it sends the reply. A test that has
  // received its reply can therefore rely on finding the request in gSeen.
  void handleRequest(Poco::Net::HTTPServerRequest& req, Poco::Net::HTTPServerResponse& resp) override {
    Seen s;
    s.method = req.getMethod();
    s.uri = req.getURI();
    s.contentType = req.getContentType();
    s.contentLength = static_cast<long long>(req.getContentLength());
    s.keepAlive = req.get("Connection", "");
    Poco::StreamCopier::copyToString(req.stream(), s.body);
    {
      std::lock_guard<std::mutex> lock(gSeenMutex);
      gSeen.push_back(s);
    }
    std::string reply;
    // Each member of this object exercises one conversion of the getters: "big" is 2^32 - 1, which
    // fits 32 unsigned bits but not signed ones, and "huge" fits neither.
    if (s.uri == "/ok") {
      reply = R"({"cmd": 7001, "status": 1, "name": "Kim", "big": 4294967295, "neg": -5,
                  "text_num": "42", "real": 2.5, "huge": 99999999999, "nothing": null, "list": [1,2]})";
    } else if (s.uri == "/bad") {
      reply = "<html>not json</html>";
    } else if (s.uri == "/array") {
      reply = "[1, 2, 3]";
    } else {
      // The body is put into the JSON text as it is, so requests that reach this branch carry
      // plain words without quotes or backslashes.
      reply = "{\"cmd\": 1, \"status\": 2, \"echo\": \"" + s.body + "\"}";
    }
    resp.setContentType("application/json");
    resp.setContentLength(static_cast<std::streamsize>(reply.size()));
    resp.send() << reply;
  }
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  // The server takes ownership of the returned handler and deletes it after the request.
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    return new Handler;
  }
};

// A delegate that keeps what it is given and answers with a fixed value; true ends the walk
// through the delegates, false passes the message on.
class Recorder : public HttpServerManagerDelegateProtocol {
 public:
  explicit Recorder(bool consume) : consume_(consume) {}
  bool onHttpSuccess(HttpMsgClass* message) override {
    // The message is kept beyond the callback so that the test can read it later. The test holds
    // its own pointer to the same object, so this one has to count as a further owner.
    seen.push_back(HttpMsgPtr(message, true));
    return consume_;
  }
  std::vector<HttpMsgPtr> seen;

 private:
  bool consume_;
};

class HttpChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(gSeenMutex);
      gSeen.clear();
    }
    // Port 0 lets the system choose a free port, which is read back from the socket for the
    // manager below.
    socket_ = Poco::Net::ServerSocket(Poco::Net::SocketAddress("127.0.0.1", 0));
    auto* params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(2);
    // The server takes ownership of the factory and of params, so neither is deleted here.
    server_ = std::make_unique<Poco::Net::HTTPServer>(new Factory, socket_, params);
    server_->start();
    HttpServerManager::Timing timing;
    timing.passSleepMs = 1;
    timing.ioTimeoutMs = 5000;
    manager_ = std::make_unique<HttpServerManager>("127.0.0.1", socket_.address().port(), nullptr, timing);
  }
  void TearDown() override {
    // The manager goes first, so it is no longer using the server when that is stopped.
    // stopAll(true) also ends connections that are still open.
    manager_.reset();
    server_->stopAll(true);
    server_.reset();
  }

  // Runs the delivery task frame by frame until n events were delivered (bounded).
  void DeliverAll(size_t n, const Recorder& r) {
    // The bound keeps a lost reply from hanging the run. The loop ends without failing at the
    // deadline, so callers check the count themselves.
    auto until = std::chrono::steady_clock::now() + 10s;
    while (r.seen.size() < n && std::chrono::steady_clock::now() < until) {
      manager_->processEventFrame();
      std::this_thread::sleep_for(1ms);
    }
  }

  Poco::Net::ServerSocket socket_;
  std::unique_ptr<Poco::Net::HTTPServer> server_;
  std::unique_ptr<HttpServerManager> manager_;
};

TEST_F(HttpChannel, AJsonReplyReachesTheDelegateWithItsMembers) {
  Recorder r(true);
  manager_->setComServerDelegate(&r);
  HttpMsgPtr msg(new HttpMsgClass("/ok", "user=kim&level=3"));
  manager_->startThread();
  manager_->pushSendPacket(msg.get());
  DeliverAll(1, r);
  // The worker is stopped before the checks, so an ASSERT that returns early does not leave it
  // running.
  manager_->stopThread();
  ASSERT_EQ(r.seen.size(), 1u);
  HttpMsgClass* m = r.seen[0].get();
  // The reply is stored in the request's own object, and that object is what the delegate
  // receives.
  EXPECT_EQ(m, msg.get());
  EXPECT_FALSE(m->HasError());
  EXPECT_EQ(m->GetMsgCommand(), 7001);
  EXPECT_EQ(m->GetMsgStatus(), 1);
  EXPECT_EQ(m->GetStrValue("name"), "Kim");
  EXPECT_EQ(m->GetUInt32Value("big"), 4294967295u);
  EXPECT_EQ(m->GetInt32Value("big"), 0) << "out of range for 32 signed bits";
  EXPECT_EQ(m->GetInt32Value("neg"), -5);
  // A negative value is out of range for the unsigned getter and reads as 0; it does not wrap to
  // 4294967291.
  EXPECT_EQ(m->GetUInt32Value("neg"), 0u);
  EXPECT_EQ(m->GetInt32Value("text_num"), 42);
  // A fraction is cut: 2.5 reads as 2.
  EXPECT_EQ(m->GetInt32Value("real"), 2);
  EXPECT_EQ(m->GetInt32Value("huge"), 0);
  // Null, a list and an absent member all read as 0, so a caller cannot tell them from a real 0 by
  // the getter alone.
  EXPECT_EQ(m->GetInt32Value("nothing"), 0);
  EXPECT_EQ(m->GetStrValue("nothing"), "");
  EXPECT_EQ(m->GetInt32Value("list"), 0);
  EXPECT_EQ(m->GetInt32Value("absent"), 0);
  EXPECT_EQ(m->GetStrValue("absent"), "");
  EXPECT_EQ(m->GetStrValue("status"), "1");

  std::lock_guard<std::mutex> lock(gSeenMutex);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].method, "POST");
  EXPECT_EQ(gSeen[0].uri, "/ok");
  EXPECT_EQ(gSeen[0].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(gSeen[0].body, "user=kim&level=3");
  EXPECT_EQ(gSeen[0].contentLength, 16);
  EXPECT_EQ(gSeen[0].keepAlive, "Close") << "one session per request: the session's choice wins";
  // r lives on this test's stack while the manager lives until TearDown, so it is taken off the
  // list before it goes away.
  manager_->resetComServerDelegate(&r);
}

TEST_F(HttpChannel, AMalformedReplyIsDeliveredWithItsErrorFlag) {
  Recorder r(true);
  manager_->setComServerDelegate(&r);
  std::vector<std::string> lines;
  // The sink writes to a local vector by reference, and lines may come from more than one thread,
  // hence the lock. It is removed below before the vector is read.
  varnok::platform::SetLogSink([&](const std::string& line) {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    lines.push_back(line);
  });
  HttpMsgPtr bad(new HttpMsgClass("/bad", ""));
  // An array is valid JSON, but a reply must be an object, so it is flagged like the text that
  // does not parse.
  HttpMsgPtr array(new HttpMsgClass("/array", ""));
  // SendMsg does the exchange on the calling thread, so no worker is started; only the delivery is
  // left to the frames.
  manager_->SendMsg(bad.get());
  manager_->SendMsg(array.get());
  DeliverAll(2, r);
  varnok::platform::SetLogSink({});
  ASSERT_EQ(r.seen.size(), 2u);
  for (const HttpMsgPtr& m : r.seen) {
    EXPECT_TRUE(m->HasError()) << m->Path();
    EXPECT_EQ(m->GetMsgCommand(), 0);
    // The array's elements must not become readable as members named by their index.
    EXPECT_EQ(m->GetStrValue("0"), "");
  }
  // The raw text stays available after parsing has failed.
  EXPECT_EQ(bad->ResultText(), "<html>not json</html>");
  bool logged = false;
  for (const std::string& l : lines) logged = logged || l.find("JSONException") != std::string::npos;
  EXPECT_TRUE(logged);
  manager_->resetComServerDelegate(&r);
}

TEST_F(HttpChannel, ARefusedConnectionSetsTheErrorFlagAndPostsNothing) {
  // The probe takes a free port, notes its number and closes it, so that nothing listens there
  // when the manager connects.
  uint16_t closedPort = 0;
  {
    Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
    closedPort = probe.address().port();
    probe.close();
  }
  HttpServerManager::Timing timing;
  timing.ioTimeoutMs = 2000;
  HttpServerManager refused("127.0.0.1", closedPort, nullptr, timing);
  HttpMsgPtr msg(new HttpMsgClass("/ok", "a=1"));
  refused.SendMsg(msg.get());
  // The failure is visible on the message as soon as SendMsg returns, and no event is queued, so
  // delegates hear nothing of it.
  EXPECT_TRUE(msg->HasError());
  EXPECT_EQ(refused.EventCount(), 0u);

  // An empty host ends the same way as a refused connection.
  HttpServerManager noHost("", 80, nullptr, timing);
  HttpMsgPtr other(new HttpMsgClass("/ok", ""));
  noHost.SendMsg(other.get());
  EXPECT_TRUE(other->HasError());
  EXPECT_EQ(noHost.EventCount(), 0u);
}

TEST_F(HttpChannel, TheWorkerTakesTheNewestRequestFirst) {
  Recorder r(true);
  manager_->setComServerDelegate(&r);
  for (const char* body : {"first", "second", "third"}) {
    HttpMsgPtr m(new HttpMsgClass("/echo", body));
    // m goes out of scope at the end of each turn, so the queue must keep the message alive by
    // itself.
    manager_->pushSendPacket(m.get());
  }
  EXPECT_EQ(manager_->QueueCount(), 3u);
  // The passes are run by hand after all three requests are queued. With the worker thread
  // running, "first" could be sent before "third" was pushed.
  for (int k = 0; k < 3; ++k) manager_->runWorkerPass();
  DeliverAll(3, r);
  ASSERT_EQ(r.seen.size(), 3u);
  EXPECT_EQ(r.seen[0]->GetStrValue("echo"), "third");
  EXPECT_EQ(r.seen[1]->GetStrValue("echo"), "second");
  EXPECT_EQ(r.seen[2]->GetStrValue("echo"), "first");
  manager_->resetComServerDelegate(&r);
}

TEST_F(HttpChannel, DeliveryWalksTheDelegatesNewestFirstUntilOneConsumes) {
  // Only the oldest consumes, and it is asked last, so all three see the first message.
  Recorder older(true), middle(false), newest(false);
  manager_->setComServerDelegate(&older);
  manager_->setComServerDelegate(&middle);
  manager_->setComServerDelegate(&newest);
  HttpMsgPtr m(new HttpMsgClass("/ok", ""));
  manager_->SendMsg(m.get());
  ASSERT_EQ(manager_->EventCount(), 1u);
  manager_->processEventFrame();  // takes the event and holds it
  EXPECT_TRUE(newest.seen.empty());
  manager_->processEventFrame();  // delivers it
  EXPECT_EQ(newest.seen.size(), 1u);
  EXPECT_EQ(middle.seen.size(), 1u);
  EXPECT_EQ(older.seen.size(), 1u);

  // Removing a delegate from the middle must leave the others in order. The consumer added next is
  // the newest and ends the walk at once, so the other counts stay at 1.
  manager_->resetComServerDelegate(&middle);
  Recorder consumer(true);
  manager_->setComServerDelegate(&consumer);
  HttpMsgPtr n(new HttpMsgClass("/ok", ""));
  manager_->SendMsg(n.get());
  manager_->processEventFrame();
  manager_->processEventFrame();
  EXPECT_EQ(consumer.seen.size(), 1u);
  EXPECT_EQ(newest.seen.size(), 1u) << "the newest consumer stops the walk";
  EXPECT_EQ(middle.seen.size(), 1u);
  manager_->resetComServerDelegate(&consumer);
  manager_->resetComServerDelegate(&newest);
  manager_->resetComServerDelegate(&older);
}

TEST(HttpMsg, ParsingAndLiveCount) {
  // The count covers the whole process, so the test compares against its value at the start.
  int before = HttpMsgClass::LiveCount();
  {
    HttpMsgPtr m(new HttpMsgClass("/p", "b"));
    EXPECT_EQ(HttpMsgClass::LiveCount(), before + 1);
    // A member that does not convert is no parse error: "12x" reads as 0 with the flag clear, and
    // true reads as 1.
    m->SetResultJSon(R"({"cmd": "12x", "status": true})");
    EXPECT_FALSE(m->HasError());
    EXPECT_EQ(m->GetMsgCommand(), 0) << "a text that is not a whole number";
    EXPECT_EQ(m->GetMsgStatus(), 1);
    // The text breaks off before the closing brace. The 5 already read must not show through, so
    // the command is 0.
    m->SetResultJSon("{\"cmd\": 5");
    EXPECT_TRUE(m->HasError());
    EXPECT_EQ(m->GetMsgCommand(), 0);
    m->SetResultJSon(std::string(1000, '[') + std::string(1000, ']'));
    EXPECT_TRUE(m->HasError()) << "nesting beyond the parser's depth is refused, not recursed";
    m->SetResultJSon("{\"cmd\": 9}");
    EXPECT_FALSE(m->HasError()) << "a new reply clears the flag";
    EXPECT_EQ(m->GetMsgCommand(), 9);
  }
  // Parsing several replies, failed ones included, must leave no reference behind that keeps the
  // message alive.
  EXPECT_EQ(HttpMsgClass::LiveCount(), before);
}

}  // namespace
