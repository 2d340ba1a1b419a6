#pragma once
// The screens' calls to the shell, kept below both: a screen names the screen it wants next,
// or hands a login reply to the start-up load machine, and the shell fills one handler per
// entry at start-up (InstallShellNavigation in src/app). So the account and academy screens
// reach the main layer and the load machine without including or linking the shell.
//
// An entry without a handler is logged and changes nothing. A handler returns false when it
// found nothing to show the screen on (no main layer yet); the call then returns false too.
#include <cstddef>
#include <functional>

class AppUserInfo;
class JDMsgClass;
class TestGroupInfo;
class TestUserInfo;
namespace varnok::scene {
class Node;
}  // namespace varnok::scene

// The screens a screen may ask for, and what each one does to the screens shown before.
enum class NextScreen {
  FrontGate,     // the main menu, in place of the current screen and every stacked one
  GroupList,     // the group list of request.user, in place of the current screen
  GroupHistory,  // the same list of closed groups
  GroupMembers,  // the members of request.group; the current screen is stacked
  StrengthTest,  // the test of request.student in request.group; the current screen is stacked
  Previous,      // the current screen removed and the last stacked one back (refreshed)
  Settings,      // the settings popup over the main layer
  QuitQuestion,  // the question whose OK logs out and ends the app
};
constexpr size_t kNextScreenCount = static_cast<size_t>(NextScreen::QuitQuestion) + 1;

// Who and what the next screen shows; each entry reads only the fields its line names.
struct ScreenRequest {
  AppUserInfo* user = nullptr;
  TestGroupInfo* group = nullptr;
  TestUserInfo* student = nullptr;
};

// Shows one screen; returns true when it was shown, or false (no handler, or no main layer).
using ScreenHandler = std::function<bool(const ScreenRequest& request)>;

// Sets the handler of one screen, replacing the earlier one (an empty function unsets it).
void SetScreenHandler(NextScreen screen, ScreenHandler handler);
// Asks for the screen through its handler; false when it was not shown.
bool ShowScreen(NextScreen screen, const ScreenRequest& request = {});

// The start-up load machine, for a screen that takes part in a login (the registration dialog).
struct StartupLoadCalls {
  // Runs a reply that came from the network through the machine; true when it was accepted.
  std::function<bool(JDMsgClass* message, int command, varnok::scene::Node* layer)> takeReply;
  // Puts the machine back to waiting for a login; true when it was past the login step.
  std::function<bool()> returnToLogin;
};
// Sets both calls, replacing the earlier ones.
void SetStartupLoadCalls(StartupLoadCalls calls);
// The machine's takeReply; false (and a log line) while it is unset.
bool TakeStartupLoadReply(JDMsgClass* message, int command, varnok::scene::Node* layer);
// The machine's returnToLogin; false (and a log line) while it is unset.
bool ReturnStartupLoadToLogin();
