/*
 * Keeps one factory per top-level scene in a shared record and builds a scene each time a switch
 * is asked for. The setters should run before the switches, because a factory installed later
 * affects only the next switch. RunFirstScene starts the director; the two Replace functions swap
 * the running scene.
 */
#include "app/SceneSwitch.h"

#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "settings/AppUserInfo.h"

using namespace varnok::scene;

namespace {
struct Factories {
  SceneFactory loading, login, main;
};
Factories& Registered() {
  // Built at the first call, so a setter can be called at any point of start-up.
  static Factories f;
  return f;
}

}  // namespace

// The scene of the factory, or an empty stand-in while none is installed.
static ScenePtr MakeTopScene(const SceneFactory& factory, const char* what) {
  // Calling an empty std::function throws, so it is tested first. A factory that returns null ends
  // up in the same branch below.
  ScenePtr scene = factory ? factory() : ScenePtr();
  if (!scene) {
    VLOG("no %s scene installed; showing an empty scene", what);
    scene = Scene::create();
  }
  return scene;
}

void SetLoadingSceneFactory(SceneFactory factory) { Registered().loading = std::move(factory); }
void SetLoginSceneFactory(SceneFactory factory) { Registered().login = std::move(factory); }
void SetMainSceneFactory(SceneFactory factory) { Registered().main = std::move(factory); }

void RunFirstScene() {
  Director::getInstance()->runWithScene(MakeTopScene(Registered().loading, "loading"));
}

void ReplaceLoginScene() {
  auto& store = varnok::platform::KeyValueStore::Shared();
  store.SetText("Passwd", "");
  store.Flush();
  // The password and the user record are reset before the login factory runs, so the new scene is
  // built from the cleared state.
  AppUserInfo::getInstance()->Init();
  Director::getInstance()->replaceScene(MakeTopScene(Registered().login, "login"));
}

void ReplaceMainScene() { Director::getInstance()->replaceScene(MakeTopScene(Registered().main, "main")); }
