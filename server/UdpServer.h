#pragma once
// The server's datagram side: the service, router, host-check and main-server sockets, the
// packet layer (acknowledge every data packet, assemble multi-part messages), the reply
// cache that answers a repeated request with its stored reply instead of a second
// execution, and resending of replies and pushes until the client acknowledges them.
// One thread runs everything; the loop is not throttled.
#include <Poco/Net/DatagramSocket.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/MessageAssembly.h"
#include "net/PacketLayer.h"
#include "platform/core/Clock.h"
#include "server/CommandTable.h"
#include "server/ServerConfig.h"

namespace varnok::server {

// Counters for logs, tests and the benchmark.
struct UdpServerStats {
  uint64_t datagrams = 0;
  uint64_t badPackets = 0;
  uint64_t badMessages = 0;
  uint64_t executed = 0;
  uint64_t repliesFromCache = 0;
  uint64_t resends = 0;
};

class UdpServer {
 public:
  UdpServer(const ServerConfig& config, CommandTable& table,
            std::shared_ptr<platform::Clock> clock);
  ~UdpServer();

  // Binds every socket; port 0 in the configuration takes an ephemeral port. Throws
  // Poco::Exception when an address cannot be bound.
  void Bind();

  uint16_t ServicePort() const { return Port(0); }
  uint16_t RouterPort() const { return Port(1); }
  uint16_t HostCheckPort() const { return Port(2); }
  std::vector<uint16_t> MainPorts() const;

  // Waits up to timeoutMicros for datagrams, handles what arrived and runs due resends.
  void RunOnce(int64_t timeoutMicros);
  // Loops RunOnce until stop becomes true.
  void Run(const std::atomic<bool>& stop);

  const UdpServerStats& Stats() const { return stats_; }

 private:
  struct Key {
    ClientAddress client;
    int64_t msgNo = 0;
    bool operator<(const Key& o) const {
      return msgNo != o.msgNo ? msgNo < o.msgNo : client < o.client;
    }
  };
  struct Outgoing {
    int socketIndex = 0;
    std::vector<ByteBufferPtr> packets;
    std::vector<bool> acked;
    int passes = 0;
    int64_t lastSend = 0;
  };
  struct CachedReply {
    std::vector<uint8_t> requestHeader;  // first 38 bytes of the request
    std::vector<uint8_t> reply;          // empty: the command has no reply
  };
  struct SenderCache {
    std::map<int64_t, CachedReply> replies;
    int64_t lastSeen = 0;
  };

  uint16_t Port(size_t index) const;
  void Receive(size_t socketIndex);
  void HandlePacket(size_t socketIndex, const ClientAddress& from, const uint8_t* data, size_t n);
  void HandleMessage(size_t socketIndex, const ClientAddress& from, ByteBufferPtr bytes);
  void Send(size_t socketIndex, const ClientAddress& to, const uint8_t* data, size_t n);
  void SendMessage(size_t socketIndex, const ClientAddress& to, const uint8_t* data, size_t n,
                   int64_t msgNo);
  void Resend();
  void Expire();

  const ServerConfig& config_;
  CommandTable& table_;
  std::shared_ptr<platform::Clock> clock_;
  std::vector<std::unique_ptr<Poco::Net::DatagramSocket>> sockets_;
  net::AssemblyTable assembly_;
  std::map<Key, Outgoing> outgoing_;
  std::map<ClientAddress, SenderCache> cache_;
  int64_t lastExpire_ = 0;
  std::vector<uint8_t> buffer_;
  UdpServerStats stats_;
};

}  // namespace varnok::server
