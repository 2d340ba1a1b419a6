/*
 * Reads length-checked texts and counts from a request body, and throws RequestError when a field
 * or the body's end is wrong.
 */
#include "server/BodyReader.h"

namespace varnok::server {

std::string BodyReader::Text(size_t maxBytes) {
  StrBufferPtr s = msg_.popjdptr();
  // Tested before the null check, so a truncated body is refused instead of passing as an empty
  // text.
  if (msg_.Status == JDMsgClass::ErrReadPastEnd) throw RequestError(kErrMalformed);
  if (s.isNull()) return {};
  if (static_cast<size_t>(s->len) > maxBytes) throw RequestError(kErrInvalidField);
  std::string out = s->str();
  // A zero byte inside a text is never typed; refusing it keeps names printable everywhere.
  if (out.find('\0') != std::string::npos) throw RequestError(kErrInvalidField);
  return out;
}

int BodyReader::Count16(int max) {
  int n = I16();
  if (n < 0 || n > max) throw RequestError(kErrMalformed);
  return n;
}

int BodyReader::Count32(int max) {
  int32_t n = I32();
  if (n < 0 || n > max) throw RequestError(kErrMalformed);
  return n;
}

void BodyReader::Finish() {
  // Bytes left over are refused just like missing ones.
  if (msg_.Status == JDMsgClass::ErrReadPastEnd || msg_.Remaining() != 0) {
    throw RequestError(kErrMalformed);
  }
}

size_t Utf8Length(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx continue a character, so C3 A9 counts once.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace varnok::server
