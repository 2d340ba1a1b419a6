#include "net/codec/PacketLayer.h"

#include <cstring>

#include "platform/core/Log.h"
#include "net/codec/Crc32.h"

namespace varnok::net {
namespace {

void PutBE(uint8_t* p, uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

uint64_t GetBE(const uint8_t* p, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

std::vector<PacketSpan> SplitDatagram(const uint8_t* data, size_t size, bool log) {
  std::vector<PacketSpan> out;
  size_t offset = 0;
  while (data && offset + 2 <= size) {
    size_t left = size - offset;
    size_t len = static_cast<size_t>(GetBE(data + offset, 2));
    if (len == 0) break;
    if (len == left) {
      out.push_back({offset, len});
      break;
    }
    if (len > left) {
      if (log) VLOG("Recv Len ERROR Ret %d Len %d", static_cast<int>(left), static_cast<int>(len));
      break;
    }
    if (log) VLOG("Multi Msg merge Recv Len len %d len2 %d", static_cast<int>(left), static_cast<int>(len));
    out.push_back({offset, len});
    offset += len;
  }
  return out;
}

int ParsePacketHeader(const uint8_t* data, size_t size, PacketHeader& out) {
  if (!data || size < static_cast<size_t>(kPacketHeaderSize)) return kPacketTooShort;
  out.length = static_cast<uint16_t>(GetBE(data, 2));
  if (out.length != size) return kPacketLengthMismatch;
  out.crc = static_cast<uint32_t>(GetBE(data + 2, 4));
  if (GetCRC32(data + 6, static_cast<uint32_t>(size - 6)) != out.crc) return kPacketCrcMismatch;
  out.msgNo = static_cast<int64_t>(GetBE(data + 6, 8));
  out.kind = static_cast<int16_t>(GetBE(data + 14, 2));
  out.index = static_cast<int16_t>(GetBE(data + 16, 2));
  out.count = static_cast<int16_t>(GetBE(data + 18, 2));
  return kPacketSound;
}

int PartCountFor(size_t n) {
  if (n == 0) return 1;
  return static_cast<int>((n + kMaxPayload - 1) / kMaxPayload);
}

ByteBufferPtr BuildPacket(int64_t msgNo, int16_t kind, int16_t index, int16_t count,
                          const uint8_t* payload, size_t payloadSize) {
  if (payloadSize > static_cast<size_t>(kMaxPayload)) return ByteBufferPtr();
  const size_t len = kPacketHeaderSize + payloadSize;
  ByteBufferPtr b(ByteBuffer::create(static_cast<int32_t>(len)));
  uint8_t* p = b->data;
  PutBE(p, len, 2);
  PutBE(p + 6, static_cast<uint64_t>(msgNo), 8);
  PutBE(p + 14, static_cast<uint16_t>(kind), 2);
  PutBE(p + 16, static_cast<uint16_t>(index), 2);
  PutBE(p + 18, static_cast<uint16_t>(count), 2);
  if (payloadSize > 0) std::memcpy(p + kPacketHeaderSize, payload, payloadSize);
  PutBE(p + 2, GetCRC32(p + 6, static_cast<uint32_t>(len - 6)), 4);
  return b;
}

ByteBufferPtr BuildOkPacket(const PacketHeader& data) {
  return BuildPacket(data.msgNo, kPacketOk, data.index, data.count, nullptr, 0);
}

std::vector<ByteBufferPtr> CutIntoPackets(const uint8_t* message, size_t size, int64_t msgNo) {
  std::vector<ByteBufferPtr> parts;
  if (!message || size == 0) return parts;
  const int count = PartCountFor(size);
  if (count > 32767) return parts;
  parts.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    size_t off = static_cast<size_t>(i) * kMaxPayload;
    size_t n = size - off < static_cast<size_t>(kMaxPayload) ? size - off : static_cast<size_t>(kMaxPayload);
    parts.push_back(BuildPacket(msgNo, kPacketData, static_cast<int16_t>(i), static_cast<int16_t>(count),
                                message + off, n));
  }
  return parts;
}

}  // namespace varnok::net
