#pragma once
// Service state and account blocks turned into the texts shown to the user. The directory
// records and the reply decoders are members of AppIni (settings/AppIni.h, the decoders in
// AppIniReplies.cpp, whose main-server endpoint the transport receives); the dialogs that
// show these texts are ShowServiceStopMsg2 and CheckUseStopFlag (ui/MessageBoxLayer.h).
//
// Deployment settings of the directory (read once by AppIni::MakeDnsNameVector):
//   server.router.host    default router host (port 21101, name "MAIN") and host of the
//                         service address (port 21001); 127.0.0.1 when unset
//   dns.game.name / dns.game.address, dns.checker.name / dns.checker.address,
//   dns.main.name / dns.main.address
//                         the built-in host-name entries (host name, fallback address)
#include <cstdint>
#include <optional>
#include <string>

#include "net/wire/StartupBodies.h"

class AppUserInfo;

// Identifier of the service-stop message box.
constexpr int kServiceStopMsgBoxId = 7410;

// The service-stop notice due at `now` for a stop from start to end: "msg.service.stop3"
// (hours or minutes to the start, then the stop's length) while the stop begins within 12
// whole hours, "msg.service.stop1" (hours left) or "msg.service.stop2" (minutes left) during
// it; nothing when start or end is 0, before a stop more than 12 hours away, exactly at the
// start, at or after the end, or for a stop that ends before it starts.
std::optional<std::string> ServiceStopMsgText(int64_t now, int64_t start, int64_t end);

// The service stop an announcement (6330) names, taken into AppIni's stop window; none, and
// nothing changed, when its body is refused (logged).
std::optional<varnok::wire::ServiceStopPush> TakeServiceStopPush(JDMsgClass& message);

// What the account-block check found.
struct UseStopState {
  bool blocked = false;  // the user may not play
  std::string text;      // the text to show when blocked
};

// Whether user may not play at `now` and why: UseStop, or a UseStopFlag block that is
// permanent (UseStopUntil negative) or not yet over ("err.use.stop"; for a temporary block
// "msg.usestop.term" with the end time and, for a reason above 0, the reason's text).
UseStopState CheckUseStop(const AppUserInfo& user, int64_t now);

// The text cut as a formatting buffer of `capacity` bytes would hold it (capacity - 1 bytes),
// never inside a UTF-8 character.
std::string CutToBuffer(const std::string& text, size_t capacity);
