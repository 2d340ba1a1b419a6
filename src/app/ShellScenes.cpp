#include "app/ShellScenes.h"

#include "app/JDMainLayer.h"
#include "app/LoadScene.h"
#include "app/LoginScene.h"
#include "app/SceneSwitch.h"
#include "app/ShellNavigation.h"
#include "groups/GroupListLayer.h"
#include "groups/GroupUserListLayer.h"

namespace {

// The academy screens behind the main layer's makers: the group list (normal or history) and
// the member list. The maker of the test screen is the strength-test module's and is kept.
void InstallGroupScreens() {
  MainScreenFactories f = GetMainScreenFactories();
  f.groupList = [](AppUserInfo* user, int flag) -> Poco::AutoPtr<JDAnimationLayer> {
    return GroupListLayer::create(user, flag != 0);
  };
  f.groupUserList = [](AppUserInfo* user, TestGroupInfo* group) -> Poco::AutoPtr<JDAnimationLayer> {
    return GroupUserListLayer::create(user, group);
  };
  SetMainScreenFactories(std::move(f));
}

}  // namespace

void InstallShellScenes() {
  SetLoadingSceneFactory([] { return LoadScene::scene(); });
  SetLoginSceneFactory([] { return LoginScene::scene(); });
  SetMainSceneFactory([] { return JDMainLayer::scene(); });
  InstallGroupScreens();
  InstallShellNavigation();
}
