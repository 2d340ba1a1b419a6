#pragma once
// The logged-in user's record; the same class is the record of other users (group members).
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>
#include <atomic>
#include <cstdint>
#include <string>

class AppUserInfo : public Poco::RefCountedObject {
 public:
  AppUserInfo();
  // The logged-in user's record, built on first use.
  static AppUserInfo* getInstance();
  // Zeroes the blocks, balances, strength fields and configuration byte; texts stay.
  void Init();
  // Records alive in the process.
  static int LiveCount() { return live_.load(); }

  std::string NickName;
  std::string UserName;
  std::string EMail;
  std::string Password;  // the password digest, never the typed text
  std::string Country;
  std::string FlagNation;
  int64_t LoginKey = 0;
  uint32_t UserNo = 0;
  std::string PushRegId;
  bool UseStop = false;
  bool AdminFlag = false;
  bool UseStopFlag = false;
  int8_t UseStopReason = 0;
  int64_t UseStopUntil = 0;
  int64_t Gold = 0;
  int64_t Gem = 0;
  uint16_t BPowerAStep = 0;
  int64_t BPowerTestId = 0;
  uint8_t ConfigByte = 0;
  // The manager's finished tests as the server last counted them (the settings reply); -1
  // while unknown.
  int32_t FinishedTests = -1;
  bool PlayPanVertical = true;

 protected:
  ~AppUserInfo() override;

 private:
  static std::atomic<int> live_;
};

using AppUserInfoPtr = Poco::AutoPtr<AppUserInfo>;
