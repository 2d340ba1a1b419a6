/*
 * Carries out one command at a time with a GTP engine process: Run writes the numbered command,
 * checks the id of the reply and gathers its lines until the end mark. Start must succeed first. A
 * failure leaves its reason in error_, but the process keeps running, so the caller decides
 * whether to stop it.
 */
#include "platform/gtp/GtpClient.h"

#include "platform/gtp/GtpProtocol.h"

namespace varnok::platform {

GtpClient::GtpClient(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

bool GtpClient::Start(const std::vector<std::string>& argv) {
  error_.clear();
  nextId_ = 0;
  std::string why;
  if (!process_.Start(argv, &why)) return Fail(why);
  return true;
}

void GtpClient::Stop() {
  if (process_.Running()) {
    // One deadline of 200 ms covers both sending quit and draining the output, so an engine that
    // ignores quit delays Stop only that long.
    const int64_t deadline = clock_->NowMicros() + 200000;
    if (process_.Write("quit\n", deadline, *clock_)) {
      std::string line;
      while (process_.ReadLine(line, deadline, *clock_) == GtpProcess::Read::kLine) {
      }
    }
  }
  process_.Stop();
}

bool GtpClient::Running() { return process_.Running(); }

bool GtpClient::Fail(const std::string& why) {
  error_ = why;
  return false;
}

bool GtpClient::ReadLine(std::string& line, int64_t deadline) {
  switch (process_.ReadLine(line, deadline, *clock_)) {
    case GtpProcess::Read::kLine:
      if (!IsCleanLine(line)) return Fail("engine wrote control characters");
      return true;
    case GtpProcess::Read::kTimeout: return Fail("engine did not answer in time");
    case GtpProcess::Read::kClosed: return Fail("engine closed its output");
    case GtpProcess::Read::kTooLong: return Fail("engine wrote an overlong line");
  }
  return Fail("unreadable engine output");
}

std::optional<GtpClient::Reply> GtpClient::Command(const std::string& command, int64_t timeoutMicros) {
  return Run(command, false, timeoutMicros);
}

std::optional<GtpClient::Reply> GtpClient::FencedCommand(const std::string& command, int64_t timeoutMicros) {
  return Run(command, true, timeoutMicros);
}

std::optional<GtpClient::Reply> GtpClient::Run(const std::string& command, bool fenced, int64_t timeoutMicros) {
  error_.clear();
  if (command.empty() || !IsCleanLine(command)) {
    Fail("refusing a command with control characters");
    return std::nullopt;
  }
  // The deadline covers the write and the whole reply; a slow engine does not gain time with each
  // line.
  const int64_t deadline = clock_->NowMicros() + timeoutMicros;
  const int id = ++nextId_;
  // The fence takes a number of its own, so its reply can be told from the command's: after
  // command 7 the fence is 8.
  const int fenceId = fenced ? ++nextId_ : -1;
  std::string text = std::to_string(id) + " " + command + "\n";
  if (fenced) text += std::to_string(fenceId) + " protocol_version\n";
  if (!process_.Write(text, deadline, *clock_)) {
    Fail("cannot write to the engine");
    return std::nullopt;
  }
  std::string line;
  if (!ReadLine(line, deadline)) return std::nullopt;
  const auto head = ParseReplyHead(line);
  // A different id means the answer belongs to another command, so it must not be taken for this
  // one.
  if (!head || head->id != id) {
    Fail("malformed reply to \"" + command + "\"");
    return std::nullopt;
  }
  Reply reply{head->success, head->text};
  size_t total = line.size();
  for (;;) {
    if (!ReadLine(line, deadline)) return std::nullopt;
    // The added 1 counts the line break, so a flood of blank lines in a fenced reply also reaches
    // the limit.
    total += line.size() + 1;
    if (total > kMaxReply) {
      Fail("overlong reply to \"" + command + "\"");
      return std::nullopt;
    }
    // In a fenced reply a blank line is no end mark; only the reply with the fence's id ends it.
    if (fenced) {
      const auto fence = ParseReplyHead(line);
      if (fence && fence->id == fenceId) {
        // Drop the fence's own reply up to its closing blank line.
        while (!line.empty()) {
          if (!ReadLine(line, deadline)) return std::nullopt;
        }
        break;
      }
      // A line that starts like a reply but lacks the fence's id means the conversation is out of
      // step.
      if (!line.empty() && (line[0] == '=' || line[0] == '?')) {
        Fail("unexpected reply inside \"" + command + "\"");
        return std::nullopt;
      }
    } else if (line.empty()) {
      break;
    }
    if (!line.empty()) reply.text += "\n" + line;
  }
  // Drop the whitespace that ends the first line of a multi-line answer.
  while (!reply.text.empty() && (reply.text.back() == ' ' || reply.text.back() == '\n')) reply.text.pop_back();
  return reply;
}

}  // namespace varnok::platform
