#pragma once
// Whole-file reads and writes in the app's writable directory.
#include <cstdint>
#include <string>
#include "net/codec/ByteBuffer.h"

// Holds one full file name and reads it raw.
class JDFileReader {
 public:
  explicit JDFileReader(std::string fullName) : name_(std::move(fullName)) {}
  // 0 when the file does not exist, else its size cut to 32 bits.
  uint32_t getFileSize() const;
  // Reads n raw bytes into dest; returns the number of bytes actually read.
  uint32_t readFileBinary(uint8_t* dest, uint32_t n) const;

 private:
  std::string name_;
};

// The whole file writable directory + name in a new buffer; none when missing or empty.
ByteBufferPtr ReadBinFromFile(const std::string& name);

// Writes the buffer as writable directory + name. The bytes go to a temporary file that is
// synced and renamed into place, so a failed or interrupted write leaves the old file whole.
// A buffer of length 0 writes nothing. Returns whether the new file is in place.
bool WriteBinFile(const std::string& name, const ByteBuffer* buffer);
