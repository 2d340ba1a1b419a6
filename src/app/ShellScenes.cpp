/*
 * Registers a factory for each top-level scene, so a scene is built only when a switch asks for
 * it, and installs the group screens.
 */
#include "app/ShellScenes.h"

#include "app/JDMainLayer.h"
#include "app/LoadScene.h"
#include "app/LoginScene.h"
#include "app/SceneSwitch.h"
#include "groups/GroupScreens.h"

void InstallShellScenes() {
  SetLoadingSceneFactory([] { return LoadScene::scene(); });
  SetLoginSceneFactory([] { return LoginScene::scene(); });
  SetMainSceneFactory([] { return JDMainLayer::scene(); });
  InstallGroupScreens();
}
