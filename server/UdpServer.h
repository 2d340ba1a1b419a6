#pragma once
// The server's datagram side: the service, router, host-check and main-server sockets, the
// packet layer (acknowledge every data packet, assemble multi-part messages), the reply
// cache that answers a repeated request with its stored reply instead of a second
// execution, and resending of replies and pushes until the client acknowledges them.
// One thread runs everything but the password work, which goes to a pool of workers; the
// loop serves other senders meanwhile, and holds the later requests of the waiting sender so
// that one sender's requests run in order. The requests that arrive together are executed in
// one storage transaction (each request still all-or-nothing on its own), and their replies
// leave only after it is durable: one disk flush serves them all.
#include <Poco/Net/DatagramSocket.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/codec/MessageAssembly.h"
#include "net/codec/PacketLayer.h"
#include "platform/core/Clock.h"
#include "server/CommandTable.h"
#include "server/LogThrottle.h"
#include "server/PasswordPool.h"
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
  uint64_t batches = 0;
  uint64_t passwordJobs = 0;  // requests that waited for the password workers
  uint64_t dropped = 0;  // datagrams, packets and messages dropped, all reasons
  uint64_t heldBack = 0;  // datagrams not sent to an address that has not shown it receives
};

class UdpServer {
 public:
  // storage, when given, groups the writes of requests that arrive together; hasher, when
  // given, checks passwords on worker threads (workers of them; 0: the configured count)
  // instead of on the loop.
  UdpServer(const ServerConfig& config, CommandTable& table,
            std::shared_ptr<platform::Clock> clock, Storage* storage = nullptr,
            const PasswordHasher* hasher = nullptr, int workers = 0);
  ~UdpServer();

  // Binds every socket; port 0 in the configuration takes an ephemeral port. Loop 0 binds
  // the service, router and host-check ports and the first run of main ports; loop i binds
  // only the i-th run. Throws Poco::Exception when an address cannot be bound.
  void Bind(int loopIndex = 0);

  uint16_t ServicePort() const { return Port(0); }
  uint16_t RouterPort() const { return Port(1); }
  uint16_t HostCheckPort() const { return Port(2); }
  std::vector<uint16_t> MainPorts() const;

  // Waits up to timeoutMicros for datagrams, handles what arrived and runs due resends.
  void RunOnce(int64_t timeoutMicros);
  // Loops RunOnce until stop becomes true.
  void Run(const std::atomic<bool>& stop);

  // Handles one datagram as if it had arrived on socket socketIndex from `from`; Step() then
  // executes what became complete. Tests and fuzzing drive the server without sockets so.
  void HandleDatagram(size_t socketIndex, const ClientAddress& from, const uint8_t* data, size_t n);
  // Executes the complete requests that arrived, sends due resends and, once a second,
  // expires old state and logs the summary of what was dropped.
  void Step();
  // Sends every outgoing datagram through transmit instead of the sockets (tests, fuzzing).
  using Transmit = std::function<void(size_t socketIndex, const ClientAddress& to, const uint8_t* data, size_t n)>;
  void SetTransmit(Transmit transmit) { transmit_ = std::move(transmit); }

  const UdpServerStats& Stats() const { return stats_; }
  // Bytes held by all senders' stored replies, bookkeeping included, and their sender count.
  size_t ReplyCacheBytes() const { return cacheBytes_; }
  size_t ReplyCacheSenders() const { return cache_.size(); }
  const net::AssemblyTable& Assembly() const { return assembly_; }
  // Transactions run again because a concurrent one made the database give them up (readable
  // from any thread).
  uint64_t ConflictRetries() const { return conflictRetries_.load(std::memory_order_relaxed); }

