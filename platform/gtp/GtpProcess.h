#pragma once
// A child process spoken to through its standard input and output, started without a shell.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Clock.h"

namespace varnok::platform {

class GtpProcess {
 public:
  enum class Read { kLine, kTimeout, kClosed, kTooLong };
  // Longest line accepted from the child; anything longer is malformed output.
  static constexpr size_t kMaxLine = 64 * 1024;

  GtpProcess() = default;
  GtpProcess(const GtpProcess&) = delete;
  GtpProcess& operator=(const GtpProcess&) = delete;
  // Kills and reaps a child that is still there.
  ~GtpProcess();

  // Starts argv[0] (searched in PATH when it has no slash) with the other arguments; its
  // standard error goes to /dev/null. false with a reason when it cannot be started.
  bool Start(const std::vector<std::string>& argv, std::string* error);
  // True while the child has not exited (reaps it when it has).
  bool Running();
  // Writes all of text before the deadline (clock micros); false on time-out or a closed pipe.
  bool Write(const std::string& text, int64_t deadline, const Clock& clock);
  // Reads one line (without "\n" and a trailing "\r") before the deadline (clock micros).
  Read ReadLine(std::string& line, int64_t deadline, const Clock& clock);
  // Closes the pipes, kills the child when it has not exited, and reaps it.
  void Stop();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace varnok::platform
