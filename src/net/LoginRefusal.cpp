#include "net/LoginRefusal.h"

#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "platform/core/Log.h"
#include "settings/AppMsg.h"

std::optional<int32_t> LoginWaitSecondsOf(JDMsgClass* message) {
  if (message == nullptr || message->Bytes() == nullptr) return std::nullopt;
  if (!varnok::net::Command::IsErrorReply(message->Command)) return std::nullopt;
  const int position = message->Position;
  const int status = message->Status;
  message->Position = JDMsgClass::HeaderSize;
  message->Status = JDMsgClass::StatusOk;
  message->popu16();  // the refused command
  const int32_t code = message->pop32();
  const int32_t seconds = message->pop32();
  const bool read = message->Status == JDMsgClass::StatusOk;
  message->Position = position;
  message->Status = status;
  if (!read || code != varnok::net::kErrTooManyAttempts) return std::nullopt;
  if (seconds < 0 || seconds > kLongestLoginWaitSeconds) {
    VLOG("login wait of %d s refused", seconds);
    return std::nullopt;
  }
  return seconds;
}

std::string LoginRefusalText(JDMsgClass* message) {
  if (const auto seconds = LoginWaitSecondsOf(message)) {
    return FormatMessageString("msg.login.wait.seconds", {*seconds});
  }
  return GetErrMsg(varnok::net::kErrTooManyAttempts);
}
