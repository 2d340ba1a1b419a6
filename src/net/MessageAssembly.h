#pragma once
// Incoming side of the packet layer, free of sockets and clocks: assembling multi-part
// messages and suppressing duplicate messages. Time is passed in (microseconds).
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <array>
#include "settings/ABSocketAddress.h"
#include "net/PacketLayer.h"
#include "settings/ByteBuffer.h"

namespace varnok::net {

// Result of adding one data packet to the assembly.
enum class AssemblyResult {
  Stored,    // a new part was kept; the message is not complete yet
  Repeat,    // the part was already present (still to be acknowledged)
  Rejected,  // part index out of range or a part count below 1
  Complete,  // the last missing part arrived; the joined message is in `message`
};

// Multi-part messages being assembled, keyed by message number, sender and part count.
class AssemblyTable {
 public:
  // Entries older than this many whole minutes are dropped by Expire().
  static constexpr int MaxAgeMinutes = 10;

  // Adds the payload of a checked data packet. On Complete the entry is dropped and the
  // parts are joined in index order into `message`.
  AssemblyResult Add(const PacketHeader& header, const uint8_t* payload, size_t payloadSize,
                     const ABSocketAddress& from, int64_t nowMicros, ByteBufferPtr& message);
  // Drops entries more than MaxAgeMinutes whole minutes old; returns how many.
  int Expire(int64_t nowMicros);
  // Entries being assembled.
  size_t Size() const { return entries_.size(); }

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
    size_t total = 0;
    std::map<int16_t, ByteBufferPtr> parts;
  };
  std::map<Key, Entry> entries_;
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
