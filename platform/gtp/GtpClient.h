#pragma once
// One GTP conversation with an engine process: numbered commands, strictly read replies,
// a deadline for every command.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/gtp/GtpProcess.h"

namespace varnok::platform {

class GtpClient {
 public:
  struct Reply {
    bool success = false;  // '=' rather than '?'
    std::string text;      // the answer after the id; further lines joined with '\n'
  };
  // Largest reply accepted; a longer one is malformed output.
  static constexpr size_t kMaxReply = 1024 * 1024;

  explicit GtpClient(std::shared_ptr<Clock> clock);

  // Starts the engine process; false with the reason in LastError().
  bool Start(const std::vector<std::string>& argv);
  // Asks the engine to quit (briefly), then kills and reaps it if needed.
  void Stop();
  // True while the engine process exists.
  bool Running();
  // Sends one command and returns its reply, or nullopt (reason in LastError()) when the
  // engine did not answer before the time-out, ended its output or answered malformed text.
  std::optional<Reply> Command(const std::string& command, int64_t timeoutMicros);
  // As Command, for commands whose reply may lack the closing blank line: a fencing command
  // follows it and the reply ends where the fence's reply begins.
  std::optional<Reply> FencedCommand(const std::string& command, int64_t timeoutMicros);
  const std::string& LastError() const { return error_; }
  // The engine's process id, or -1.
  int Pid() const { return process_.Pid(); }

 private:
  std::optional<Reply> Run(const std::string& command, bool fenced, int64_t timeoutMicros);
  bool Fail(const std::string& why);
  bool ReadLine(std::string& line, int64_t deadline);

  std::shared_ptr<Clock> clock_;
  GtpProcess process_;
  int nextId_ = 0;
  std::string error_;
};

}  // namespace varnok::platform
