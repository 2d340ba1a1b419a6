/*
 * Registers makers that build the strength-test screen and the history popup when they are asked
 * for, and leaves the group result screens to their own installer.
 */
#include "strength/StrengthScreens.h"

#include "app/JDMainLayer.h"
#include "groups/FrontGateLayer.h"
#include "settings/AppIni.h"
#include "strength/GroupResults.h"
#include "strength/RivovAdureFieldLayer.h"
#include "strength/RivovAdureHisLayer.h"

void InstallStrengthTestScreen() {
  // Starts from the makers already set, so that replacing testField leaves the others as they
  // were.
  MainScreenFactories f = GetMainScreenFactories();
  f.testField = [](AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student) -> Poco::AutoPtr<JDAnimationLayer> {
    Poco::AutoPtr<RivovAdureFieldLayer> screen = RivovAdureFieldLayer::create(user, group, student);
    RivovAdureFieldLayer* raw = screen.get();
    screen->SetCloseHandler([raw] {
      // Back to the member list it was opened from.
      if (JDMainLayer* main = AppIni::getInstance()->MainLayer; main && main->GetMidLayer() == raw) {
        main->PopMidLayer(true);
      } else if (raw->getParent()) {
        raw->removeFromParent();
      }
    });
    // The true makes the new pointer take its own reference; without it, both pointers would
    // release the same one.
    return Poco::AutoPtr<JDAnimationLayer>(screen.get(), true);
  };
  SetMainScreenFactories(std::move(f));
  FrontGateLayer::SetHistoryScreenFactory([](const std::vector<StudentPowerHis>& list) -> Poco::AutoPtr<varnok::scene::Node> {
    return Poco::AutoPtr<varnok::scene::Node>(RivovAdureHisLayer::create(list).get(), true);
  });
  InstallGroupResultScreens();
}
