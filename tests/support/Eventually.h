#pragma once
// Waiting for what another thread or process does (the transport's thread, the server, the
// engine): poll until it is seen, with a bound of real time, and fail naming what was awaited
// when the bound passes. A fixed sleep followed by a check passes or fails by the machine's load.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace varnok::testsupport {

// The bound for anything that takes milliseconds on an idle machine: far beyond any honest
// delay under load, short enough that a fault fails the test promptly.
inline constexpr std::chrono::milliseconds kEventBound{10000};

// Polls pred every `step` until it holds; a failure that names `what` and the bound when
// `bound` of real time passed first. Use as ASSERT_TRUE(Eventually("...", [&] { ... })).
inline ::testing::AssertionResult Eventually(const std::string& what, const std::function<bool()>& pred,
                                             std::chrono::milliseconds bound = kEventBound,
                                             std::chrono::milliseconds step = std::chrono::milliseconds(2)) {
  const auto start = std::chrono::steady_clock::now();
  while (!pred()) {
    if (std::chrono::steady_clock::now() - start > bound) {
      return ::testing::AssertionFailure() << "not seen within " << bound.count() << " ms: " << what;
    }
    std::this_thread::sleep_for(step);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace varnok::testsupport
