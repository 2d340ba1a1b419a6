/*
 * Runs a child program and exchanges text with it through its standard input and output. Start
 * spawns the child and keeps the parent's two descriptors, Write and ReadLine work on them until
 * they finish or a deadline on the given clock passes, and Stop closes them and reaps the child.
 * Bytes that arrive beyond the current line wait in buffer_ for the next ReadLine. Nothing here
 * takes a lock, so calls on one object must not overlap.
 */
#include "platform/gtp/GtpProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace varnok::platform {
namespace {

// Poll in short slices so the injected clock decides when a deadline has passed.
constexpr int64_t kSliceMicros = 20000;

// Rounds up, so 1500 microseconds left give 2 ms and 300 give 1 ms; rounding down to 0 would make
// the poll loops spin. With 50000 left the slice caps it at 20 ms.
int SliceMillis(int64_t deadline, const Clock& clock) {
  const int64_t left = deadline - clock.NowMicros();
  if (left <= 0) return 0;
  return static_cast<int>((std::min(left, kSliceMicros) + 999) / 1000);
}

}  // namespace

GtpProcess::~GtpProcess() { Stop(); }

bool GtpProcess::Start(const std::vector<std::string>& argv, std::string* error) {
  Stop();
  if (argv.empty()) {
    if (error) *error = "empty command line";
    return false;
  }
  // A program named by path is checked first: where spawning is emulated as a plain fork
  // (qemu-user runs the ARM64 build that way) the child's failed exec never reaches us.
  if (argv[0].find('/') != std::string::npos && access(argv[0].c_str(), X_OK) != 0) {
    if (error) *error = "cannot start " + argv[0] + ": " + strerror(errno);
    return false;
  }
  // The child's standard input is a socket so that writing after its death fails with EPIPE
  // instead of raising SIGPIPE in this process.
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + strerror(errno);
    for (int fd : {in[0], in[1], out[0], out[1]}) if (fd >= 0) close(fd);
    return false;
  }
  shutdown(in[0], SHUT_WR);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates on 0 and 1 survive the exec, while the close-on-exec originals vanish with it.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here: with out[1] still open in this process, ReadLine would
  // never see end of file after the child ends.
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    if (error) *error = "cannot start " + argv[0] + ": " + strerror(rc);
    return false;
  }
  // Non-blocking, so that a full socket or a silent child gives EAGAIN and the loops get to check
  // their deadline.
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
  pid_ = pid;
  toChild_ = in[1];
  fromChild_ = out[0];
  buffer_.clear();
  closed_ = false;
  return true;
}

bool GtpProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  // Once reaped, the pid may be reused by the system, so it is forgotten before Stop could signal
  // it.
  if (r == pid_ || (r < 0 && errno == ECHILD)) pid_ = -1;
  return false;
}

// On false, part of the text may already have been sent.
bool GtpProcess::Write(const std::string& text, int64_t deadline, const Clock& clock) {
  if (toChild_ < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = send(toChild_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (clock.NowMicros() >= deadline) return false;
      pollfd p{toChild_, POLLOUT, 0};
      poll(&p, 1, SliceMillis(deadline, clock));
      continue;
    }
    return false;
  }
  return true;
}

GtpProcess::Read GtpProcess::ReadLine(std::string& line, int64_t deadline, const Clock& clock) {
  for (;;) {
    const size_t eol = buffer_.find('\n');
    if (eol != std::string::npos) {
      // The line stays in buffer_, so further calls answer kTooLong again until Stop or Start
      // clears it.
      if (eol > kMaxLine) return Read::kTooLong;
      line.assign(buffer_, 0, eol);
      buffer_.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Read::kLine;
    }
    if (buffer_.size() > kMaxLine) return Read::kTooLong;
    // Complete buffered lines are handed out before this; an unterminated last line is not
    // returned.
    if (closed_ || fromChild_ < 0) return Read::kClosed;
    char chunk[4096];
    const ssize_t n = read(fromChild_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) {
      closed_ = true;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      closed_ = true;
      continue;
    }
    // Reached only when the pipe is empty; a partial line stays buffered for the next call.
    if (clock.NowMicros() >= deadline) return Read::kTimeout;
    pollfd p{fromChild_, POLLIN, 0};
    poll(&p, 1, SliceMillis(deadline, clock));
  }
}

void GtpProcess::Stop() {
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
  toChild_ = fromChild_ = -1;
  buffer_.clear();
  closed_ = true;
  if (pid_ > 0) {
    int status = 0;
    // A result of 0 means still running: only then is the child killed, and the wait that follows
    // leaves no zombie.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }
}

}  // namespace varnok::platform
