// The shell's screens as a person uses them, against the reference server on loopback: the
// loading scene, the login, the main layer with the front gate.
#include <gtest/gtest.h>

#include "app/JDMainLayer.h"
#include "app/LoadScene.h"
#include "app/LoginScene.h"
#include "groups/FrontGateLayer.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "tests/support/ShellTestKit.h"

namespace tk = varnok::scene::testkit;

namespace {

class ShellRoad : public shelltest::ShellTest {};

TEST_F(ShellRoad, AManagerLogsInAndSeesTheFrontGate) {
  JDMainLayer* main = LogInManager("manager01", "secret-pass");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->IsFrontGateCurrent());
  EXPECT_EQ(AppIni::getInstance()->MainLayer, main);
  EXPECT_TRUE(AppIni::getInstance()->LoadDone);
  EXPECT_NE(AppUserInfo::getInstance()->UserNo, 0u);
}

}  // namespace
