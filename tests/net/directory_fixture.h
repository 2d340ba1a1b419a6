#pragma once
// Shared fixtures of the directory, request and user-data tests: reply bodies written field
// by field, replies that went through the bytes and header check, and a transport over a
// recording link in virtual time.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/ComServerManager.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/PacketLayer.h"
#include "platform/core/Clock.h"
#include "platform/core/Deployment.h"
#include "net/codec/ByteBuffer.h"

namespace dirtest {

// A reply body written field by field, big-endian.
class Body {
 public:
  Body& u8(uint8_t v) { bytes.push_back(v); return *this; }
  Body& i8(int8_t v) { return u8(static_cast<uint8_t>(v)); }
  Body& u16(uint16_t v) { return Be(v, 2); }
  Body& i16(int16_t v) { return Be(static_cast<uint16_t>(v), 2); }
  Body& u32(uint32_t v) { return Be(v, 4); }
  Body& i32(int32_t v) { return Be(static_cast<uint32_t>(v), 4); }
  Body& i64(int64_t v) { return Be(static_cast<uint64_t>(v), 8); }
  Body& text(const std::string& s) {
    u16(static_cast<uint16_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // The offset where the next field starts (for cutting at field boundaries).
  size_t mark() const { return bytes.size(); }
  std::vector<uint8_t> bytes;

 private:
  Body& Be(uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
};

inline void UseTestSecret() {
  varnok::platform::Deployment::Shared().Set("secret.digest", "t3st-s3cret-k3y");
}

// The message a peer would receive for these bytes: wrapped and header-checked.
inline JDMsgPtr Received(const uint8_t* bytes, size_t n, const ABSocketAddress& from) {
  ByteBufferPtr buffer = ByteBuffer::copyOf(bytes, static_cast<int32_t>(n));
  JDMsgPtr m(JDMsgClass::create(buffer.get(), from));
  m->ParseHeader();
  return m;
}

// A reply with this command and the first `length` bytes of the body (all by default), as it
// arrives from the server: built, digested, turned into bytes and checked again.
inline JDMsgPtr Reply(uint16_t command, const std::vector<uint8_t>& body, size_t length = SIZE_MAX) {
  if (length > body.size()) length = body.size();
  JDMsgPtr built(JDMsgClass::create());
  for (size_t i = 0; i < length; ++i) built->push(body[i]);
  built->MakeHeader(command, false);
  JDMsgPtr m = Received(built->Bytes(), static_cast<size_t>(built->Length),
                        ABSocketAddress("127.0.0.1", 21300));
  EXPECT_EQ(m->Status, JDMsgClass::StatusOk);
  return m;
}

// The body bytes of a built message (after the 38-byte header).
inline std::vector<uint8_t> BodyOf(const JDMsgClass* m) {
  return std::vector<uint8_t>(m->Bytes() + JDMsgClass::HeaderSize, m->Bytes() + m->Length);
}

// A link that records every datagram and never receives anything.
class RecordingLink : public varnok::net::DatagramLink {
 public:
  struct Sent {
    std::vector<uint8_t> bytes;
    ABSocketAddress to;
  };
  bool SendTo(const uint8_t* data, size_t size, const ABSocketAddress& to) override {
    sent.push_back({std::vector<uint8_t>(data, data + size), to});
    return true;
  }
  size_t ReceiveFrom(uint8_t*, size_t, ABSocketAddress&, int64_t) override { return 0; }
  std::vector<Sent> sent;
};

// A message that went out on the link, decoded from its single data packet.
struct SentMessage {
  JDMsgPtr msg;
  ABSocketAddress to;
  int resendLimit = -1;
};

// A transport over a recording link in virtual time, installed as the instance.
class TransportFixture {
 public:
  TransportFixture()
      : link(std::make_shared<RecordingLink>()),
        clock(std::make_shared<varnok::platform::ManualClock>(1'000'000)),
        manager(link, clock, ComServerManager::Timing{}) {
    previous_ = ComServerManager::replaceInstance(&manager);
  }
  ~TransportFixture() { ComServerManager::replaceInstance(previous_ == &manager ? nullptr : previous_); }

  // Moves everything handed in to the wire and returns each message's first datagram,
  // decoded, in sending order. Sets are sent once each (well inside the resend wait).
  std::vector<SentMessage> Flush() {
    while (manager.PendingCount() > 0) manager.pushSendPacketReal();
    const size_t sets = manager.SendingCount();
    link->sent.clear();
    for (size_t i = 0; i < sets; ++i) manager.runReceivePass();
    std::vector<SentMessage> out;
    for (const auto& d : link->sent) {
      varnok::net::PacketHeader h;
      EXPECT_EQ(varnok::net::ParsePacketHeader(d.bytes.data(), d.bytes.size(), h), varnok::net::kPacketSound);
      EXPECT_EQ(h.kind, varnok::net::kPacketData);
      EXPECT_EQ(h.count, 1);
      SentMessage s;
      s.msg = Received(d.bytes.data() + varnok::net::kPacketHeaderSize,
                       d.bytes.size() - varnok::net::kPacketHeaderSize, d.to);
      s.to = d.to;
      out.push_back(s);
    }
    return out;
  }

  // Runs the transport with a silent server until every set has timed out; returns the
  // number of datagrams each message number was sent in since the last Flush (its passes:
  // resend limit + 1).
  std::map<int64_t, int> RunToTimeout() {
    while (manager.PendingCount() > 0) manager.pushSendPacketReal();
    for (int pass = 0; pass < 20000 && manager.SendingCount() > 0; ++pass) manager.runReceivePass();
    EXPECT_EQ(manager.SendingCount(), 0u);
    std::map<int64_t, int> passes;
    for (const auto& d : link->sent) {
      varnok::net::PacketHeader h;
      if (varnok::net::ParsePacketHeader(d.bytes.data(), d.bytes.size(), h) == varnok::net::kPacketSound) {
        ++passes[h.msgNo];
      }
    }
    return passes;
  }

  std::shared_ptr<RecordingLink> link;
  std::shared_ptr<varnok::platform::ManualClock> clock;
  ComServerManager manager;

 private:
  ComServerManager* previous_ = nullptr;
};

}  // namespace dirtest
