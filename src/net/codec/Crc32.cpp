/*
 * Checksums bytes with Poco's CRC-32; null or empty input gives 0.
 */
#include "net/codec/Crc32.h"

#include <Poco/Checksum.h>

uint32_t GetCRC32(const void* data, uint32_t length) {
  Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
  if (data && length > 0) crc.update(static_cast<const char*>(data), length);
  return crc.checksum();
}
