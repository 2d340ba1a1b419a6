#pragma once
// Request/reply traffic between a client transport and an echo server transport over a lossy
// simulated link, in virtual time with a fixed seed; checks that nothing is delivered twice or
// altered, that every reply meets its own request, and that every failure is an error event.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "SimLink.h"

namespace nettest {

// The server side: answers every request with command + 1, the request's number and the
// request's body echoed, and counts how often each request number was executed.
struct EchoServer : ComServerManagerDelegateProtocol {
  ComServerManager* manager = nullptr;
  int resends = 10;
  std::map<int64_t, int> executions;
  bool onComSuccess(JDMsgClass* m, int command, const ABSocketAddress& from, int64_t no) override {
    ++executions[no];
    JDMsgPtr reply(JDMsgClass::create(m->Length));
    reply->pushbuf(nullptr, 0);  // marks the echo
    const uint8_t* body = m->Bytes() + 38;
    int left = m->Length - 38;
    while (left > 0) {
      int n = left > 30000 ? 30000 : left;
      reply->pushbuf(body, n);
      body += n;
      left -= n;
    }
    reply->MakeHeader(static_cast<uint16_t>(command + 1), no, false);
    manager->copySendMsg(reply.get(), from, resends);
    return true;
  }
};

struct ExchangeResult {
  int requests = 0, successes = 0, errors = 0, late = 0, unanswered = 0;
  int commandAltered = 0;  // the command is outside the digest; only a forged CRC can change it
  std::map<int, int> codes;
  double expectedFailureRate = 0;
};

// The client side: keeps `window` requests in flight until `total` have an outcome.
struct ExchangeClient : ComServerManagerDelegateProtocol {
  struct Pending {
    std::vector<uint8_t> body;
    bool done = false;
  };
  std::map<int64_t, Pending> sent;
  std::set<int64_t> succeeded;
  ExchangeResult result;
  bool onComSuccess(JDMsgClass* m, int command, const ABSocketAddress&, int64_t no) override {
    auto it = sent.find(no);
    EXPECT_NE(it, sent.end()) << "reply to a request never sent: " << no;
    if (it == sent.end()) return true;
    if (command != 5001) ++result.commandAltered;
    EXPECT_TRUE(succeeded.insert(no).second) << "delivered twice: " << no;
    // The echoed body must be exactly the request's.
    EXPECT_TRUE(m->popbuf().isNull());
    std::vector<uint8_t> echoed;
    while (m->Remaining() > 0) {
      ByteBufferPtr b = m->popbuf();
      if (!b) break;
      echoed.insert(echoed.end(), b->data, b->data + b->len);
    }
    EXPECT_EQ(m->Status, JDMsgClass::StatusOk);
    EXPECT_TRUE(echoed == it->second.body) << "altered reply to " << no;
    if (it->second.done) {
      ++result.late;  // an error was already reported for it
    } else {
      ++result.successes;
    }
    it->second.done = true;
    return true;
  }
  bool onComError(JDMsgClass*, int command, int code, int64_t no) override {
    if (command != 5000) ++result.commandAltered;
    auto it = sent.find(no);
    EXPECT_NE(it, sent.end());
    if (it == sent.end() || it->second.done) return true;
    it->second.done = true;
    ++result.errors;
    ++result.codes[code];
    return true;
  }
  bool onComRecvOk(JDMsgClass*, int, const ABSocketAddress&, int64_t) override { return true; }
  int InFlight() const { return static_cast<int>(sent.size()) - result.successes - result.errors; }
};

// Runs `total` exchanges of messages of `size` bytes at loss p with 5 % duplication and 10 %
// reordering; resend limit `limit`, `window` requests in flight. The client's loop takes in
// one datagram per pass, so multi-part traffic in both directions at once saturates it; the
// screens send one request at a time, and multi-part runs use a window of 1.
// Optional bit flips (`flip` of the datagrams, with mended CRCs when `mendCrc`).
inline ExchangeResult RunExchanges(int total, int size, double loss, uint64_t seed, int limit = 10, int window = 4,
                                   double flip = 0, bool mendCrc = false) {
  LogCapture quiet(false);
  SimNetwork net(seed);
  net.faults.loss = loss;
  net.faults.dup = 0.05;
  net.faults.reorder = 0.10;
  net.faults.flip = flip;
  net.faults.mendCrc = mendCrc;
  SimNode client(net, "10.0.0.1", 40000);
  SimNode server(net, "10.0.0.2", 21300);
  ExchangeClient app;
  EchoServer echo;
  echo.manager = server.manager.get();
  echo.resends = limit;
  client.manager->setComServerDelegate(&app);
  server.manager->setComServerDelegate(&echo);
  std::mt19937 rng(static_cast<uint32_t>(seed));

  int started = 0;
  int64_t lastOutcomeAt = net.Now();
  int lastDone = 0;
  while (true) {
    while (started < total && app.InFlight() < window) {
      JDMsgPtr req(JDMsgClass::create(size));
      std::vector<uint8_t> body(static_cast<size_t>(size - 38 - 2 * ((size - 38 + 29999) / 30000)));
      for (size_t i = 0; i < body.size(); i += 4) {
        uint32_t r = rng();
        for (size_t j = i; j < i + 4 && j < body.size(); ++j, r >>= 8) body[j] = static_cast<uint8_t>(r);
      }
      const uint8_t* p = body.data();
      size_t left = body.size();
      while (left > 0) {
        size_t n = left > 30000 ? 30000 : left;
        req->pushbuf(p, static_cast<int>(n));
        p += n;
        left -= n;
      }
      req->MakeHeader(5000);
      // The server echoes the request's encoded body.
      app.sent[req->MsgNo].body.assign(req->Bytes() + 38, req->Bytes() + req->Length);
      client.manager->copySendMsg(req.get(), server.Address(), limit);
      ++started;
    }
    StepRound(net, {&client, &server});
    int done = app.result.successes + app.result.errors;
    if (done != lastDone) {
      lastDone = done;
      lastOutcomeAt = net.Now();
    }
    if (done >= total) break;
    // Never a hang: some outcome must come within the 20 s expiry plus every resend pass.
    if (net.Now() - lastOutcomeAt > int64_t{(limit + 2) * 2 + 25} * 1'000'000 * 4) {
      ADD_FAILURE() << "no outcome for a long virtual time; in flight " << app.InFlight();
      break;
    }
  }
  // Let late replies and stray copies drain.
  for (int i = 0; i < 2000; ++i) StepRound(net, {&client, &server});
  app.result.requests = started;
  app.result.unanswered = total - app.result.successes - app.result.errors;
  for (auto& [no, count] : echo.executions) EXPECT_EQ(count, 1) << "executed twice: " << no;
  client.manager->resetComServerDelegate(&app);
  server.manager->resetComServerDelegate(&echo);

  // With limit L and loss p a k-part message fails with probability about k(1-(1-p)^2)^L;
  // an exchange carries the request and the reply.
  const int k = varnok::net::PartCountFor(static_cast<size_t>(size));
  const double q = 1.0 - (1.0 - loss) * (1.0 - loss);
  app.result.expectedFailureRate = std::min(1.0, 2.0 * k * std::pow(q, limit));
  return app.result;
}

inline void ExpectWithinResendLimit(const ExchangeResult& r, int total) {
  EXPECT_EQ(r.unanswered, 0);
  EXPECT_EQ(r.commandAltered, 0);
  EXPECT_EQ(r.successes + r.errors, total);
  const double allowed = 3.0 * r.expectedFailureRate * total + 3.0;
  EXPECT_LE(r.errors, allowed) << "expected rate " << r.expectedFailureRate;
  for (auto& [code, n] : r.codes) {
    EXPECT_TRUE(code == ComServerManager::ErrTimedOut || code == ComServerManager::ErrExpired ||
                code == ComServerManager::ErrTimedOutMany || code == ComServerManager::ErrTimedOutRepeated)
        << code;
  }
  std::string codes;
  for (auto& [code, n] : r.codes) codes += " " + std::to_string(code) + "x" + std::to_string(n);
  std::printf("exchanges %d ok %d errors %d (late replies %d) expected failure rate %.5f codes:%s\n", total,
              r.successes, r.errors, r.late, r.expectedFailureRate, codes.c_str());
}

}  // namespace nettest
