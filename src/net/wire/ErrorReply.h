#pragma once
// The error reply (8000, also 8002): the refused request's command and the code, and for
// kErrWithText the server's own words, for kErrTooManyAttempts the seconds to wait. The
// server writes it for every refusal; the transport reads the command and code to tell the
// waiting screen, which may read the rest.
#include <cstdint>
#include <optional>
#include <string>

#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/WireReader.h"

namespace varnok::wire {

struct ErrorReply {
  static constexpr uint16_t kCommand = net::Command::ErrorReply;
  uint16_t command = 0;  // the refused request's
  int32_t code = 0;
  std::string text;                    // kErrWithText only; empty when the server gave none
  std::optional<int32_t> retrySeconds;  // kErrTooManyAttempts only

  // Command (uint16), code (int32), then the text for kErrWithText, the seconds (0 when none
  // is set) for kErrTooManyAttempts.
  void Write(JDMsgClass& msg) const;
  // The command and the code only: what every error reply holds.
  static ErrorReply ReadHead(WireReader& in);
  // The whole reply; the text and the seconds are read only where bytes follow the code,
  // since older servers and a bare refusal send none.
  static ErrorReply Read(WireReader& in);
};

// The whole error reply msg carries, read from its body start; bytes after its last field are
// left unread. None when msg is no error reply or is cut short inside a field. msg's read
// position and status are left as they were.
std::optional<ErrorReply> ReadErrorReply(JDMsgClass& msg);

}  // namespace varnok::wire
