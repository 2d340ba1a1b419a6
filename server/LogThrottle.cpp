#include "server/LogThrottle.h"

namespace varnok::server {

namespace {
constexpr int64_t kSecondMicros = 1000000;

int64_t SecondOf(int64_t now) { return now >= 0 ? now / kSecondMicros : (now + 1) / kSecondMicros - 1; }
}  // namespace

bool LogThrottle::Admit(const std::string& kind, int64_t now, int64_t& heldBack) {
  heldBack = 0;
  Kind& k = kinds_[kind];
  int64_t second = SecondOf(now);
  if (second != k.second) {
    // The summary waits for the first line of a later second, so it follows the held ones.
    heldBack = k.heldBack;
    k = Kind{second, 0, 0};
  }
  if (k.lines >= perSecond_) {
    ++k.heldBack;
    return false;
  }
  ++k.lines;
  return true;
}

void LogThrottle::Flush(int64_t now, const std::function<void(const std::string&, int64_t)>& tell) {
  int64_t second = SecondOf(now);
  for (auto& [name, k] : kinds_) {
    if (k.heldBack > 0 && k.second < second) {
      tell(name, k.heldBack);
      k.heldBack = 0;
    }
  }
}

}  // namespace varnok::server
