#pragma once
// One received datagram piece (a packet) with its sender, queued by the receive thread.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>
#include "net/codec/ABSocketAddress.h"
#include "net/codec/ByteBuffer.h"

// One received datagram piece with its sender.
class RecvMsgClass : public Poco::RefCountedObject {
 public:
  RecvMsgClass(ByteBufferPtr buffer, ABSocketAddress from) : Buffer(std::move(buffer)), From(std::move(from)) {}
  ByteBufferPtr Buffer;
  ABSocketAddress From;
};

using RecvMsgPtr = Poco::AutoPtr<RecvMsgClass>;
