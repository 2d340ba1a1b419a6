/*
 * Decides which service-stop or account-block text is due and formats it from the message
 * catalogue. TakeServiceStopPush stores an announced window in AppIni, while ServiceStopMsgText
 * and CheckUseStop work only from the times and the user record passed to them. All times are in
 * microseconds and must share one clock, because they are subtracted and compared directly.
 */
#include "net/ServerDirectory.h"

#include <cstdint>

#include "net/Requests.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"

// For example, "abé" is 4 bytes, 61 62 C3 A9. With capacity 4 the cut starts at n = 3, which is
// the continuation byte A9, steps back to the lead byte C3 at 2, and returns "ab".
std::string CutToBuffer(const std::string& text, size_t capacity) {
  if (capacity == 0) return std::string();
  if (text.size() < capacity) return text;
  size_t n = capacity - 1;
  // Step back over continuation bytes so the cut never splits a character.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

namespace {

// Whole hours and minutes from a to b, in 64 bits: stop times come from the server, and a
// far-off value must not wrap round into "soon". A distance beyond 64 bits is held at the
// limit, so it reads as far away instead of overflowing.
constexpr int64_t kMicrosPerMinute = 60'000'000LL;
int64_t Distance(int64_t a, int64_t b) {
  int64_t d = 0;
  // The subtraction overflows only when the operands have opposite signs, so comparing them gives
  // the true direction of the distance.
  if (__builtin_sub_overflow(b, a, &d)) return b > a ? INT64_MAX : INT64_MIN;
  return d;
}
// Division drops the remainder: 119 seconds count as 1 minute, and 59 minutes as 0 hours.
int64_t WholeMinutes(int64_t a, int64_t b) { return Distance(a, b) / kMicrosPerMinute; }
int64_t WholeHours(int64_t a, int64_t b) { return Distance(a, b) / (60 * kMicrosPerMinute); }

}  // namespace

std::optional<std::string> ServiceStopMsgText(int64_t now, int64_t start, int64_t end) {
  constexpr size_t kBuffer = 256;
  if (start == 0 || end == 0) return std::nullopt;
  if (now < start) {
    // Whole hours are compared, so a start 12 hours 59 minutes away still gets a notice and one 13
    // hours away does not.
    if (now >= end || WholeHours(now, start) > 12) return std::nullopt;
    const int64_t hours = WholeHours(now, start);
    const int64_t minutes = WholeMinutes(now, start);
    const int64_t lengthHours = WholeHours(start, end);
    const int64_t lengthMinutes = WholeMinutes(start, end);
    // The wait and the length choose their units separately: a stop starting in 90 minutes and
    // lasting 45 gives 1 "h" and 45 "m".
    const bool inHours = hours > 0;
    const bool lengthInHours = lengthHours > 0;
    return CutToBuffer(FormatMessageString("msg.service.stop3",
                                           {inHours ? hours : minutes, inHours ? "h" : "m",
                                            lengthInHours ? lengthHours : lengthMinutes,
                                            lengthInHours ? "h" : "m"}),
                       kBuffer);
  }
  if (start < now && now < end) {
    const int64_t hoursLeft = WholeHours(now, end);
    if (hoursLeft > 0) {
      return CutToBuffer(FormatMessageString("msg.service.stop1", {hoursLeft}), kBuffer);
    }
    return CutToBuffer(FormatMessageString("msg.service.stop2", {WholeMinutes(now, end)}), kBuffer);
  }
  return std::nullopt;
}

std::optional<varnok::wire::ServiceStopPush> TakeServiceStopPush(JDMsgClass& message) {
  auto stop = ReadReply<varnok::wire::ServiceStopPush>(&message, "service stop");
  // The window is written only after the whole body has been read, so a refused announcement
  // leaves the earlier one in force.
  if (!stop) return std::nullopt;
  AppIni::getInstance()->ServiceStopStart = stop->stopStart;
  AppIni::getInstance()->ServiceStopEnd = stop->stopEnd;
  return stop;
}

UseStopState CheckUseStop(const AppUserInfo& user, int64_t now) {
  UseStopState state;
  // Tested first because a negative end time marks a permanent block; the comparison with now
  // below would take it for one already over.
  if (user.UseStop || (user.UseStopFlag && user.UseStopUntil < 0)) {
    state.blocked = true;
    state.text = GetMessageString("err.use.stop");
    return state;
  }
  // The end itself still counts as blocked: the block lifts once now is greater than UseStopUntil.
  if (!user.UseStopFlag || user.UseStopUntil < now) return state;
  state.blocked = true;
  const std::string reason =
      GetMessageString("msg.usestop.reason." + std::to_string(static_cast<int>(user.UseStopReason)));
  const std::string term = FormatMessageString("msg.usestop.term2", {GetFormatMDHM(user.UseStopUntil)});
  state.text = GetMessageString("msg.usestop.term") + "\n" + term;
  if (user.UseStopReason > 0) {
    state.text += "\n" + FormatMessageString("msg.usestop.term3", {reason});
  }
  return state;
}
