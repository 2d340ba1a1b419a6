#pragma once
// The check the body harnesses share: a body a strict reader takes is written back to bytes
// that the same reader takes again and that write back unchanged, so the writer and the reader
// of each body agree; and a reader never moves past the end of the message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "NetFuzzSupport.h"
#include "net/codec/JDMsgClass.h"
#include "net/wire/WireReader.h"

namespace wirefuzz {

// A received message holding exactly these body bytes, positioned at its body.
inline JDMsgPtr Received(const uint8_t* body, size_t n) {
  ByteBufferPtr bytes(ByteBuffer::create(static_cast<int32_t>(JDMsgClass::HeaderSize + n)));
  std::memset(bytes->data, 0, JDMsgClass::HeaderSize);
  if (n > 0) std::memcpy(bytes->data + JDMsgClass::HeaderSize, body, n);
  JDMsgPtr m(JDMsgClass::create(bytes.get(), ABSocketAddress()));
  m->Position = JDMsgClass::HeaderSize;
  return m;
}

// The body bytes the writer of T produces.
template <class T>
std::vector<uint8_t> Written(const T& body) {
  JDMsgPtr m(JDMsgClass::create());
  body.Write(*m);
  return std::vector<uint8_t>(m->Bytes() + JDMsgClass::HeaderSize, m->Bytes() + m->Position);
}

// Reads the bytes as a T and, when taken, checks the round trip; the body taken, if any.
template <class T>
std::optional<T> CheckRoundTrip(const uint8_t* body, size_t n) {
  JDMsgPtr m = Received(body, n);
  std::optional<T> taken = varnok::wire::TryRead<T>(*m);
  netfuzz::Require(m->Position <= m->Length);
  if (!taken) return taken;
  const std::vector<uint8_t> once = Written(*taken);
  const auto again = varnok::wire::TryRead<T>(*Received(once.data(), once.size()));
  netfuzz::Require(again.has_value());
  netfuzz::Require(Written(*again) == once);
  return taken;
}

}  // namespace wirefuzz
