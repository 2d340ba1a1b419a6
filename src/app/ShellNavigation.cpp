/*
 * Ties the navigation table to the main layer and the load machine. A constant table pairs each
 * screen with a small function, and InstallShellNavigation registers one handler per line. Each
 * handler looks up the main layer when it is called, so installing needs no main layer and a
 * replaced one is picked up by itself.
 */
#include "app/ShellNavigation.h"

#include <cstddef>
#include <iterator>

#include "account/ConfigLayer.h"
#include "app/JDMainLayer.h"
#include "app/LoadMachine.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "ui/MessageBoxLayer.h"
#include "ui/Navigation.h"

namespace {

using ShowOnMain = void (*)(JDMainLayer& main, const ScreenRequest& request);

// The action is a plain function pointer, so the lambdas in the table cannot capture; all they
// need comes in as the layer and the request.
struct ScreenEntry {
  NextScreen screen;
  ShowOnMain show;
};

// One line per screen of ui/Navigation.h: what the main layer does for it.
constexpr ScreenEntry kScreens[] = {
    {NextScreen::FrontGate, [](JDMainLayer& m, const ScreenRequest&) { m.MakeFrontGateLayer(); }},
    {NextScreen::GroupList, [](JDMainLayer& m, const ScreenRequest& r) { m.MakeGroupListLayer(r.user, 0); }},
    {NextScreen::GroupHistory, [](JDMainLayer& m, const ScreenRequest& r) { m.MakeGroupListLayer(r.user, 1); }},
    {NextScreen::GroupMembers,
     [](JDMainLayer& m, const ScreenRequest& r) { m.MakeGroupUserListLayer(r.user, r.group); }},
    {NextScreen::StrengthTest,
     [](JDMainLayer& m, const ScreenRequest& r) { m.MakeRivovAdureFieldLayer(r.user, r.group, r.student); }},
    {NextScreen::Previous, [](JDMainLayer& m, const ScreenRequest&) { m.PopMidLayer(true); }},
    {NextScreen::Settings, [](JDMainLayer& m, const ScreenRequest&) { ShowConfigLayer(&m); }},
    {NextScreen::QuitQuestion,
     [](JDMainLayer& m, const ScreenRequest&) {
       ShowMessageBoxEndApp(GetMessageString("msg.end.check"), &m, MainBox::Quit, 1);
     }},
};
// Line i is the screen numbered i, so no screen is left without a handler or given two.
constexpr bool OneLinePerScreenInOrder() {
  // The length is compared first, since a missing last line would pass the loop. Swapping the
  // GroupList and GroupHistory lines fails at i = 1 and stops the build.
  if (std::size(kScreens) != kNextScreenCount) return false;
  for (size_t i = 0; i < std::size(kScreens); ++i) {
    if (static_cast<size_t>(kScreens[i].screen) != i) return false;
  }
  return true;
}
static_assert(OneLinePerScreenInOrder(), "kScreens holds one line per NextScreen, in its order");

}  // namespace

void InstallShellNavigation() {
  for (const ScreenEntry& entry : kScreens) {
    SetScreenHandler(entry.screen, [show = entry.show](const ScreenRequest& request) {
      JDMainLayer* main = AppIni::getInstance()->MainLayer;
      // False tells the caller that no main layer exists and nothing was shown.
      if (!main) return false;
      show(*main, request);
      return true;
    });
  }
  // Unlike the handlers above, these two do not look up the main layer.
  SetStartupLoadCalls({[](JDMsgClass* message, int command, varnok::scene::Node* layer) {
                         return LoadReceivedOK2(message, command, nullptr, layer, true);
                       },
                       [] { return ReturnToLoginStep(); }});
}
