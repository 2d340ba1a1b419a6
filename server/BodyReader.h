#pragma once
// Strict reading of a request body: every field must be present, texts within their limits,
// and nothing may follow the last field. A violation throws RequestError, which the command
// table turns into an error reply with nothing changed.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/codec/JDMsgClass.h"
#include "server/ErrorCodes.h"

namespace varnok::server {

// A refused request: the error code for the reply and, for kErrWithText, its text.
class RequestError : public std::runtime_error {
 public:
  RequestError(int32_t code, std::string text = {})
      : std::runtime_error("request refused " + std::to_string(code)), code(code),
        text(std::move(text)) {}
  // A login refused by the back-off: kErrTooManyAttempts with the seconds to wait.
  static RequestError TooManyAttempts(int64_t waitMicros) {
    RequestError e(kErrTooManyAttempts);
    e.retrySeconds = static_cast<int32_t>(std::min<int64_t>((waitMicros + 999999) / 1000000, 1 << 30));
    return e;
  }
  int32_t code;
  std::string text;
  int32_t retrySeconds = 0;
};

class BodyReader {
 public:
  explicit BodyReader(JDMsgClass& msg) : msg_(msg) {}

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
  // A count field that must lie in [0, max].
  int Count16(int max);
  int Count32(int max);
  // Throws unless the whole body has been read.
  void Finish();
  // Bytes not read yet.
  int Remaining() const { return msg_.Remaining(); }

 private:
  template <class T>
  T Check(T v) {
    if (msg_.Status == JDMsgClass::ErrReadPastEnd) throw RequestError(kErrMalformed);
    return v;
  }
  JDMsgClass& msg_;
};

// Number of UTF-8 characters in a text (bytes that do not continue a character).
size_t Utf8Length(const std::string& text);

// True when the text is valid UTF-8 (shortest forms, no surrogates, at most U+10FFFF) and holds
// no control character (C0, DEL, C1) and no bidirectional control (marks, embeddings,
// overrides, isolates), which could make a name look like another one.
bool IsCleanText(const std::string& text);

}  // namespace varnok::server
