#include "net/wire/ErrorReply.h"

namespace varnok::wire {

void ErrorReply::Write(JDMsgClass& msg) const {
  msg.push(command);
  msg.push(code);
  if (code == net::kErrWithText) msg.push(text);
  if (code == net::kErrTooManyAttempts) msg.push(retrySeconds.value_or(0));
}

ErrorReply ErrorReply::ReadHead(WireReader& in) {
  ErrorReply r;
  r.command = in.U16();
  r.code = in.I32();
  return r;
}

ErrorReply ErrorReply::Read(WireReader& in) {
  ErrorReply r = ReadHead(in);
  // The server's words are shown as they are (they may run over several lines).
  if (r.code == net::kErrWithText && in.Remaining() > 0) r.text = in.RawText(JDMsgClass::MaxTextLength);
  if (r.code == net::kErrTooManyAttempts && in.Remaining() > 0) r.retrySeconds = in.I32();
  return r;
}

std::optional<ErrorReply> ReadErrorReply(JDMsgClass& msg) {
  if (!net::Command::IsErrorReply(msg.Command) || !msg.Bytes() || msg.Length < JDMsgClass::HeaderSize) {
    return std::nullopt;
  }
  const int position = msg.Position;
  const auto status = msg.Status;
  msg.Position = JDMsgClass::HeaderSize;
  msg.Status = JDMsgClass::StatusOk;
  std::optional<ErrorReply> reply;
  try {
    WireReader in(msg);
    // Not finished: clients have always taken bytes after the last field (a later server may
    // add one), and a refusal must reach the person who waits for it.
    reply = ErrorReply::Read(in);
  } catch (const WireError&) {
  }
  msg.Position = position;
  msg.Status = status;
  return reply;
}

}  // namespace varnok::wire
