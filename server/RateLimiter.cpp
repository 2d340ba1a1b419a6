/*
 * Allow and Count both go through Touch, which finds or creates the key's entry, marks it as last
 * heard from and drops its expired times. keys_ and recency_ hold the same keys and must change
 * together.
 */
#include "server/RateLimiter.h"

namespace varnok::server {

RateLimiter::Entry& RateLimiter::Touch(const std::string& key, int64_t now) {
  auto it = keys_.find(key);
  if (it == keys_.end()) {
    while (keys_.size() >= maxKeys_ && !recency_.empty()) {
      // The map entry goes first, while the list still owns the key text used for the lookup.
      keys_.erase(recency_.front());
      recency_.pop_front();
    }
    it = keys_.emplace(key, Entry{}).first;
    it->second.recency = recency_.insert(recency_.end(), key);
  } else {
    // splice moves the node and leaves the stored iterator valid.
    recency_.splice(recency_.end(), recency_, it->second.recency);
  }
  auto& times = it->second.times;
  while (!times.empty() && now - times.front() >= window_) times.pop_front();
  return it->second;
}

bool RateLimiter::Allow(const std::string& key, int64_t now) {
  Entry& e = Touch(key, now);
  if (static_cast<int>(e.times.size()) >= perWindow_) return false;
  e.times.push_back(now);
  return true;
}

int RateLimiter::Count(const std::string& key, int64_t now) {
  return static_cast<int>(Touch(key, now).times.size());
}

}  // namespace varnok::server
