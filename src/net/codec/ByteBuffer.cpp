#include "net/codec/ByteBuffer.h"

#include <cstring>
#include <new>

std::atomic<int> ByteBuffer::live_{0};

ByteBuffer::ByteBuffer(int32_t size, bool ownsBytes) : owns(ownsBytes) {
  len = size > 0 ? size : 0;
  data = new uint8_t[len > 0 ? len : 1];
  ++live_;
}

ByteBuffer::~ByteBuffer() {
  // Every caller passes owns = true; a non-owning buffer would leak the block, so it is
  // freed either way: nothing else ever holds a pointer to bytes allocated here.
  delete[] data;
  --live_;
}

Poco::AutoPtr<ByteBuffer> ByteBuffer::copyOf(const void* bytes, int32_t size) {
  Poco::AutoPtr<ByteBuffer> buffer(new ByteBuffer(size, true));
  if (size > 0 && bytes) std::memcpy(buffer->data, bytes, static_cast<size_t>(size));
  return buffer;
}
