/*
 * Joins the parts of split messages and recognises repeated message headers. Add gathers parts
 * under one key until the count is reached, then joins them and frees the entry. A part repeated
 * after that opens a new entry, which stays, like any incomplete message, until Expire finds it
 * too old.
 */
#include "net/MessageAssembly.h"

#include <cstring>
#include <tuple>

#include "platform/core/Log.h"
#include "settings/Helpers.h"

namespace varnok::net {

bool AssemblyTable::Key::operator<(const Key& o) const {
  return std::tie(msgNo, port, count, host) < std::tie(o.msgNo, o.port, o.count, o.host);
}

AssemblyResult AssemblyTable::Add(const PacketHeader& header, const uint8_t* payload, size_t payloadSize,
                                  const ABSocketAddress& from, int64_t nowMicros, ByteBufferPtr& message) {
  message = ByteBufferPtr();
  if (header.count <= 0 || header.index < 0 || header.index >= header.count) return AssemblyResult::Rejected;
  if (header.count == 1) {
    // A single part is a whole message; it never waits in the table.
    message = ByteBuffer::copyOf(payload, static_cast<int32_t>(payloadSize));
    return AssemblyResult::Complete;
  }
  Key key{header.msgNo, from.host, from.port, header.count};
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    Entry e;
    e.count = header.count;
    e.created = nowMicros;
    it = entries_.emplace(std::move(key), std::move(e)).first;
  }
  Entry& e = it->second;
  // Must come before the total grows: a repeat counted twice would make the joined buffer longer
  // than its parts.
  if (e.parts.count(header.index)) return AssemblyResult::Repeat;
  e.parts.emplace(header.index, ByteBuffer::copyOf(payload, static_cast<int32_t>(payloadSize)));
  e.total += payloadSize;
  VLOG("Recv count %d %d/%d", static_cast<int>(e.parts.size()), static_cast<int>(header.index),
       static_cast<int>(header.count));
  // Stored indexes are distinct and lie in 0..count-1, so reaching the count means no gap is left.
  if (static_cast<int>(e.parts.size()) < e.count) return AssemblyResult::Stored;

  ByteBufferPtr joined(ByteBuffer::create(static_cast<int32_t>(e.total)));
  size_t off = 0;
  for (const auto& [index, part] : e.parts) {  // std::map walks in index order
    // Parts of 500, 500 and 20 bytes land at offsets 0, 500 and 1000.
    if (part->len > 0) std::memcpy(joined->data + off, part->data, static_cast<size_t>(part->len));
    off += static_cast<size_t>(part->len);
  }
  // Ends the life of e, whose bytes are already copied.
  entries_.erase(it);
  message = joined;
  return AssemblyResult::Complete;
}

int AssemblyTable::Expire(int64_t nowMicros) {
  int dropped = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // A difference of 10 stays, 11 goes.
    if (DiffTimeMinute(it->second.created, nowMicros) > MaxAgeMinutes) {
      it = entries_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

bool RecentMessages::SeenOrAdd(const uint8_t* header) {
  for (const auto& h : headers_) {
    // A hit does not renew the header's place, so it still ages out by its first sighting.
    if (std::memcmp(h.data(), header, h.size()) == 0) return true;
  }
  std::array<uint8_t, 38> copy;
  std::memcpy(copy.data(), header, copy.size());
  headers_.push_back(copy);
  while (headers_.size() > capacity_) headers_.pop_front();
  return false;
}

}  // namespace varnok::net
