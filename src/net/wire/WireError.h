#pragma once
// A body that cannot be taken: the error code an error reply would carry and, for
// kErrWithText, its text (and for kErrTooManyAttempts the seconds to wait). Readers throw it;
// the server turns it into its error reply, the client drops the reply with a log line.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace varnok::wire {

class WireError : public std::runtime_error {
 public:
  explicit WireError(int32_t code, std::string text = {})
      : std::runtime_error("body refused " + std::to_string(code)), code(code), text(std::move(text)) {}
  int32_t code;
  std::string text;
  int32_t retrySeconds = 0;
};

}  // namespace varnok::wire
