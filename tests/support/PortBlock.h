#pragma once
// Loopback ports that a server under test keeps across its restarts. A server started on
// port 0 gets ports from the kernel's ephemeral range, and once it stops any other socket on
// the machine (another test binding port 0) may be handed the same port, so the restart fails.
// A PortBlock takes a run of consecutive ports below that range, where the kernel never hands
// out ports of its own accord, and holds a machine-wide claim on each (an abstract Unix socket
// named after the port) for as long as it lives, so no other PortBlock, in this or any other
// test process, takes them meanwhile. The claims go with the process, whatever its end.
#include <sys/socket.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::testsupport {

class PortBlock {
 public:
  // Claims `count` consecutive ports that are free for UDP and TCP on 127.0.0.1; throws
  // when the whole range is taken.
  explicit PortBlock(int count) : count_(count) {
    // Below the ephemeral range and below the ports scripts/test-postgres tries (20000 up).
    const int low = 10000;
    const int high = std::min(19999, EphemeralLow() - 1);
    const int span = high - low + 1 - count;
    if (count <= 0 || span <= 0) throw std::runtime_error("PortBlock: no room for " + std::to_string(count) + " ports");
    const int start = static_cast<int>(static_cast<unsigned>(::getpid()) * 7919u % static_cast<unsigned>(span));
    for (int step = 0; step < span; ++step) {
      const int first = low + (start + step) % span;
      if (TryClaim(first)) {
        first_ = static_cast<uint16_t>(first);
        return;
      }
    }
    throw std::runtime_error("PortBlock: no " + std::to_string(count) + " consecutive free ports between " +
                             std::to_string(low) + " and " + std::to_string(high));
  }
  ~PortBlock() { Release(); }
  PortBlock(const PortBlock&) = delete;
  PortBlock& operator=(const PortBlock&) = delete;

  // The i-th port of the block (0-based).
  uint16_t operator[](int i) const { return static_cast<uint16_t>(first_ + i); }
  int size() const { return count_; }

 private:
  static int EphemeralLow() {
    std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 32768;
    in >> low;
    return low > 10000 + 64 ? low : 32768;
  }

  // The machine-wide claim on a port: binding the abstract name fails while another holds it.
  static int Claim(int port) {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const int n = std::snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "varnok-test-port-%d", port);
    const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // True when nothing is bound to the port on loopback right now.
  static bool Free(int port, int type) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }

  bool TryClaim(int first) {
    for (int p = first; p < first + count_; ++p) {
      const int fd = Claim(p);
      if (fd < 0 || !Free(p, SOCK_DGRAM) || !Free(p, SOCK_STREAM)) {
        if (fd >= 0) ::close(fd);
        Release();
        return false;
      }
      claims_.push_back(fd);
    }
    return true;
  }

  void Release() {
    for (int fd : claims_) ::close(fd);
    claims_.clear();
  }

  int count_;
  uint16_t first_ = 0;
  std::vector<int> claims_;
};

}  // namespace varnok::testsupport
