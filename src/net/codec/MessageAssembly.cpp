#include "net/codec/MessageAssembly.h"

#include <cstring>
#include <tuple>

#include "platform/core/Log.h"

namespace varnok::net {

bool AssemblyTable::Key::operator<(const Key& o) const {
  return std::tie(msgNo, port, count, host) < std::tie(o.msgNo, o.port, o.count, o.host);
}

AssemblyResult AssemblyTable::Add(const PacketHeader& header, const uint8_t* payload, size_t payloadSize,
                                  const ABSocketAddress& from, int64_t nowMicros, ByteBufferPtr& message) {
  message = ByteBufferPtr();
  if (header.count <= 0 || header.index < 0 || header.index >= header.count) return AssemblyResult::Rejected;
  if (header.count > limits_.maxParts || payloadSize > static_cast<size_t>(kMaxPayload)) {
    return AssemblyResult::Rejected;
  }
  if (header.count == 1) {
    // A single part is a whole message; it never waits in the table.
    message = ByteBuffer::copyOf(payload, static_cast<int32_t>(payloadSize));
    return AssemblyResult::Complete;
  }
  const size_t cost = payloadSize + kPartOverhead;
  Key key{header.msgNo, from.host, from.port, header.count};
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.parts.count(header.index)) return AssemblyResult::Repeat;
  if (it == entries_.end()) {
    const Sender sender{from.host, from.port};
    for (auto own = perSender_.find(sender); own != perSender_.end() && own->second >= limits_.maxPerSender;
         own = perSender_.find(sender)) {
      DropOldestOf(sender);
    }
    while (!entries_.empty() && (entries_.size() >= limits_.maxEntries ||
                                 bytes_ + kEntryOverhead + cost > limits_.maxBytes)) {
      ++evicted_;
      Drop(entries_.find(oldestFirst_.front()));
    }
    if (limits_.maxEntries == 0 || limits_.maxPerSender == 0 || kEntryOverhead + cost > limits_.maxBytes) return AssemblyResult::Rejected;
    Entry e;
    e.count = header.count;
    e.created = nowMicros;
    e.charged = kEntryOverhead;
    e.age = oldestFirst_.insert(oldestFirst_.end(), key);
    it = entries_.emplace(std::move(key), std::move(e)).first;
    ++perSender_[sender];
    bytes_ += kEntryOverhead;
  } else {
    // A further part of a message being filled: the oldest other entries make room, never
    // this one (that would let its own parts push it out).
    while (bytes_ + cost > limits_.maxBytes) {
      auto victim = oldestFirst_.begin();
      if (victim == it->second.age) ++victim;
      if (victim == oldestFirst_.end()) break;
      ++evicted_;
      Drop(entries_.find(*victim));
    }
    if (bytes_ + cost > limits_.maxBytes) {
      ++evicted_;
      Drop(it);
      return AssemblyResult::Rejected;
    }
  }
  Entry& e = it->second;
  e.parts.emplace(header.index, ByteBuffer::copyOf(payload, static_cast<int32_t>(payloadSize)));
  e.total += payloadSize;
  e.charged += cost;
  bytes_ += cost;
  if (limits_.logParts) VLOG("Recv count %d %d/%d", static_cast<int>(e.parts.size()), static_cast<int>(header.index),
       static_cast<int>(header.count));
  if (static_cast<int>(e.parts.size()) < e.count) return AssemblyResult::Stored;

  ByteBufferPtr joined(ByteBuffer::create(static_cast<int32_t>(e.total)));
  size_t off = 0;
  for (const auto& [index, part] : e.parts) {  // std::map walks in index order
    if (part->len > 0) std::memcpy(joined->data + off, part->data, static_cast<size_t>(part->len));
    off += static_cast<size_t>(part->len);
  }
  Drop(it);
  message = joined;
  return AssemblyResult::Complete;
}

void AssemblyTable::Drop(std::map<Key, Entry>::iterator it) {
  const Sender sender{it->first.host, it->first.port};
  auto count = perSender_.find(sender);
  if (count != perSender_.end() && --count->second == 0) perSender_.erase(count);
  bytes_ -= it->second.charged;
  oldestFirst_.erase(it->second.age);
  entries_.erase(it);
}

void AssemblyTable::DropOldestOf(const Sender& sender) {
  for (const Key& k : oldestFirst_) {
    if (k.port == sender.second && k.host == sender.first) {
      ++evicted_;
      Drop(entries_.find(k));
      return;
    }
  }
  perSender_.erase(sender);  // not reached while the counts are right
}

int AssemblyTable::Expire(int64_t nowMicros) {
  int dropped = 0;
  // Entries are created in clock order, so the oldest are at the front.
  while (!oldestFirst_.empty()) {
    auto it = entries_.find(oldestFirst_.front());
    if (nowMicros - it->second.created < limits_.maxAgeMicros) break;
    Drop(it);
    ++dropped;
  }
  return dropped;
}

bool RecentMessages::SeenOrAdd(const uint8_t* header) {
  for (const auto& h : headers_) {
    if (std::memcmp(h.data(), header, h.size()) == 0) return true;
  }
  std::array<uint8_t, 38> copy;
  std::memcpy(copy.data(), header, copy.size());
  headers_.push_back(copy);
  while (headers_.size() > capacity_) headers_.pop_front();
  return false;
}

}  // namespace varnok::net
