#pragma once
// Programs and files that scripts/install-deps (or the build) provides. A test that needs one
// fails when it is missing, with one line that names it and what installs it: a missing
// dependency never turns into a skipped test that ctest counts as passed.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace varnok::testsupport {

// Empty when `path` can be run; else the line that says what is missing and what provides it.
inline std::string MissingProgram(const std::string& path, const std::string& what,
                                  const std::string& provider = "scripts/install-deps installs it") {
  if (::access(path.c_str(), X_OK) == 0) return {};
  return what + " is missing: " + path + " cannot be run (" + provider + ")";
}

// Empty when `path` exists; else the line that says what is missing and what provides it.
inline std::string MissingFile(const std::string& path, const std::string& what,
                               const std::string& provider = "the build makes it") {
  if (::access(path.c_str(), F_OK) == 0) return {};
  return what + " is missing: no " + path + " (" + provider + ")";
}

// GNU Go as Debian installs it (the engine of the strength tests and the reference of the rules tests).
inline constexpr const char kGnuGo[] = "/usr/games/gnugo";
inline std::string MissingGnuGo() { return MissingProgram(kGnuGo, "GNU Go"); }

}  // namespace varnok::testsupport

// Fails the current test (and returns from it) with the one line when `missing` is not empty.
#define VARNOK_REQUIRE(missing)                                  \
  do {                                                           \
    const std::string varnok_missing_ = (missing);               \
    if (!varnok_missing_.empty()) GTEST_FAIL() << varnok_missing_; \
  } while (0)
