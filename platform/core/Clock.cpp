/*
 * Supplies the real clock and the forward-only jump of the manual one.
 */
#include "platform/core/Clock.h"

#include <chrono>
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

}  // namespace varnok::platform
