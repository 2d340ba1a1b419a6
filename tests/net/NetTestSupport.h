#pragma once
// Shared helpers of the transport tests: a random shared secret, a quiet log, and a stepped
// virtual clock for transports that run side by side in one thread.
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Deployment.h"
#include "platform/core/Log.h"

namespace nettest {

// Sets a fresh random 15-character shared secret and returns it.
inline std::string UseRandomSecret() {
  std::random_device rd;
  std::mt19937 gen(rd());
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#%&*+-=?@^_~";
  std::string secret;
  for (int i = 0; i < 15; ++i) secret.push_back(alphabet[gen() % alphabet.size()]);
  varnok::platform::Deployment::Shared().Set("secret.digest", secret);
  return secret;
}

// Collects log lines instead of printing them (or drops them when keep is false).
class LogCapture {
 public:
  explicit LogCapture(bool keep = true) {
    varnok::platform::SetLogSink([this, keep](const std::string& line) {
      if (keep) lines.push_back(line);
    });
  }
  ~LogCapture() { varnok::platform::SetLogSink({}); }
  bool Contains(const std::string& text) const {
    for (const auto& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};

// A clock whose time moves only when the test driver advances the shared value; sleeping
// does nothing, so several transports stepped in turn see the same time, as if they ran in
// parallel.
class SteppedClock final : public varnok::platform::Clock {
 public:
  explicit SteppedClock(std::shared_ptr<std::atomic<int64_t>> now) : now_(std::move(now)) {}
  int64_t NowMicros() const override { return now_->load(); }
  void SleepMicros(int64_t) override {}

 private:
  std::shared_ptr<std::atomic<int64_t>> now_;
};

inline std::string Hex(const uint8_t* p, size_t n) {
  static const char* h = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s.push_back(h[p[i] >> 4]);
    s.push_back(h[p[i] & 15]);
  }
  return s;
}

}  // namespace nettest