  // Bookkeeping bytes counted for each stored reply and each sender besides the bytes.
  static constexpr size_t kCachedReplyOverhead = 120;
  static constexpr size_t kSenderOverhead = 200;
  // An address that has not shown it receives what is sent to it (by acknowledging a push of
  // ours, such as the time push after a login, or by a request admitted in a live session, by
  // its key or its address, which also covers a server restarted under its clients) is sent at
  // most this many times the bytes it sent: a forged source cannot turn the server into an
  // amplifier.
  static constexpr uint64_t kUnprovenFactor = 3;
  // Addresses tracked for that; beyond it the unproven ones are forgotten.
  static constexpr size_t kMaxReach = 200000;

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
    bool session = false;  // a push to a session's address, not to the request's sender
    // A push: its number is the server's, so only its receiver can acknowledge it (a reply
    // carries the request's number, which a forger chose and can acknowledge blind).
    bool push = false;
  };
  struct CachedReply {
    std::vector<uint8_t> requestHeader;  // first 38 bytes of the request
    std::vector<uint8_t> reply;          // empty: the command has no reply
  };
  struct SenderCache {
    std::map<int64_t, CachedReply> replies;
    size_t bytes = 0;    // reply bytes held (the per-sender bound)
    size_t charged = 0;  // bytes counted against the global budget
    int64_t lastSeen = 0;
    std::list<ClientAddress>::iterator recency;  // place in the least-recent-first order
  };

  // A complete incoming message waiting for its batch.
  struct Incoming {
    size_t socketIndex = 0;
    ClientAddress from;
    ByteBufferPtr bytes;
    std::shared_ptr<PasswordAnswers> answers;  // set once password work was done for it
  };
  // A sender whose request waits for the password workers, with its later requests.
  struct Waiting {
    Incoming request;
    int64_t msgNo = 0;
    uint64_t tag = 0;
    std::vector<Incoming> held;
  };
  // A message to send once the batch is durable.
  struct Queued {
    size_t socketIndex = 0;
    ClientAddress to;
    std::vector<uint8_t> bytes;
    int64_t msgNo = 0;
    uint16_t requestCommand = 0;  // for replies: the request's command; 0 for pushes
    bool fresh = false;           // a reply computed in this batch
    // A push to a session's address other than the sender's: that address holds a login
    // (it received a login reply, or sent the session's key), so it is sent to as proven.
    bool session = false;
  };

  // What an address sent and was sent, until it shows that it receives.
  struct Reach {
    uint64_t received = 0;
    uint64_t sent = 0;
    bool proven = false;
    int64_t lastHeard = 0;
  };

  uint16_t Port(size_t index) const;
  // Counts bytes received from the address.
  void Heard(const ClientAddress& from, size_t n);
  // The address has shown it receives what is sent to it.
  void Proven(const ClientAddress& from);
  // True when n more bytes may go to the address (and counts them).
  bool MaySend(const ClientAddress& to, size_t n);
  void Receive(size_t socketIndex);
  void HandlePacket(size_t socketIndex, const ClientAddress& from, const uint8_t* data, size_t n);
  void RunBatch();
  // False when the request met a concurrent transaction and was handed back (nothing of it
  // ran); with handBackConflicts false it retries such a run itself.
  bool HandleMessage(Incoming& in, std::vector<Queued>& out, bool handBackConflicts);
  // Turns the fresh replies of a transaction that did not commit into storage errors.
  void AnswerUnstored(std::vector<Queued>& out, size_t requests, const char* why);
  // session: to a session's address (see Queued::session), not held to the sender's bound.
  void Send(size_t socketIndex, const ClientAddress& to, const uint8_t* data, size_t n,
            bool session = false);
  void SendMessage(size_t socketIndex, const ClientAddress& to, const uint8_t* data, size_t n,
                   int64_t msgNo, bool session = false, bool push = false);
  void Resend();
  void Expire();
  // Puts the requests whose password work is done back into the batch, in their order.
  void TakeFinishedPasswordWork();
  // The sender's cache, created when absent, moved to the most recent end.
  SenderCache& TouchSender(const ClientAddress& from);
  // Stores a reply and trims the sender's cache, then all caches to the global budget.
  void StoreReply(SenderCache& sender, int64_t msgNo, CachedReply entry);
  void EraseReply(SenderCache& sender, std::map<int64_t, CachedReply>::iterator it);
  void EraseSender(std::map<ClientAddress, SenderCache>::iterator it);
  // Counts a dropped datagram, packet or message; the reasons are logged once per interval.
  void NoteDropped(const ClientAddress& from, const char* what);
  void LogDropped(int64_t now);
  // True when a line of the kind may be logged now (see LogThrottle); first logs the count
  // of the lines of the kind held back before.
  bool Loggable(const char* kind);

  const ServerConfig& config_;
  CommandTable& table_;
  std::shared_ptr<platform::Clock> clock_;
  Storage* storage_;
  std::vector<Incoming> batch_;
  std::vector<std::unique_ptr<Poco::Net::DatagramSocket>> sockets_;
  net::AssemblyTable assembly_;
  std::map<Key, Outgoing> outgoing_;
  std::map<ClientAddress, SenderCache> cache_;
  std::map<ClientAddress, Reach> reach_;
  std::list<ClientAddress> recency_;  // least recently heard sender first
  size_t cacheBytes_ = 0;
  Transmit transmit_;
  // What was dropped since the last summary line.
  struct DropSummary {
    uint64_t count = 0;
    std::map<std::string, uint64_t> reasons;
    std::set<ClientAddress> senders;  // at most kSummarySenders kept
    ClientAddress last;
    int64_t since = 0;
  } drops_;
  LogThrottle logThrottle_;
  int64_t lastExpire_ = 0;
  int64_t lastSweep_ = 0;
  int64_t lastReachSweep_ = 0;
  std::map<ClientAddress, Waiting> waiting_;
  std::map<uint64_t, ClientAddress> waitingTags_;
  uint64_t nextTag_ = 1;
  // Workers wake the loop with a datagram to wake_ (the loop sleeps in select).
  std::unique_ptr<Poco::Net::DatagramSocket> wake_;
  std::unique_ptr<Poco::Net::DatagramSocket> wakeSender_;
  std::atomic<bool> wakeSent_{false};
  std::unique_ptr<PasswordPool> pool_;
  std::vector<uint8_t> buffer_;
  UdpServerStats stats_;
  std::atomic<uint64_t> conflictRetries_{0};
};

}  // namespace varnok::server
