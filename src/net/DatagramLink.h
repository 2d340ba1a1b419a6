#pragma once
// The one thin socket adapter of the transport: send a datagram, receive one with a time-out.
// Tests put a simulated link in its place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include "net/codec/ABSocketAddress.h"

namespace varnok::net {

class DatagramLink {
 public:
  virtual ~DatagramLink() = default;
  // Sends one datagram to `to` (host names resolved by the socket layer); false on failure.
  virtual bool SendTo(const uint8_t* data, size_t size, const ABSocketAddress& to) = 0;
  // Waits at most timeoutMicros for one datagram of up to capacity bytes. Returns its size
  // (0 when none arrived) and fills `from` with the sender's IP text and port.
  virtual size_t ReceiveFrom(uint8_t* buffer, size_t capacity, ABSocketAddress& from,
                             int64_t timeoutMicros) = 0;
  // The endpoint as senders are reported by ReceiveFrom (a host name resolved to its address
  // text), so that answers can be matched to what was sent; unchanged when it cannot resolve.
  virtual ABSocketAddress Canonical(const ABSocketAddress& to) { return to; }
};

// A UDP socket. Unbound, it is bound implicitly by its first send; Bind() fixes a local
// address (tests and servers use 127.0.0.1 and port 0 for an ephemeral port).
class UdpDatagramLink final : public DatagramLink {
 public:
  UdpDatagramLink();
  ~UdpDatagramLink() override;
  // Binds to host:port; returns false and logs on failure.
  bool Bind(const std::string& host, uint16_t port);
  // The bound local port (0 before binding or the first send).
  uint16_t LocalPort() const;

  bool SendTo(const uint8_t* data, size_t size, const ABSocketAddress& to) override;
  size_t ReceiveFrom(uint8_t* buffer, size_t capacity, ABSocketAddress& from,
                     int64_t timeoutMicros) override;
  ABSocketAddress Canonical(const ABSocketAddress& to) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnok::net
