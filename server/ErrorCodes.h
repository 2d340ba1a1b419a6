#pragma once
// The server's names for the error codes of its error replies (command 8000: the failed
// request's command as uint16, the code as int32, and for kErrWithText a text). The codes
// themselves are listed once, in net/codec/ProtocolNumbers.h, for client, server and tests.
#include <cstdint>

#include "net/codec/ProtocolNumbers.h"

namespace varnok::server {

using net::ErrorCode;
using enum net::ErrorCode;

// The error reply command.
constexpr uint16_t kErrorReplyCommand = net::Command::ErrorReply;

}  // namespace varnok::server
