/*
 * Wraps one IPv4 UDP socket so that sending, receiving and resolving report failure through their
 * return values instead of Poco exceptions. SendTo and Canonical resolve a host the same way,
 * which lets the sender of an answer be compared with the endpoint a request went to. Receiving
 * needs a local port, given by Bind or by the first send; until then ReceiveFrom only waits out
 * its time-out.
 */
#include "net/DatagramLink.h"

#include <Poco/Exception.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Thread.h>
#include <Poco/Timespan.h>

#include <mutex>

#include "platform/core/Log.h"

namespace varnok::net {

struct UdpDatagramLink::Impl {
  Poco::Net::DatagramSocket socket{Poco::Net::SocketAddress::IPv4};
  // Set by Bind alone; a port gained through a first send shows up in LocalPort instead.
  bool bound = false;
};

UdpDatagramLink::UdpDatagramLink() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
UdpDatagramLink::~UdpDatagramLink() = default;

bool UdpDatagramLink::Bind(const std::string& host, uint16_t port) {
  try {
    impl_->socket.bind(Poco::Net::SocketAddress(host, port), false);
    impl_->bound = true;
    return true;
  } catch (const Poco::Exception& e) {
    VLOG("bind %s:%d failed: %s", host.c_str(), port, e.displayText().c_str());
    return false;
  }
}

uint16_t UdpDatagramLink::LocalPort() const {
  try {
    return impl_->socket.address().port();
  } catch (const Poco::Exception&) {
    return 0;
  }
}

bool UdpDatagramLink::SendTo(const uint8_t* data, size_t size, const ABSocketAddress& to) {
  try {
    // The socket is IPv4: a host name must resolve to an IPv4 address.
    Poco::Net::SocketAddress address(Poco::Net::SocketAddress::IPv4, to.host, to.port);
    int sent = impl_->socket.sendTo(data, static_cast<int>(size), address);
    return sent == static_cast<int>(size);
  } catch (const Poco::Exception& e) {
    VLOG("sendTo %s failed: %s", to.ToString().c_str(), e.displayText().c_str());
    return false;
  }
}

ABSocketAddress UdpDatagramLink::Canonical(const ABSocketAddress& to) {
  try {
    Poco::Net::SocketAddress address(Poco::Net::SocketAddress::IPv4, to.host, to.port);
    return ABSocketAddress(address.host().toString(), address.port());
  } catch (const Poco::Exception& e) {
    VLOG("cannot resolve %s: %s", to.host.c_str(), e.displayText().c_str());
    return to;
  }
}

size_t UdpDatagramLink::ReceiveFrom(uint8_t* buffer, size_t capacity, ABSocketAddress& from,
                                    int64_t timeoutMicros) {
  try {
    // An unbound socket has no port to listen on yet; it gets one with its first send.
    if (!impl_->bound && LocalPort() == 0) {
      // Sleeping keeps a polling caller at its usual pace: 10000 microseconds become 10 ms, and
      // anything under 1000 becomes 0.
      Poco::Thread::sleep(static_cast<long>(timeoutMicros / 1000));
      return 0;
    }
    if (!impl_->socket.poll(Poco::Timespan(timeoutMicros), Poco::Net::Socket::SELECT_READ)) return 0;
    Poco::Net::SocketAddress sender;
    int n = impl_->socket.receiveFrom(buffer, static_cast<int>(capacity), sender);
    // An empty datagram also gives 0, so it looks like a time-out to the caller.
    if (n <= 0) return 0;
    from = ABSocketAddress(sender.host().toString(), sender.port());
    return static_cast<size_t>(n);
  } catch (const Poco::TimeoutException&) {
    return 0;
  } catch (const Poco::Exception& e) {
    VLOG("receiveFrom failed: %s", e.displayText().c_str());
    return 0;
  }
}

}  // namespace varnok::net
