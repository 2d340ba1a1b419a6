#include "server/ConflictRetry.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace varnok::server {

void PauseAfterConflict(int attempt) {
  // 1, 2, 4, 8, 16 ms, each between half and one and a half of that: the whole series stays
  // well under the client's first resend.
  thread_local std::minstd_rand jitter(std::random_device{}());
  const int64_t base = 1000LL << std::clamp(attempt - 1, 0, 4);
  std::uniform_int_distribution<int64_t> spread(base / 2, base + base / 2);
  std::this_thread::sleep_for(std::chrono::microseconds(spread(jitter)));
}

}  // namespace varnok::server
