/*
 * Limits events per key by counting the stored ones in a sliding window.
 */
#include "server/RateLimiter.h"

namespace varnok::server {

namespace {
constexpr int kMaxEvents = 1000000;
}  // namespace

bool RateLimiter::Open(const std::string& key, int64_t now) {
  // With a window of 10 and now at 100, the count starts at 91.
  return storage_.CountRateEvents(kind_, key, now - window_ + 1) < perWindow_;
}

void RateLimiter::Count(const std::string& key, int64_t now) {
  storage_.AddRateEvent(kind_, key, now);
}

int RateLimiter::Prune(int64_t now) { return storage_.PruneRateEvents(now - window_ + 1, kMaxEvents); }

}  // namespace varnok::server
