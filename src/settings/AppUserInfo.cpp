/*
 * Builds the logged-in user's record on first use, resets its account state on request, and counts
 * living records through the constructor and destructor.
 */
#include "settings/AppUserInfo.h"

std::atomic<int> AppUserInfo::live_{0};

AppUserInfo::AppUserInfo() { ++live_; }

AppUserInfo::~AppUserInfo() { --live_; }

AppUserInfo* AppUserInfo::getInstance() {
  static AppUserInfo* instance = new AppUserInfo();
  return instance;
}

void AppUserInfo::Init() {
  UseStop = false;
  UseStopFlag = false;
  UseStopReason = 0;
  UseStopUntil = 0;
  Gold = 0;
  Gem = 0;
  BPowerAStep = 0;
  BPowerTestId = 0;
  ConfigByte = 0;
  FinishedTests = -1;
}
