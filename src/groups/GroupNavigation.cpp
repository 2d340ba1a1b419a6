/*
 * Holds the one navigator and the one strength-test factory that the academy screens share. Both
 * can be replaced at run time, and the navigator must outlive its installation because only its
 * pointer is kept.
 */
#include "groups/GroupNavigation.h"

#include "platform/core/Log.h"

namespace {
GroupNavigatorProtocol* g_navigator = nullptr;
// Built on first use, so a registration during static initialisation still finds it ready.
StrengthTestFactory& Factory() {
  static StrengthTestFactory factory;
  return factory;
}
}  // namespace

GroupNavigatorProtocol* SetGroupNavigator(GroupNavigatorProtocol* navigator) {
  GroupNavigatorProtocol* previous = g_navigator;
  g_navigator = navigator;
  return previous;
}

GroupNavigatorProtocol* GetGroupNavigator() { return g_navigator; }

void RegisterStrengthTestFactory(StrengthTestFactory factory) { Factory() = std::move(factory); }

Poco::AutoPtr<JDAnimationLayer> MakeStrengthTestScreen(AppUserInfo* user, TestGroupInfo* group,
                                                       TestUserInfo* student) {
  if (!Factory()) {
    VLOG("no strength-test screen registered");
    return Poco::AutoPtr<JDAnimationLayer>();
  }
  return Factory()(user, group, student);
}
