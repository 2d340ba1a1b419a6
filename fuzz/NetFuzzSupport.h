#pragma once
// Set-up shared by the transport harnesses: a fixed fuzzing secret and a silent log.
#include <cstdlib>

#include "platform/core/Deployment.h"
#include "platform/core/Log.h"

namespace netfuzz {

inline void Init() {
  static const bool done = [] {
    varnok::platform::Deployment::Shared().Set("secret.digest", "fuzzing-only-key");
    varnok::platform::SetLogSink([](const std::string&) {});
    return true;
  }();
  (void)done;
}

// Stops the run when an invariant of the code under test does not hold.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace netfuzz
