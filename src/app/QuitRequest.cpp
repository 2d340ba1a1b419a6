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

MessageBoxLayer* FindBox(Node* node) {
  if (auto* box = dynamic_cast<MessageBoxLayer*>(node)) return box;
  for (const auto& child : node->getChildren())
    if (MessageBoxLayer* box = FindBox(RawPtr(child))) return box;
  return nullptr;
}

// The box on screen, or null.
MessageBoxLayer* OpenBox() {
  Scene* scene = Director::getInstance()->getRunningScene();
  return scene ? FindBox(scene) : nullptr;
}

// The question on a scene without one of its own (loading): OK ends the main loop.
class PlainQuit : public MessageBoxDelegateProtocol {
 public:
  void onMsgBoxOk(int) override { AppEndFunction(); }
};
PlainQuit& Plain() {
  static PlainQuit p;
  return p;
}
}  // namespace

void AnswerQuitRequest() {
  if (MessageBoxLayer* box = OpenBox()) {
    // Closing again while the question is up: the person insists.
    if (box->IsEndApp()) {
      AppEndFunction();
      return;
    }
    // Another box (a notice, an error) gives way to the question.
    box->removeFromParent();
  }
  if (MessageBoxLayer::MsgBoxExistFlag) {
    // A box is still held somewhere off screen; nothing can be asked.
    AppEndFunction();
    return;
  }
  const std::string text = GetMessageString("msg.end.check");
  if (JDMainLayer* main = AppIni::getInstance()->MainLayer) {
    if (ShowMessageBoxEndApp(text, main, MainBox::Quit, 1)) return;
  } else if (LoginScene* login = RunningLogin()) {
    login->doBack();
    if (MessageBoxLayer::MsgBoxExistFlag) return;
  } else if (Scene* scene = Director::getInstance()->getRunningScene()) {
    if (ShowMessageBoxEndApp(text, scene, MainBox::Quit, 1)) {
      if (MessageBoxLayer* box = OpenBox()) box->setDelegate(&Plain());
      return;
    }
  }
  AppEndFunction();
}

void InstallQuitConfirmation() {
  Director::getInstance()->setQuitHandler([] { AnswerQuitRequest(); });
}
