#pragma once
// A bare datagram client for the server tests: sends a message as its packets and collects
// one reply message, acknowledging it the way the client transport does.
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "net/codec/PacketLayer.h"

namespace varnok::server::testkit {

class RawClient {
 public:
  RawClient() : socket_(Poco::Net::SocketAddress("127.0.0.1", 0), false) {
    socket_.setReceiveTimeout(Poco::Timespan(0, 20000));
  }
  void Send(const uint8_t* data, size_t n, uint16_t port) {
    socket_.sendTo(data, static_cast<int>(n), Poco::Net::SocketAddress("127.0.0.1", port));
  }
  void SendMessage(const JDMsgClass& m, uint16_t port) {
    for (const auto& p : varnok::net::CutIntoPackets(m.Bytes(), m.Length, m.MsgNo)) Send(p->data, p->len, port);
  }
  // Collects data packets for msgNo (acknowledging the first) until a whole message is in.
  // With `stop`, gives up 30 ms after *stop becomes true (the peer is known to be gone).
  std::vector<uint8_t> AwaitMessage(int64_t msgNo, int* oks = nullptr, int waitMs = 3000,
                                    const std::atomic<bool>* stop = nullptr) {
    std::map<int, std::vector<uint8_t>> parts;
    int count = -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool stopping = false;
    while (std::chrono::steady_clock::now() < end) {
      if (stop != nullptr && !stopping && stop->load()) {
        stopping = true;
        end = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(30));
      }
      uint8_t buf[2048];
      Poco::Net::SocketAddress from;
      int n = 0;
      try {
        n = socket_.receiveFrom(buf, sizeof buf, from);
      } catch (const Poco::TimeoutException&) {
        continue;
      }
      varnok::net::PacketHeader h;
      if (varnok::net::ParsePacketHeader(buf, n, h) != varnok::net::kPacketSound) continue;
      if (h.kind == varnok::net::kPacketOk) {
        if (oks) ++*oks;
        continue;
      }
      if (h.kind != varnok::net::kPacketData || h.msgNo != msgNo) continue;
      count = h.count;
      parts[h.index].assign(buf + 20, buf + n);
      if (static_cast<int>(parts.size()) == count) {
        ByteBufferPtr ok = varnok::net::BuildOkPacket(h);
        Send(ok->data, ok->len, from.port());
        std::vector<uint8_t> all;
        for (auto& [i, p] : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
      }
    }
    return {};
  }

 private:
  Poco::Net::DatagramSocket socket_;
};


}  // namespace varnok::server::testkit
