#include "platform/core/Clock.h"

#include <Poco/Timestamp.h>
#include <Poco/Timezone.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

namespace varnok::platform {

int64_t RealClock::NowMicros() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::SleepMicros(int64_t micros) {
  if (micros > 0) std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

std::shared_ptr<RealClock> RealClock::Shared() {
  static std::shared_ptr<RealClock> clock = std::make_shared<RealClock>();
  return clock;
}

void ManualClock::SetMicros(int64_t micros) {
  int64_t current = now_.load();
  // A failed exchange reloads current, so the loop ends once another thread has moved the clock to
  // micros or beyond; time never steps back.
  while (micros > current && !now_.compare_exchange_weak(current, micros)) {
  }
}

int64_t LocalWallMicros() {
  // Asking the C library for the zone offset costs microseconds and every message number
  // needs a stamp, so the offset is taken again only once a minute (enough for DST changes).
  static std::atomic<int64_t> offsetMicros{0};
  static std::atomic<int64_t> offsetTakenAt{INT64_MIN};
  const int64_t now = Poco::Timestamp().epochMicroseconds();
  const int64_t takenAt = offsetTakenAt.load(std::memory_order_acquire);
  if (takenAt == INT64_MIN || now - takenAt > 60LL * 1000000 || now < takenAt) {
    offsetMicros.store(static_cast<int64_t>(Poco::Timezone::tzd()) * 1000000, std::memory_order_relaxed);
    offsetTakenAt.store(now, std::memory_order_release);
  }
  return now + offsetMicros.load(std::memory_order_relaxed);
}

}  // namespace varnok::platform
