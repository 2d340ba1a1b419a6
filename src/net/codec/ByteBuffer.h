#pragma once
// A reference-counted block of raw bytes handed between the transport, the codec and files.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>
#include <atomic>
#include <cstdint>

class ByteBuffer : public Poco::RefCountedObject {
 public:
  // Allocates size bytes (not cleared); owns says whether the bytes die with the buffer.
  ByteBuffer(int32_t size, bool owns = true);
  // Same as the constructor; the new buffer starts with a count of 1.
  static ByteBuffer* create(int32_t size, bool owns = true) { return new ByteBuffer(size, owns); }
  // Wraps a copy of the given bytes in a new buffer held by an AutoPtr.
  static Poco::AutoPtr<ByteBuffer> copyOf(const void* bytes, int32_t size);

  uint8_t* data = nullptr;
  int32_t len = 0;
  bool owns = true;

  // Buffers alive in the process (leak logging and tests).
  static int LiveCount() { return live_.load(); }

 protected:
  ~ByteBuffer() override;

 private:
  static std::atomic<int> live_;
};

using ByteBufferPtr = Poco::AutoPtr<ByteBuffer>;
