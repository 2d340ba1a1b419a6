/*
 * Takes the screen makers already set, replaces the entries for the group list and the member
 * list, and writes the set back with its other entries unchanged.
 */
#include "groups/GroupScreens.h"

#include "app/JDMainLayer.h"
#include "groups/GroupListLayer.h"
#include "groups/GroupUserListLayer.h"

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
