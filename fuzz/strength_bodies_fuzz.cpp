// Fuzzes the strict readers of the strength-test bodies: input = [body kind][body]. A reader
// never reads past the body and never takes what it cannot hold; a body it takes is written
// back to bytes that the same reader takes again and that write back unchanged, so the writer
// and the reader of each body agree. Seeds: the recorded bodies of tests/wire/strength_test.cpp.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "NetFuzzSupport.h"
#include "net/codec/JDMsgClass.h"
#include "net/wire/StrengthBodies.h"

namespace {

using namespace varnok::wire;

JDMsgPtr Received(const uint8_t* body, size_t n) {
  ByteBufferPtr bytes(ByteBuffer::create(static_cast<int32_t>(JDMsgClass::HeaderSize + n)));
  std::memset(bytes->data, 0, JDMsgClass::HeaderSize);
  if (n > 0) std::memcpy(bytes->data + JDMsgClass::HeaderSize, body, n);
  JDMsgPtr m(JDMsgClass::create(bytes.get(), ABSocketAddress()));
  m->Position = JDMsgClass::HeaderSize;
  return m;
}

template <class T>
std::vector<uint8_t> Written(const T& body) {
  JDMsgPtr m(JDMsgClass::create());
  body.Write(*m);
  return std::vector<uint8_t>(m->Bytes() + JDMsgClass::HeaderSize, m->Bytes() + m->Position);
}

template <class T>
void Check(const uint8_t* body, size_t n) {
  JDMsgPtr m = Received(body, n);
  const auto taken = TryRead<T>(*m);
  netfuzz::Require(m->Position <= m->Length);
  if (!taken) return;
  const std::vector<uint8_t> once = Written(*taken);
  const auto again = TryRead<T>(*Received(once.data(), once.size()));
  netfuzz::Require(again.has_value());
  netfuzz::Require(Written(*again) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  switch (data[0] % 11) {
    case 0: Check<AllBoardsRequest>(body, n); break;
    case 1: Check<AllBoardsReply>(body, n); break;
    case 2: Check<BoardDataRequest>(body, n); break;
    case 3: Check<BoardDataReply>(body, n); break;
    case 4: Check<AddBoardsRequest>(body, n); break;
    case 5: Check<AddBoardsReply>(body, n); break;
    case 6: Check<AddBoardRequest>(body, n); break;
    case 7: Check<AddBoardReply>(body, n); break;
    case 8: Check<TestHistoryRequest>(body, n); break;
    case 9: Check<TestHistoryReply>(body, n); break;
    default: Check<BoardRecord>(body, n); break;
  }
  return 0;
}
