#pragma once
// A received reply's body as its strict reader takes it, for the client, which drops a reply
// it cannot take with a log line instead of answering it.
#include <optional>
#include <string>

#include "net/codec/JDMsgClass.h"
#include "net/wire/WireReader.h"

namespace varnok::wire {

// Logs a reply the client drops: what it is, its command and why it was refused.
void LogRefusedReply(const char* what, int command, const std::string& why);

// The body of a received reply as Body reads it, from the start of its body to its end; none,
// and a log line naming what, when the message is absent or unreadable or the reader refuses it.
template <class Body>
std::optional<Body> ReadReply(JDMsgClass* message, const char* what) {
  std::string why = "unreadable message";
  std::optional<Body> body;
  if (message && message->Bytes() && message->Status == JDMsgClass::StatusOk &&
      message->Length >= JDMsgClass::HeaderSize) {
    message->Position = JDMsgClass::HeaderSize;
    body = TryRead<Body>(*message, &why);
  }
  if (!body) LogRefusedReply(what, message ? message->Command : 0, why);
  return body;
}

}  // namespace varnok::wire
