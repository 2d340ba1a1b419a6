#include "net/codec/StrBuffer.h"

#include <cstring>

std::atomic<int> StrBuffer::live_{0};

StrBuffer* StrBuffer::create(const void* bytes, int32_t n) { return new StrBuffer(bytes, n); }

StrBuffer::StrBuffer(const void* bytes, int32_t n) {
  if (n < 0) n = 0;
  data = new char[static_cast<size_t>(n) + 1];
  if (n > 0 && bytes) std::memcpy(data, bytes, static_cast<size_t>(n));
  data[n] = 0;
  len = n;
  ++live_;
}

StrBuffer::~StrBuffer() {
  if (owns) delete[] data;
  --live_;
}
