#pragma once
// A simulated datagram network in virtual time: endpoints exchange datagrams with a fixed
// latency and seeded loss, duplication, reordering and bit flips; and a driver that steps
// transports side by side as if each ran its own receive thread and frame loop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "NetTestSupport.h"
#include "net/ComServerManager.h"
#include "net/DatagramLink.h"
#include "net/codec/Crc32.h"
#include "settings/Helpers.h"

namespace nettest {

class SimNetwork;

class SimLink final : public varnok::net::DatagramLink {
 public:
  SimLink(SimNetwork* net, ABSocketAddress self) : net_(net), self_(std::move(self)) {}
  bool SendTo(const uint8_t* data, size_t size, const ABSocketAddress& to) override;
  size_t ReceiveFrom(uint8_t* buffer, size_t capacity, ABSocketAddress& from, int64_t timeoutMicros) override;
  const ABSocketAddress& Self() const { return self_; }
  // Datagrams waiting for this endpoint.
  size_t Queued() const { return inbox_.size(); }

 private:
  friend class SimNetwork;
  struct Datagram {
    std::vector<uint8_t> bytes;
    ABSocketAddress from;
  };
  SimNetwork* net_;
  ABSocketAddress self_;
  std::multimap<int64_t, Datagram> inbox_;  // by due time
};

class SimNetwork {
 public:
  struct Faults {
    double loss = 0;     // each datagram dropped with this probability
    double dup = 0;      // delivered twice
    double reorder = 0;  // delayed by up to 80 ms more, so later ones overtake it
    double flip = 0;     // one random bit flipped
    bool mendCrc = false;  // a flipped packet gets a fresh CRC, as a forging peer would send it
  };

  explicit SimNetwork(uint64_t seed) : now_(std::make_shared<std::atomic<int64_t>>(1'000'000)), rng_(seed) {}

  std::shared_ptr<SimLink> Endpoint(const std::string& host, uint16_t port) {
    auto link = std::make_shared<SimLink>(this, ABSocketAddress(host, port));
    links_.push_back(link);
    return link;
  }
  std::shared_ptr<varnok::platform::Clock> MakeClock() { return std::make_shared<SteppedClock>(now_); }
  int64_t Now() const { return now_->load(); }
  void Advance(int64_t micros) { now_->fetch_add(micros); }

  // Called for every datagram sent; returning false drops it (scripted losses).
  std::function<bool(const uint8_t*, size_t, const ABSocketAddress& from, const ABSocketAddress& to)> filter;
  Faults faults;
  int64_t latencyMicros = 5000;
  long sent = 0, dropped = 0, flipped = 0;

  void Route(const uint8_t* data, size_t size, const ABSocketAddress& from, const ABSocketAddress& to) {
    ++sent;
    if (filter && !filter(data, size, from, to)) {
      ++dropped;
      return;
    }
    SimLink* target = nullptr;
    for (auto& l : links_) {
      if (l->self_ == to) target = l.get();
    }
    if (!target) return;
    int copies = Chance(faults.dup) ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
      if (Chance(faults.loss)) {
        ++dropped;
        continue;
      }
      SimLink::Datagram d{std::vector<uint8_t>(data, data + size), from};
      if (Chance(faults.flip) && size > 0) {
        std::uniform_int_distribution<size_t> bit(0, size * 8 - 1);
        size_t b = bit(rng_);
        d.bytes[b / 8] ^= static_cast<uint8_t>(1u << (b % 8));
        if (faults.mendCrc && size >= 20) {
          uint32_t crc = GetCRC32(d.bytes.data() + 6, static_cast<uint32_t>(size - 6));
          for (int i = 0; i < 4; ++i) d.bytes[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        }
        ++flipped;
      }
      int64_t due = Now() + latencyMicros + c * 3000;
      if (Chance(faults.reorder)) due += std::uniform_int_distribution<int64_t>(1000, 80000)(rng_);
      target->inbox_.emplace(due, std::move(d));
    }
  }

 private:
  bool Chance(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  std::shared_ptr<std::atomic<int64_t>> now_;
  std::mt19937_64 rng_;
  std::vector<std::shared_ptr<SimLink>> links_;
};

inline bool SimLink::SendTo(const uint8_t* data, size_t size, const ABSocketAddress& to) {
  net_->Route(data, size, self_, to);
  return true;
}

inline size_t SimLink::ReceiveFrom(uint8_t* buffer, size_t capacity, ABSocketAddress& from, int64_t) {
  auto it = inbox_.begin();
  if (it == inbox_.end() || it->first > net_->Now()) return 0;
  size_t n = std::min(capacity, it->second.bytes.size());
  std::copy(it->second.bytes.begin(), it->second.bytes.begin() + static_cast<long>(n), buffer);
  from = it->second.from;
  inbox_.erase(it);
  return n;
}

// A transport on a simulated endpoint.
struct SimNode {
  SimNode(SimNetwork& net, const std::string& host, uint16_t port)
      : link(net.Endpoint(host, port)),
        manager(std::make_unique<ComServerManager>(link, net.MakeClock(), ComServerManager::Timing{})) {}
  ABSocketAddress Address() const { return link->Self(); }
  std::shared_ptr<SimLink> link;
  std::unique_ptr<ComServerManager> manager;
};

// One round of 30 ms: a receive pass of every node and two frames of their main-thread tasks.
inline void StepRound(SimNetwork& net, const std::vector<SimNode*>& nodes) {
  for (SimNode* n : nodes) n->manager->runReceivePass();
  for (int frame = 0; frame < 2; ++frame) {
    for (SimNode* n : nodes) {
      n->manager->pushSendPacketReal();
      n->manager->processEventFrame();
    }
  }
  net.Advance(30'000);
}

// Records every delegate callback.
struct RecordingDelegate : ComServerManagerDelegateProtocol {
  struct Call {
    char kind;  // 'E' error, 'S' success, 'O' ok, 'C' check
    int command;
    int code;
    int64_t msgNo;
    ABSocketAddress address;
    JDMsgPtr msg;
  };
  bool consume = true;
  std::vector<Call> calls;
  bool onComError(JDMsgClass* m, int command, int code, int64_t no) override {
    calls.push_back({'E', command, code, no, {}, JDMsgPtr(m, true)});
    return consume;
  }
  bool onComSuccess(JDMsgClass* m, int command, const ABSocketAddress& a, int64_t no) override {
    calls.push_back({'S', command, 0, no, a, JDMsgPtr(m, true)});
    return consume;
  }
  bool onComRecvOk(JDMsgClass* m, int command, const ABSocketAddress& a, int64_t no) override {
    calls.push_back({'O', command, 0, no, a, JDMsgPtr(m, true)});
    return consume;
  }
  bool onComCheck(const ABSocketAddress& a, int64_t no) override {
    calls.push_back({'C', 0, 0, no, a, JDMsgPtr()});
    return consume;
  }
  int Count(char kind) const {
    int n = 0;
    for (const auto& c : calls) n += c.kind == kind;
    return n;
  }
};

}  // namespace nettest
