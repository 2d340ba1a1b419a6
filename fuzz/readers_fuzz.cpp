// Fuzzes the typed readers: input = [script length][script][body]; each script byte picks a
// reader. The position never passes the length, reads past the end give zero or absent and a
// negative status, and texts are exactly as long as they say.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "NetFuzzSupport.h"
#include "net/codec/JDMsgClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  if (size < 1) return 0;
  size_t scriptLen = data[0];
  if (scriptLen > size - 1) scriptLen = size - 1;
  const uint8_t* script = data + 1;
  const uint8_t* body = script + scriptLen;
  const size_t bodyLen = size - 1 - scriptLen;

  ByteBufferPtr bytes(ByteBuffer::create(static_cast<int32_t>(38 + bodyLen)));
  std::memset(bytes->data, 0, 38);
  if (bodyLen > 0) std::memcpy(bytes->data + 38, body, bodyLen);
  JDMsgPtr m(JDMsgClass::create(bytes.get(), ABSocketAddress()));
  m->Position = 38;
  for (size_t i = 0; i < scriptLen; ++i) {
    const int before = m->Position;
    const bool wasSound = m->Status == JDMsgClass::StatusOk;
    int64_t value = 0;
    switch (script[i] % 11) {
      case 0: value = m->pop8(); break;
      case 1: value = m->popu8(); break;
      case 2: value = m->pop16(); break;
      case 3: value = m->popu16(); break;
      case 4: value = m->pop32(); break;
      case 5: value = m->popu32(); break;
      case 6: value = m->pop64(); break;
      case 7: {
        StrBufferPtr s = m->popjdptr();
        if (s) netfuzz::Require(s->len > 0 && s->data[s->len] == 0);
        break;
      }
      case 8: {
        ByteBufferPtr b = m->popbuf();
        if (b) netfuzz::Require(b->len > 0);
        break;
      }
      case 9: {
        int32_t v = 0;
        m->pop(&v, false);
        value = v;
        break;
      }
      default: {
        int16_t v = 0;
        m->pop(&v, true);
        value = v;
        break;
      }
    }
    netfuzz::Require(m->Position >= before && m->Position <= m->Length);
    if (wasSound && m->Status != JDMsgClass::StatusOk) {
      netfuzz::Require(m->Status == JDMsgClass::ErrReadPastEnd);
      netfuzz::Require(value == 0);
    }
  }
  return 0;
}
