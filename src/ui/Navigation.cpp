/*
 * Holds the functions the shell installs and forwards the screens' calls to them. Handlers sit in
 * a table indexed by the enum value, the two start-up load calls in one struct. Each forwarding
 * call checks for an empty function first, because calling an empty std::function throws.
 */
#include "ui/Navigation.h"

#include <array>
#include <utility>

#include "platform/core/Log.h"

namespace {

// Created on first use, so a handler can be set even during static initialisation.
std::array<ScreenHandler, kNextScreenCount>& Handlers() {
  static std::array<ScreenHandler, kNextScreenCount> handlers;
  return handlers;
}

StartupLoadCalls& LoadCalls() {
  static StartupLoadCalls calls;
  return calls;
}

}  // namespace

void SetScreenHandler(NextScreen screen, ScreenHandler handler) {
  // at() throws std::out_of_range for a value outside the enum's entries.
  Handlers().at(static_cast<size_t>(screen)) = std::move(handler);
}

bool ShowScreen(NextScreen screen, const ScreenRequest& request) {
  const ScreenHandler& handler = Handlers().at(static_cast<size_t>(screen));
  if (!handler) {
    VLOG("no handler for screen %d", static_cast<int>(screen));
    return false;
  }
  return handler(request);
}

void SetStartupLoadCalls(StartupLoadCalls calls) { LoadCalls() = std::move(calls); }

bool TakeStartupLoadReply(JDMsgClass* message, int command, varnok::scene::Node* layer) {
  if (!LoadCalls().takeReply) {
    VLOG("no start-up load installed: reply %d dropped", command);
    return false;
  }
  return LoadCalls().takeReply(message, command, layer);
}

bool ReturnStartupLoadToLogin() {
  if (!LoadCalls().returnToLogin) {
    VLOG("no start-up load installed");
    return false;
  }
  return LoadCalls().returnToLogin();
}
