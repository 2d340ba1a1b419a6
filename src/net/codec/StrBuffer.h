#pragma once
// A reference-counted text returned by the message text reader: its bytes plus one zero byte.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>
#include <atomic>
#include <cstdint>
#include <string>

class StrBuffer : public Poco::RefCountedObject {
 public:
  // A copy of n bytes with a zero byte appended; starts with a count of 1.
  static StrBuffer* create(const void* bytes, int32_t n);

  // The text as a std::string (n bytes, embedded zeros kept).
  std::string str() const { return std::string(data, static_cast<size_t>(len)); }

  char* data = nullptr;  // len bytes followed by a zero byte
  int32_t len = 0;
  bool owns = true;

  // Texts alive in the process (leak checks and tests).
  static int LiveCount() { return live_.load(); }

 protected:
  StrBuffer(const void* bytes, int32_t n);
  ~StrBuffer() override;

 private:
  static std::atomic<int> live_;
};

using StrBufferPtr = Poco::AutoPtr<StrBuffer>;
