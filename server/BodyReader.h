#pragma once
// The server's names for the strict body reader and its refusal: a handler reads its request
// with BodyReader and refuses it by throwing RequestError, which the command table turns into
// an error reply with nothing changed.
#include <algorithm>
#include <cstdint>
#include <string>

#include "net/wire/CleanText.h"
#include "net/wire/WireError.h"
#include "net/wire/WireReader.h"
#include "server/ErrorCodes.h"

namespace varnok::server {

using BodyReader = wire::WireReader;
using wire::IsCleanText;
using wire::Utf8Length;

// A refused request: the error code for the reply and, for kErrWithText, its text.
class RequestError : public wire::WireError {
 public:
  using wire::WireError::WireError;
  // A login refused by the back-off: kErrTooManyAttempts with the seconds to wait.
  static RequestError TooManyAttempts(int64_t waitMicros) {
    RequestError e(kErrTooManyAttempts);
    e.retrySeconds = static_cast<int32_t>(std::min<int64_t>((waitMicros + 999999) / 1000000, 1 << 30));
    return e;
  }
};

}  // namespace varnok::server
