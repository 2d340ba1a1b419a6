#pragma once
// Starting a program of this build from a test: directly, or in a cross build (the arm64 tree
// under qemu-user, where the kernel cannot start a foreign program by itself) under the same
// CPU emulator that runs the tests. Programs that belong to the machine (GNU Go, a shell,
// Chromium) start as they are.
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct Command {
  std::string program;
  std::vector<std::string> args;
};

// The command that runs `program` of the build with `args` (for Poco::Process::launch).
inline Command Built(const std::string& program, std::vector<std::string> args = {}) {
#ifdef VARNOK_EMULATOR
  args.insert(args.begin(), program);
  return {VARNOK_EMULATOR, std::move(args)};
#else
  return {program, std::move(args)};
#endif
}

// The same as one argument vector (for an engine's command line).
inline std::vector<std::string> BuiltArgv(const std::string& program, std::vector<std::string> args = {}) {
  Command c = Built(program, std::move(args));
  c.args.insert(c.args.begin(), c.program);
  return c.args;
}

// The same as the start of a shell command line.
// How many times longer a bounded wait on real work (a password hash at its real work
// factor) may take: the emulator runs the arm64 code several times slower.
#ifdef VARNOK_EMULATOR
constexpr int kEmulatedSlowdown = 6;
#else
constexpr int kEmulatedSlowdown = 1;
#endif

inline std::string BuiltShell(const std::string& program) {
#ifdef VARNOK_EMULATOR
  return std::string(VARNOK_EMULATOR) + " " + program;
#else
  return program;
#endif
}

}  // namespace testsupport
