// Fuzzes the packet header check; a packet that passes is rebuilt from its fields and must
// come out byte for byte the same. The first input byte set to 1 mends the CRC first, so the
// fields behind the check are reached.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "NetFuzzSupport.h"
#include "net/codec/Crc32.h"
#include "net/codec/PacketLayer.h"
#include "settings/Helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  if (size < 1) return 0;
  std::vector<uint8_t> packet(data + 1, data + size);
  if (data[0] == 1 && packet.size() >= 20) {
    uint32_t crc = GetCRC32(packet.data() + 6, static_cast<uint32_t>(packet.size() - 6));
    for (int i = 0; i < 4; ++i) packet[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  }
  varnok::net::PacketHeader h;
  if (varnok::net::ParsePacketHeader(packet.data(), packet.size(), h) != varnok::net::kPacketSound) return 0;
  netfuzz::Require(h.length == packet.size());
  const size_t payload = packet.size() - 20;
  if (payload > static_cast<size_t>(varnok::net::kMaxPayload)) return 0;
  ByteBufferPtr again = varnok::net::BuildPacket(h.msgNo, h.kind, h.index, h.count, packet.data() + 20, payload);
  netfuzz::Require(static_cast<size_t>(again->len) == packet.size());
  netfuzz::Require(std::memcmp(again->data, packet.data(), packet.size()) == 0);
  return 0;
}
