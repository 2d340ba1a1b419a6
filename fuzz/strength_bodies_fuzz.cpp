// Fuzzes the strict readers of the strength-test bodies: input = [body kind][body]. A reader
// never reads past the body and never takes what it cannot hold; a body it takes is written
// back to bytes that the same reader takes again and that write back unchanged, so the writer
// and the reader of each body agree. Seeds: the recorded bodies of tests/wire/strength_test.cpp.
#include <cstddef>
#include <cstdint>

#include "WireFuzzSupport.h"
#include "net/wire/StrengthBodies.h"

namespace {

using namespace varnok::wire;

template <class T>
void Check(const uint8_t* body, size_t n) {
  wirefuzz::CheckRoundTrip<T>(body, n);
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
