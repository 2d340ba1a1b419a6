#pragma once
// A login held back by the server's failed-login back-off: the error reply carries, after its
// command and code, the seconds to wait. The reply comes from outside, so the field is checked
// here and a bad one never reaches a screen.
#include <cstdint>
#include <optional>
#include <string>

class JDMsgClass;

// The longest wait a refusal may name (a day); anything longer is treated as unreadable.
constexpr int32_t kLongestLoginWaitSeconds = 24 * 3600;

// The seconds to wait that a kErrTooManyAttempts error reply names; none when message is
// absent, is no error reply of that code, lacks the field, or the value lies outside
// [0, kLongestLoginWaitSeconds]. Leaves the message's read position where it was.
std::optional<int32_t> LoginWaitSecondsOf(JDMsgClass* message);

// The text a person sees for that refusal in the current language: the wait in seconds when
// the reply names a readable one, else the catalogue's text of the code without a number.
std::string LoginRefusalText(JDMsgClass* message);
