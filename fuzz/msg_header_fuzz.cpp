// Fuzzes the message header check on received bytes: the status is one of the documented
// codes, and a sound header implies a matching length field.
#include <cstddef>
#include <cstdint>

#include "NetFuzzSupport.h"
#include "net/codec/JDMsgClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  if (size > 1 << 20) return 0;
  ByteBufferPtr bytes = ByteBuffer::copyOf(data, static_cast<int32_t>(size));
  JDMsgPtr m(JDMsgClass::create(bytes.get(), ABSocketAddress("127.0.0.1", 1)));
  m->ParseHeader();
  const int s = m->Status;
  netfuzz::Require(s == JDMsgClass::StatusOk || s == JDMsgClass::ErrTooShort || s == JDMsgClass::ErrLengthField ||
                   s == JDMsgClass::ErrDigest);
  netfuzz::Require(s != JDMsgClass::StatusOk || m->Length == static_cast<int>(size));
  netfuzz::Require(CheckMsgHeader(data, static_cast<int>(size)) == s);
  if (s == JDMsgClass::StatusOk || s == JDMsgClass::ErrDigest) {
    // Reading the body of a failed message must still stay inside it.
    while (m->Remaining() > 0 && m->Status >= JDMsgClass::ErrDigest) m->popjdptr();
    netfuzz::Require(m->Position <= m->Length);
  }
  return 0;
}
