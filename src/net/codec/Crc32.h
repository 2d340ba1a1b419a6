#pragma once
// The packets' checksum.
#include <cstdint>

// CRC-32 (zlib / ISO-HDLC) of the bytes.
uint32_t GetCRC32(const void* data, uint32_t length);
