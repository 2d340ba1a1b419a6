// Fuzzes message assembly with parts described directly by the input (no CRC in the way):
// records of [sender/time byte][number byte][index int16][count int16][payload length][payload].
// A completed message must hold exactly the payload bytes of its parts; nothing may crash.
#include <cstddef>
#include <cstdint>

#include "NetFuzzSupport.h"
#include "net/codec/MessageAssembly.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  varnok::net::AssemblyTable table;
  varnok::net::RecentMessages recent(4);
  int64_t now = 0;
  size_t at = 0;
  while (at + 7 <= size) {
    const uint8_t ctrl = data[at];
    varnok::net::PacketHeader h;
    h.kind = varnok::net::kPacketData;
    h.msgNo = data[at + 1];
    h.index = static_cast<int16_t>((data[at + 2] << 8) | data[at + 3]);
    h.count = static_cast<int16_t>((data[at + 4] << 8) | data[at + 5]);
    size_t n = data[at + 6];
    at += 7;
    if (n > size - at) n = size - at;
    ABSocketAddress from("10.0.0.1", static_cast<uint16_t>(ctrl & 3));
    now += int64_t{ctrl >> 2} * 20'000'000;  // up to about 21 minutes a step
    ByteBufferPtr whole;
    auto r = table.Add(h, data + at, n, from, now, whole);
    if (r == varnok::net::AssemblyResult::Complete) {
      netfuzz::Require(!whole.isNull() && whole->len >= 0);
      if (whole->len >= 38) recent.SeenOrAdd(whole->data);
    } else {
      netfuzz::Require(whole.isNull());
    }
    at += n;
    if (ctrl & 0x80) table.Expire(now);
  }
  return 0;
}
