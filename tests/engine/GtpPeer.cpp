/*
 * Runs a GTP program as a child process joined by two pipes and exchanges one command and reply at
 * a time. The constructor forks and sends a trial command to decide whether the peer is usable;
 * Command then gathers bytes in buffer_ until a reply is complete, and the destructor asks the
 * child to quit before killing it. Vertex and ParseVertex only convert coordinates.
 */
#include "GtpPeer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace enginetest {

GtpPeer::GtpPeer(const std::string& program) {
  if (access(program.c_str(), X_OK) != 0) return;
  int in[2], out[2];
  if (pipe(in) != 0) return;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    // If the child kept the write end of its own input, it would not see end of file when the
    // parent closes toPeer_.
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execl(program.c_str(), program.c_str(), "--mode", "gtp", "--level", "0", static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return;
  }
  pid_ = pid;
  toPeer_ = in[1];
  fromPeer_ = out[0];
  // Process-wide: writing to a dead peer now fails with an error, which Command returns as false,
  // instead of ending the test program.
  signal(SIGPIPE, SIG_IGN);
  if (!Command("name")) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

GtpPeer::~GtpPeer() {
  if (pid_ > 0) {
    const char quit[] = "quit\n";
    (void)!write(toPeer_, quit, sizeof quit - 1);
    close(toPeer_);
    // Bounded wait for a clean exit, then make sure.
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      // 100 rounds of 10 ms give the child about one second.
      usleep(10000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(fromPeer_);
  }
}

bool GtpPeer::Command(const std::string& command, std::string* reply) {
  if (toPeer_ < 0) return false;
  std::string line = command + "\n";
  if (write(toPeer_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  // A GTP reply ends with an empty line.
  for (;;) {
    size_t end = buffer_.find("\n\n");
    if (end != std::string::npos) {
      std::string text = buffer_.substr(0, end);
      // Bytes after the blank line stay buffered for the next reply.
      buffer_.erase(0, end + 2);
      bool ok = !text.empty() && text[0] == '=';
      if (reply) {
        size_t start = text.find_first_of(" \n");
        *reply = start == std::string::npos ? std::string() : text.substr(start + 1);
      }
      return ok;
    }
    pollfd p{fromPeer_, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return false;
    char chunk[4096];
    ssize_t n = read(fromPeer_, chunk, sizeof chunk);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i)
      if (chunk[i] != '\r') buffer_.push_back(chunk[i]);
  }
}

std::string GtpPeer::Vertex(int col, int row) {
  // Column 7 gives H and column 8 gives J.
  char letter = static_cast<char>('A' + col + (col >= 8 ? 1 : 0));
  return std::string(1, letter) + std::to_string(row + 1);
}

bool GtpPeer::ParseVertex(const std::string& v, int* col, int* row) {
  if (v.size() < 2) return false;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
  if (letter < 'A' || letter > 'T' || letter == 'I') return false;
  *col = letter - 'A' - (letter > 'I' ? 1 : 0);
  int r = 0;
  for (size_t i = 1; i < v.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(v[i]))) return false;
    r = r * 10 + (v[i] - '0');
  }
  *row = r - 1;
  return true;
}

}  // namespace enginetest
