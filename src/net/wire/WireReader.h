#pragma once
// Strict reading of a message body: every field must be present, counts within their bounds,
// texts within their limits and clean, and nothing may follow the last field. A violation
// throws WireError (kErrMalformed for a body cut short, miscounted or too long,
// kErrInvalidField for a text over its limit or not clean) and the body is not taken.
#include <cstdint>
#include <optional>
#include <string>

#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/WireError.h"

namespace varnok::wire {

class WireReader {
 public:
  // Reads msg's body from its current position (a received message: after ParseHeader).
  explicit WireReader(JDMsgClass& msg) : msg_(msg) {}

  // The next integer field of that width; throws kErrMalformed past the end.
  int8_t I8() { return Check(msg_.pop8()); }
  uint8_t U8() { return Check(msg_.popu8()); }
  int16_t I16() { return Check(msg_.pop16()); }
  uint16_t U16() { return Check(msg_.popu16()); }
  int32_t I32() { return Check(msg_.pop32()); }
  uint32_t U32() { return Check(msg_.popu32()); }
  int64_t I64() { return Check(msg_.pop64()); }
  // A text of at most maxBytes bytes; an absent text reads as empty. Throws kErrInvalidField
  // unless it is clean text (IsCleanText).
  std::string Text(size_t maxBytes = 1024);
  // A text of at most maxBytes bytes taken as it is (a digest, a key, a file name checked later).
  std::string RawText(size_t maxBytes = 1024);
  // A count field that must lie in [0, max]; throws kErrMalformed otherwise.
  int Count16(int max);
  int Count32(int max);
  // Throws kErrMalformed unless the whole body has been read.
  void Finish();
  // Bytes not read yet.
  int Remaining() const { return msg_.Remaining(); }

 private:
  template <class T>
  T Check(T v) {
    if (msg_.Status == JDMsgClass::ErrReadPastEnd) throw WireError(net::kErrMalformed);
    return v;
  }
  JDMsgClass& msg_;
};

// The body of msg read by T::Read(WireReader&) and finished; nothing and `why` (when given)
// set to what was wrong when the body is refused. For the client's replies, which it drops.
template <class T>
std::optional<T> TryRead(JDMsgClass& msg, std::string* why = nullptr) {
  try {
    WireReader in(msg);
    T body = T::Read(in);
    in.Finish();
    return body;
  } catch (const WireError& e) {
    if (why) *why = e.what();
    return std::nullopt;
  }
}

}  // namespace varnok::wire
