// Fuzzes the datagram splitter and the packet header check: every packet found lies inside
// the datagram, and the header check never reads outside it.
#include <cstddef>
#include <cstdint>

#include "NetFuzzSupport.h"
#include "net/codec/PacketLayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  size_t end = 0;
  for (const auto& span : varnok::net::SplitDatagram(data, size)) {
    netfuzz::Require(span.offset >= end && span.size > 0 && span.offset + span.size <= size);
    end = span.offset + span.size;
    varnok::net::PacketHeader h;
    varnok::net::ParsePacketHeader(data + span.offset, span.size, h);
  }
  return 0;
}
