#pragma once
// The settings singleton: directories, language, screen class, start-up state and the
// strength-test tables shared by every screen. Main thread only (see ReceiveIdleSleepMs).
#include <cstdint>
#include <string>
#include <vector>
#include "settings/PowerTables.h"

class JDMainLayer;

class AppIni {
 public:
  // Builds the instance on first use: members as declared, ServerTime = now, the device's OS
  // and target SDK versions queried once, then the built-in host-name table.
  static AppIni* getInstance();
  // Drops the instance so the next getInstance() builds a fresh one (tests).
  static void resetInstance();

  // Replaces the language, logging "AppIni::SetLanguage <old> <new>".
  void SetLanguage(const std::string& language);
  // The stored setting "Setting.Music".
  bool GetMusicOff() const;

  // The first step, in table order, whose ScoreLimit is greater than score; none if no match.
  BPowerStepInfo2Ptr GetStepBPowerList2(int32_t score) const;
  // The first step with this AStep, else the first step; none on an empty table.
  BPowerStepInfo2Ptr GetStepBPowerListByAStep(int a) const;
  // The first step with this BStep, else the first step; none on an empty table.
  BPowerStepInfo2Ptr GetStepBPowerListByBStep(int b) const;
  // The AStep of the step with the greatest AStep (earliest on ties); 0 when no AStep is above 0.
  int GetStepBPowerAStepMinList() const;
  // The BStep of that same step; 0 when no AStep is above 0.
  int GetStepBPowerBStepMinList() const;
  // The first group with MinAStep <= a <= MaxAStep, else none.
  BPowerGroupPtr GetBPowerGroupListByAStep(int a) const;
  // The first group with this GroupNo, else none.
  BPowerGroupPtr GetBPowerGroupListByGroupNo(int n) const;

  // Empties the notice list.
  void ClearNoticeVector();
  // Appends every notice's text to out, in list order.
  void MakeNoticeStringVector(std::vector<std::string>& out) const;

  // The default font of labels and edit boxes (chosen by language).
  const std::string& GetDefaultFontName() const { return DefaultFontName; }

  // Directories and screen class.
  std::string ImageDirectory;
  std::string ResourceDirectory;
  std::string Language = "ko";
  std::string DefaultFontName = "fonts/NanumBarunGothicBold.ttf";
  int ResolutionType = 0;  // 1 large, 0 small
  bool TabletFlag = false;
  JDMainLayer* MainLayer = nullptr;  // not owning

  // Service state and versions.
  int64_t ServiceStopStart = 0;
  int64_t ServiceStopEnd = 0;
  int ForceVersion = 0;
  int CurrentVersion = 0;
  int LoginVersion = 0;
  int64_t MainBackgroundTime = 0;
  int64_t MainForegroundTime = 0;
  int SystemSettingDate = 0;
  bool SystemSettingChanged = true;
  int64_t ServerTime = 0;
  int64_t ServerTimeBase = 0;
  bool ServerTimeBaseSet = false;
  int ReceiveIdleSleepMs = 10;  // read by the transport's receive thread; fixed after construction
  int OsVersion = -1;
  int TargetSdkVersion = -1;
  int BackgroundMusicTrack = 0;

  // Start-up load machine.
  int LoadStep = 0;
  bool LoadDone = false;

  // Strength-test tables and notices (filled by the system-code and notice replies).
  std::vector<BPowerStepInfo2Ptr> StepTable;
  std::vector<BPowerGroupPtr> GroupTable;
  std::vector<NoticeInfo2Ptr> Notices;
  int8_t SystemCodeByte1 = 0;
  int8_t SystemCodeByte2 = 0;
  int TestPricePerStudent = 0;
  std::string TestRequestName;

  // ---- server directory: members and operations implemented in AppIniDirectory.cpp ----
  // Builds the built-in host-name table from the deployment settings.
  void MakeDnsNameVector();
  // ---- end of server directory ----

 private:
  AppIni();
};
