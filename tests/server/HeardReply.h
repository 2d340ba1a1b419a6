#pragma once
// A datagram reply as the loopback tests read it, and one request asked and answered
// through a bare client.
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "server/ErrorCodes.h"
#include "tests/server/RawClient.h"

namespace varnok::server::testkit {

// A reply as the tests read it: its command and, for an error reply, its code.
struct Heard {
  int command = 0;
  int code = 0;
  JDMsgPtr msg;
};

// The reply in the bytes of one whole message; command 0 when there are too few of them.
inline Heard Decode(const std::vector<uint8_t>& bytes) {
  Heard h;
  if (bytes.size() < static_cast<size_t>(JDMsgClass::HeaderSize)) return h;
  ByteBufferPtr copy = ByteBuffer::copyOf(bytes.data(), static_cast<int>(bytes.size()));
  h.msg = JDMsgPtr(JDMsgClass::create(copy.get(), ABSocketAddress("127.0.0.1", 0)));
  h.msg->ParseHeader();
  h.command = h.msg->Command;
  if (h.command == kErrorReplyCommand) {
    h.msg->popu16();
    h.code = h.msg->pop32();
  }
  return h;
}

// Sends m to the port and reads its reply, waiting at most waitMs.
inline Heard Ask(RawClient& raw, const JDMsgPtr& m, uint16_t port, int waitMs = 3000) {
  raw.SendMessage(*m, port);
  return Decode(raw.AwaitMessage(m->MsgNo, nullptr, waitMs));
}

}  // namespace varnok::server::testkit
