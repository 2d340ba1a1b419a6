#pragma once
// The messages the wire tests build: the body bytes a writer gives, and a received message
// holding given body bytes, positioned at its body as the transport hands one over.
#include <cstdint>
#include <string>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "platform/core/Deployment.h"

namespace wiretest {

using Bytes = std::vector<uint8_t>;

// An empty message; its header digest needs the deployment's secret, which this sets.
inline JDMsgPtr NewMessage() {
  varnok::platform::Deployment::Shared().Set("secret.digest", "wire-test-secret");
  return JDMsgPtr(JDMsgClass::create());
}

// The body bytes body.Write gives (no header is needed for them).
template <class T>
Bytes Written(const T& body) {
  JDMsgPtr m = NewMessage();
  body.Write(*m);
  return Bytes(m->Bytes() + JDMsgClass::HeaderSize, m->Bytes() + m->Position);
}

// A received message of that command holding exactly these body bytes.
inline JDMsgPtr Received(uint16_t command, const uint8_t* body, size_t n) {
  JDMsgPtr m = NewMessage();
  for (size_t i = 0; i < n; ++i) m->push(body[i]);
  m->MakeHeader(command, int64_t{1}, false);
  m->Position = JDMsgClass::HeaderSize;
  return m;
}
inline JDMsgPtr Received(uint16_t command, const Bytes& body) { return Received(command, body.data(), body.size()); }
inline JDMsgPtr Received(uint16_t command, const std::string& body) {
  return Received(command, reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

}  // namespace wiretest
