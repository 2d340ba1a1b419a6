/*
 * Bounds texts and counts and closes a body, throwing WireError at the first violation so that
 * body readers need no error checks.
 */
#include "net/wire/WireReader.h"

#include "net/wire/CleanText.h"

namespace varnok::wire {

using net::kErrInvalidField;
using net::kErrMalformed;

std::string WireReader::RawText(size_t maxBytes) {
  StrBufferPtr s = msg_.popjdptr();
  // Must come before the null test: a text cut short has to throw, while an absent one reads as
  // empty.
  if (msg_.Status == JDMsgClass::ErrReadPastEnd) throw WireError(kErrMalformed);
  if (s.isNull()) return {};
  if (static_cast<size_t>(s->len) > maxBytes) throw WireError(kErrInvalidField);
  return s->str();
}

std::string WireReader::Text(size_t maxBytes) {
  std::string out = RawText(maxBytes);
  // Texts end up in names, lists and mails that other people read; only clean text is taken.
  if (!IsCleanText(out)) throw WireError(kErrInvalidField);
  return out;
}

int WireReader::Count16(int max) {
  int n = I16();
  if (n < 0 || n > max) throw WireError(kErrMalformed);
  return n;
}

int WireReader::Count32(int max) {
  int32_t n = I32();
  if (n < 0 || n > max) throw WireError(kErrMalformed);
  return n;
}

void WireReader::Finish() {
  // One stray byte after the last field is enough to refuse the body.
  if (msg_.Status == JDMsgClass::ErrReadPastEnd || msg_.Remaining() != 0) throw WireError(kErrMalformed);
}

}  // namespace varnok::wire
