/*
 * Builds and hands out the shared AppIni object and answers lookups in its strength-test tables
 * and notices. The first getInstance() call runs the constructor; the tables stay empty until the
 * reply decoders fill them. The lookups walk the tables in stored order, so the order in the reply
 * decides which entry wins.
 */
#include "settings/AppIni.h"

#include "device/DeviceServices.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "settings/Helpers.h"
#include "settings/StoredSettings.h"

namespace {
AppIni* g_instance = nullptr;
}

AppIni::AppIni() {
  RegisterStoredSettingDefaults();
  // Local time stands in until ParseMainServerAddress stores the server's own.
  ServerTime = GetLocalTimeStamp();
  OsVersion = GetMyVersionNumber();
  TargetSdkVersion = GetMyTargetSDKVersion();
  MakeDnsNameVector();
}

AppIni* AppIni::getInstance() {
  if (!g_instance) g_instance = new AppIni();
  return g_instance;
}

void AppIni::resetInstance() {
  // Pointers taken from getInstance() earlier are invalid after this.
  delete g_instance;
  g_instance = nullptr;
}

void AppIni::SetLanguage(const std::string& language) {
  VLOG("AppIni::SetLanguage %s %s", Language.c_str(), language.c_str());
  Language = language;
}

bool AppIni::GetMusicOff() const {
  return varnok::platform::KeyValueStore::Shared().GetBool("Setting.Music", false);
}

BPowerStepInfo2Ptr AppIni::GetStepBPowerList2(int32_t score) const {
  for (const auto& step : StepTable) {
    // The limit itself belongs to the next step: with limits 100 and 200, a score of 99 gives the
    // first step, 100 the second, and 200 none.
    if (step->ScoreLimit > score) return step;
  }
  return {};
}

BPowerStepInfo2Ptr AppIni::GetStepBPowerListByAStep(int a) const {
  for (const auto& step : StepTable) {
    if (step->AStep == a) return step;
  }
  return StepTable.empty() ? BPowerStepInfo2Ptr() : StepTable.front();
}

BPowerStepInfo2Ptr AppIni::GetStepBPowerListByBStep(int b) const {
  for (const auto& step : StepTable) {
    if (step->BStep == b) return step;
  }
  return StepTable.empty() ? BPowerStepInfo2Ptr() : StepTable.front();
}

namespace {
// The step with the greatest AStep above 0 (the earliest on ties), or none.
BPowerStepInfo2Ptr HighestStep(const std::vector<BPowerStepInfo2Ptr>& table) {
  BPowerStepInfo2Ptr best;
  for (const auto& step : table) {
    // The strict comparison is what keeps the earliest of equal steps.
    if (step->AStep > 0 && (!best || step->AStep > best->AStep)) best = step;
  }
  return best;
}
}  // namespace

int AppIni::GetStepBPowerAStepMinList() const {
  auto best = HighestStep(StepTable);
  return best ? best->AStep : 0;
}

int AppIni::GetStepBPowerBStepMinList() const {
  auto best = HighestStep(StepTable);
  return best ? best->BStep : 0;
}

BPowerGroupPtr AppIni::GetBPowerGroupListByAStep(int a) const {
  for (const auto& group : GroupTable) {
    if (group->MinAStep <= a && a <= group->MaxAStep) return group;
  }
  return {};
}

BPowerGroupPtr AppIni::GetBPowerGroupListByGroupNo(int n) const {
  for (const auto& group : GroupTable) {
    if (group->GroupNo == n) return group;
  }
  return {};
}

void AppIni::ClearNoticeVector() { Notices.clear(); }

void AppIni::MakeNoticeStringVector(std::vector<std::string>& out) const {
  // Adds to what out already holds; a caller wanting only the notices clears it first.
  for (const auto& notice : Notices) out.push_back(notice->Text);
}
