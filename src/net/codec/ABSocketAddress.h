#pragma once
// A server endpoint: host text (dotted IPv4 address or host name) and 16-bit port.
#include <cstdint>
#include <string>

class ABSocketAddress {
 public:
  ABSocketAddress() = default;
  // An endpoint for host and port; the host text is kept as given (not resolved).
  ABSocketAddress(std::string host, uint16_t port) : host(std::move(host)), port(port) {}

  // Two endpoints are equal when host text and port are equal.
  bool operator==(const ABSocketAddress& other) const {
    return port == other.port && host == other.host;
  }
  bool operator!=(const ABSocketAddress& other) const { return !(*this == other); }

  // True when a host text is set.
  bool IsSet() const { return !host.empty(); }
  // "host:port" for logs.
  std::string ToString() const;

  std::string host;
  uint16_t port = 0;
};
