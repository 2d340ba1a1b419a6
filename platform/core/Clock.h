#pragma once
// Time as an input: everything that waits, resends or expires reads one of these.
#include <atomic>
#include <cstdint>
#include <memory>

namespace varnok::platform {

// A monotonic clock in microseconds with a sleep that may be virtual.
class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since an arbitrary fixed origin; never goes backwards.
  virtual int64_t NowMicros() const = 0;
  // Waits (or, for a virtual clock, lets time pass) for the given microseconds.
  virtual void SleepMicros(int64_t micros) = 0;
};

// The machine's steady clock; sleeping really sleeps.
class RealClock final : public Clock {
 public:
  int64_t NowMicros() const override;
  void SleepMicros(int64_t micros) override;
  // The shared real clock.
  static std::shared_ptr<RealClock> Shared();
};

// A clock that moves only when told: tests advance it by hand. Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t startMicros = 0) : now_(startMicros) {}
  int64_t NowMicros() const override { return now_.load(); }
  // Sleeping on a manual clock advances it, so a loop that sleeps makes virtual progress.
  void SleepMicros(int64_t micros) override { Advance(micros); }
  // Moves the clock forward by micros (negative values are ignored).
  void Advance(int64_t micros) { if (micros > 0) now_.fetch_add(micros); }
  // Sets the clock to an absolute value if that is not in the past.
  void SetMicros(int64_t micros);

 private:
  std::atomic<int64_t> now_;
};

// Now, in microseconds since 1970 of the local wall clock read as UTC: the stamp of message
// numbers and of the times the server stores. Any thread.
int64_t LocalWallMicros();

}  // namespace varnok::platform
