#pragma once
// The packet layer as pure functions over bytes: the 20-byte packet header, its CRC check,
// splitting a datagram into packets, and building data, OK and check packets.
// No sockets, no clocks, no shared state: the client transport and the server both use it.
//
// Packet header (big-endian): 0 length (uint16, header included), 2 CRC-32 of bytes 6..length,
// 6 message number (int64), 14 kind (int16), 16 part index (int16), 18 part count (int16),
// 20 payload (data packets only).
#include <cstddef>
#include <cstdint>
#include <vector>
#include "net/codec/ByteBuffer.h"

namespace varnok::net {

constexpr int kPacketHeaderSize = 20;
constexpr int kMaxDatagram = 1024;
constexpr int kMaxPayload = kMaxDatagram - kPacketHeaderSize;  // 1004

// Packet kinds.
constexpr int16_t kPacketData = 110;
constexpr int16_t kPacketOk = 120;
constexpr int16_t kPacketCheck = 130;
constexpr int16_t kPacketHostCheck = 140;

// Header check results (negative: the packet is dropped).
constexpr int kPacketSound = 0;
constexpr int kPacketTooShort = -1;
constexpr int kPacketLengthMismatch = -2;
constexpr int kPacketCrcMismatch = -3;

struct PacketHeader {
  uint16_t length = 0;
  uint32_t crc = 0;
  int64_t msgNo = 0;
  int16_t kind = 0;
  int16_t index = 0;
  int16_t count = 0;
};

// One packet inside a datagram: offset and size in bytes.
struct PacketSpan {
  size_t offset = 0;
  size_t size = 0;
};

// Splits a received datagram into packets by their length fields: a length of 0 ends the walk,
// a length equal to the bytes left is the last packet, a larger one is logged and ends the walk.
// With log false nothing is logged (a server counts what it drops instead).
std::vector<PacketSpan> SplitDatagram(const uint8_t* data, size_t size, bool log = true);

// Reads and checks a packet header: at least 20 bytes, length field equal to size, CRC match.
// Returns kPacketSound and fills out, or a negative check result.
int ParsePacketHeader(const uint8_t* data, size_t size, PacketHeader& out);

// Number of data packets for a message of n bytes: ceil(n / 1004), at least 1.
int PartCountFor(size_t n);

// Builds one packet: header fields, payload copy, CRC. payloadSize must be <= 1004.
ByteBufferPtr BuildPacket(int64_t msgNo, int16_t kind, int16_t index, int16_t count,
                          const uint8_t* payload, size_t payloadSize);

// The OK packet that answers a data packet (echoes number, index and count).
ByteBufferPtr BuildOkPacket(const PacketHeader& data);

// Cuts a message into its data packets (every part but the last carries 1004 bytes).
// Empty when the message is empty or needs more than 32767 parts.
std::vector<ByteBufferPtr> CutIntoPackets(const uint8_t* message, size_t size, int64_t msgNo);

}  // namespace varnok::net
