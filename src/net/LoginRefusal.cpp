/*
 * Reads the wait out of a too-many-attempts error reply and words it for display; the text
 * function leaves every check to the seconds function, so an unusable reply yields the text
 * without a number.
 */
#include "net/LoginRefusal.h"

#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/ErrorReply.h"
#include "platform/core/Log.h"
#include "settings/AppMsg.h"

std::optional<int32_t> LoginWaitSecondsOf(JDMsgClass* message) {
  if (message == nullptr) return std::nullopt;
  const auto reply = varnok::wire::ReadErrorReply(*message);
  if (!reply || reply->code != varnok::net::kErrTooManyAttempts || !reply->retrySeconds) return std::nullopt;
  const int32_t seconds = *reply->retrySeconds;
  // Both ends are accepted: 0 and 86400 pass, -1 and 86401 give none.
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
