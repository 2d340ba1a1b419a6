/*
 * Answers a request to close the window with the question the current screen would ask, or ends
 * the app when no question comes up. The installed handler runs AnswerQuitRequest for each
 * request. It tries the main layer first and looks for a login scene under the running scene only
 * when there is no main layer.
 */
#include "app/QuitRequest.h"

#include "app/JDMainLayer.h"
#include "app/LoginScene.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "ui/MessageBoxLayer.h"
#include "ui/NodeHelpers.h"

using namespace varnok::scene;

namespace {
LoginScene* RunningLogin() {
  Scene* scene = Director::getInstance()->getRunningScene();
  if (!scene) return nullptr;
  for (const auto& child : scene->getChildren())
    if (auto* login = dynamic_cast<LoginScene*>(RawPtr(child))) return login;
  return nullptr;
}
}  // namespace

void AnswerQuitRequest() {
  // A box already open means the person closes again: no second question.
  if (!MessageBoxLayer::MsgBoxExistFlag) {
    if (JDMainLayer* main = AppIni::getInstance()->MainLayer) {
      // A true result ends the handling here; false falls through to AppEndFunction, so the
      // request still has an effect.
      if (ShowMessageBoxEndApp(GetMessageString("msg.end.check"), main, MainBox::Quit, 1)) return;
    } else if (LoginScene* login = RunningLogin()) {
      login->doBack();
      // The flag is read again because doBack may have opened a box; if it did, the answer is left
      // to that box.
      if (MessageBoxLayer::MsgBoxExistFlag) return;
    }
  }
  AppEndFunction();
}

void InstallQuitConfirmation() {
  Director::getInstance()->setQuitHandler([] { AnswerQuitRequest(); });
}
