#pragma once
// Incoming side of the packet layer, free of sockets and clocks: assembling multi-part
// messages and suppressing duplicate messages. Time is passed in (microseconds).
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <array>
#include <string>
#include <utility>
#include "net/codec/ABSocketAddress.h"
#include "net/codec/PacketLayer.h"
#include "net/codec/ByteBuffer.h"

namespace varnok::net {

// Result of adding one data packet to the assembly.
enum class AssemblyResult {
  Stored,    // a new part was kept; the message is not complete yet
  Repeat,    // the part was already present (still to be acknowledged)
  Rejected,  // part index out of range, a part count below 1 or above the limit, or a part
             // larger than a packet's payload
  Complete,  // the last missing part arrived; the joined message is in `message`
};

// What the table may hold. Incomplete messages cost memory until they complete or expire, and
// anyone can start one with a single small datagram, so every dimension is bounded here.
struct AssemblyLimits {
  int maxParts = 256;              // parts of one message (a count above is rejected)
  size_t maxPerSender = 16;        // incomplete messages of one sender (its oldest makes room)
  size_t maxEntries = 256;         // incomplete messages in all (the oldest makes room)
  size_t maxBytes = 8u << 20;      // bytes held in all, payload and bookkeeping (oldest first)
  int64_t maxAgeMicros = 11LL * 60 * 1000000;  // entries this old are dropped by Expire()
  bool logParts = true;            // a log line for each part stored

  // The client's table: replies from the servers of up to 256 parts, kept more than ten
  // whole minutes.
  static AssemblyLimits Client() { return {}; }
};

// Multi-part messages being assembled, keyed by message number, sender and part count.
// A single-part message never enters the table, so no filling of it can hold one up; an entry
// that must make room is dropped whole (its sender resends every part on its next pass).
class AssemblyTable {
 public:
  // The bookkeeping bytes counted for each entry and each part besides the payload.
  static constexpr size_t kEntryOverhead = 160;
  static constexpr size_t kPartOverhead = 80;

  explicit AssemblyTable(AssemblyLimits limits = AssemblyLimits::Client()) : limits_(limits) {}

  // Adds the payload of a checked data packet. On Complete the entry is dropped and the
  // parts are joined in index order into `message`. Room for a new entry is made by dropping
  // the sender's oldest entry beyond its share, then the oldest entries of all.
  AssemblyResult Add(const PacketHeader& header, const uint8_t* payload, size_t payloadSize,
                     const ABSocketAddress& from, int64_t nowMicros, ByteBufferPtr& message);
  // Drops entries at least the limits' maximum age old; returns how many.
  int Expire(int64_t nowMicros);
  // Entries being assembled.
  size_t Size() const { return entries_.size(); }
  // Bytes held, as counted against the limits.
  size_t Bytes() const { return bytes_; }
  // Entries dropped to make room since construction.
  uint64_t Evicted() const { return evicted_; }
  const AssemblyLimits& Limits() const { return limits_; }

 private:
  // The part count belongs to the key: a damaged or forged part with another count starts an
  // entry of its own that never completes, instead of shutting the real parts out.
  struct Key {
    int64_t msgNo;
    std::string host;
    uint16_t port;
    int16_t count;
    bool operator<(const Key& o) const;
  };
  struct Entry {
    int16_t count = 0;
    int64_t created = 0;
    size_t total = 0;    // payload bytes
    size_t charged = 0;  // bytes counted against the limit
    std::map<int16_t, ByteBufferPtr> parts;
    std::list<Key>::iterator age;  // place in the oldest-first order
  };
  using Sender = std::pair<std::string, uint16_t>;

  void Drop(std::map<Key, Entry>::iterator it);
  void DropOldestOf(const Sender& sender);

  AssemblyLimits limits_;
  std::map<Key, Entry> entries_;
  std::list<Key> oldestFirst_;
  std::map<Sender, size_t> perSender_;
  size_t bytes_ = 0;
  uint64_t evicted_ = 0;
};

// The last N message headers seen (first 38 bytes); a message with the same header is a
// duplicate. Capacity 100 by default.
class RecentMessages {
 public:
  explicit RecentMessages(size_t capacity = 100) : capacity_(capacity) {}
  // True when an identical header was seen; otherwise remembers it (dropping the oldest
  // beyond the capacity) and returns false. header points at 38 bytes.
  bool SeenOrAdd(const uint8_t* header);
  size_t Size() const { return headers_.size(); }

 private:
  size_t capacity_;
  std::deque<std::array<uint8_t, 38>> headers_;
};

}  // namespace varnok::net
