#pragma once
// The settings singleton: directories, language, screen class, start-up state and the
// strength-test tables shared by every screen. Main thread only (see ReceiveIdleSleepMs).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "settings/PowerTables.h"
#include "settings/ServerDirectoryTypes.h"  // server directory records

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
  // The settings date of this start, stored once both cache files are written (0: nothing
  // to store); a failed cache write keeps the stored date as it was.
  int PendingSettingDate = 0;
  bool CacheWriteFailed = false;

  // Strength-test tables and notices (filled by the system-code and notice replies).
  std::vector<BPowerStepInfo2Ptr> StepTable;
  std::vector<BPowerGroupPtr> GroupTable;
  std::vector<NoticeInfo2Ptr> Notices;
  int8_t SystemCodeByte1 = 0;
  int8_t SystemCodeByte2 = 0;
  int TestPricePerStudent = 0;
  std::string TestRequestName;

  // ---- server directory: members and operations implemented in AppIniDirectory.cpp ----
  // (the reply decoders below are in AppIniReplies.cpp)
  // Builds the built-in host-name table and the default router and service hosts from the
  // deployment settings (keys in net/ServerDirectory.h).
  void MakeDnsNameVector();
  // Adds a host-name entry unless an entry with the same address text exists.
  void AddNameByIPAddress(const std::string& name, const std::string& address);
  // The first entry whose address text equals address, or none.
  DnsNameInfoPtr GetDnsNameByIPAddress(const std::string& address) const;
  // Points the host-name table index at its first entry.
  void FirstDnsAddrIndex();
  // Advances the index; true while it still points into the table.
  bool NextDnsAddrIndex();
  // The entry at the index, or none past the end.
  DnsNameInfoPtr GetDnsAddressByIndex() const;

  // Main-server list entry 0 (an unset endpoint when the list is empty).
  ABSocketAddress GetMainServerFirstSocket() const;
  // In the group with that key: the endpoint at its next index, which then advances and wraps
  // at the port count. Without such a group: logs and returns the first group's first endpoint
  // (an unset endpoint when there are no groups).
  ABSocketAddress MainServerGroupNextPort(uint32_t key);
  // The same for the group of an endpoint's host.
  ABSocketAddress MainServerGroupNextPort(const ABSocketAddress& address);
  // Sets every main-server group's time to t.
  void MainServerGroupSetTime(int64_t t);
  // The position of the address's host among the main list's hosts, consecutive entries of
  // one host counted once; -1 when absent.
  int GetMainServerIndexBySocket(const ABSocketAddress& address) const;

  // Reply decoders. Each checks the whole reply before it changes anything: a damaged reply
  // (cut short, negative count, count beyond the bytes that follow) is logged, returns false
  // and leaves the previous state in place.
  // 1001: server time, port, host -> the main-server sink (the transport's server socket),
  // ServerTime and its base.
  bool ParseMainServerAddress(class JDMsgClass* message);
  // Where ParseMainServerAddress hands the main server's endpoint: the transport registers
  // its server socket here, since settings know nothing of the transport. Kept across
  // resetInstance.
  static void SetMainServerSink(std::function<void(const std::string& host, uint16_t port)> sink);
  // 1005: the server lists and main-server groups, rebuilt from scratch.
  bool ParseSystemServerInfo(class JDMsgClass* message);
  // 1217: the two system code bytes, the step table and the group table.
  bool ParseSystemCode3(class JDMsgClass* message);
  // 11073: the notices (today stored under "NoticeInfoCheck" when there are any).
  bool ParseNoticeInfo(class JDMsgClass* message);

  std::string DefaultRouterHost;   // router host list entry 0 until the directory says more
  std::string DefaultServiceHost;  // host of the service address (port 21001): the router host
  std::vector<ABSocketAddress> MainServerList;
  std::vector<ABSocketAddress> Type2ServerList;
  std::vector<ABSocketAddress> CheckerServerList;
  std::vector<ABSocketAddress> JudgeServerList;
  int MainServerIndex = 0;
  int CheckerServerIndex = 0;
  int JudgeServerIndex = 0;
  std::vector<ABServerGroupInfoPtr> MainServerGroups;      // one per main-server host entry
  std::vector<ABServerGroupInfoPtr> MainServerPortGroups;  // one per main-server port
  std::vector<DnsNameInfoPtr> DnsNames;
  int DnsAddrIndex = 0;
  // ---- end of server directory ----

 private:
  AppIni();
};
