#pragma once
// Where the academy screens lead. The main layer installs a navigator that swaps its content
// screens; the strength-test screen registers the factory that builds a student's test. The
// academy screens call only these, so they know neither the main layer nor the test screen.
#include <functional>

#include "groups/TestGroupInfo.h"
#include "settings/AppUserInfo.h"
#include "ui/JDAnimationLayer.h"

class GroupNavigatorProtocol {
 public:
  virtual ~GroupNavigatorProtocol() = default;
  // Back from the group list: the front gate.
  virtual void ShowFrontGate() = 0;
  // A group opened from the list: its member list, the list kept to return to.
  virtual void ShowGroupUserList(AppUserInfo* user, TestGroupInfo* group) = 0;
  // Back from the member list: the screen it was opened from, refreshed.
  virtual void PopGroupUserList() = 0;
  // A student's test starts: the test screen for the user, the group and the student
  // (see MakeStrengthTestScreen), the member list kept to return to.
  virtual void ShowStrengthTest(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student) = 0;
};

// Installs the navigator (not owned; null removes it). Returns the previous one.
GroupNavigatorProtocol* SetGroupNavigator(GroupNavigatorProtocol* navigator);
// The installed navigator, or null (the screens then log the request and stay).
GroupNavigatorProtocol* GetGroupNavigator();

// Builds the strength-test screen of a student of a group.
using StrengthTestFactory =
    std::function<Poco::AutoPtr<JDAnimationLayer>(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* student)>;
// Registers the factory (an empty one removes it); the test screen's module calls it.
void RegisterStrengthTestFactory(StrengthTestFactory factory);
// The test screen from the registered factory; none (with a log line) without one.
Poco::AutoPtr<JDAnimationLayer> MakeStrengthTestScreen(AppUserInfo* user, TestGroupInfo* group,
                                                       TestUserInfo* student);
