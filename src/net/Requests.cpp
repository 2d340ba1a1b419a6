#include "net/Requests.h"

#include "device/DeviceServices.h"
#include "net/ComServerManager.h"
#include "net/wire/StartupBodies.h"
#include "net/codec/MsgDigest.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"

namespace {

constexpr int kResendsDirectory = 10;
constexpr int kResendsLogin = 10;
constexpr int kResendsAccount = 5;
constexpr int kResendsConfig = 5;
constexpr int kResendsUpdate = 5;
constexpr int kResendsLoginCount = 3;
constexpr int kResendsLogout = 3;

JDMsgPtr NewMessage() { return JDMsgPtr(JDMsgClass::create()); }

// Country, then what follows the device name: operator, language, e-mail, store type,
// OS version, phone type. The device name sits between them in both account requests.
void PushCountry(JDMsgClass* m) { m->push(GetDeviceCountryCode()); }
void PushDeviceTail(JDMsgClass* m) {
  m->push(GetOperatorName());
  m->push(GetLanguage());
  m->push(AppUserInfo::getInstance()->EMail);
  m->push(static_cast<int8_t>(GetStoreType()));
  m->push(static_cast<int32_t>(GetMyVersionNumber()));
  m->push(static_cast<int8_t>(GetPhonetype()));
}

void SendEmptyToServer(uint16_t command, int resends) {
  JDMsgPtr m = MakeEmptyRequest(command, true);
  SendMsgToServer(m.get(), resends);
}

}  // namespace

int GetPhonetype() { return 0; }

std::string GetDeviceCountryCode() {
  std::string country = SubStringUTF8(GetCountrylso(), 2);
  return country.empty() ? std::string("kr") : country;
}

JDMsgPtr MakeEmptyRequest(uint16_t command, bool keep) {
  JDMsgPtr m = NewMessage();
  m->MakeHeader(command, keep);
  return m;
}

JDMsgPtr MakeLoginMsg(const std::string& name, const std::string& password, uint32_t userNo) {
  if (name.empty()) return {};
  const bool academy = NativeUtils::IsEduAppFlag() == 1;
  std::string login = name;
  std::string pass = password;
  std::string deviceName = name;
  if (!academy) {
    login = GetDeviceID();
    deviceName = login;
    pass = GetPasswordString(login);
  }
  JDMsgPtr m = NewMessage();
  m->push(userNo);
  m->push(login);
  m->push(pass);
  PushCountry(m.get());
  m->push(deviceName);
  PushDeviceTail(m.get());
  m->MakeHeader(academy ? RequestCommand::LoginEdu : RequestCommand::Login, true);
  return m;
}

JDMsgPtr MakeUserRegMsg(const std::string& name, const std::string& password,
                        const std::string& deviceId) {
  JDMsgPtr m = NewMessage();
  m->push(name);
  m->push(password);
  PushCountry(m.get());
  m->push(deviceId);
  PushDeviceTail(m.get());
  m->MakeHeader(RequestCommand::UserReg, true);
  return m;
}

JDMsgPtr MakeUserNoRequest(uint16_t command, uint32_t userNo) {
  JDMsgPtr m = NewMessage();
  m->push(userNo);
  m->MakeHeader(command, true);
  return m;
}

JDMsgPtr MakeConfigMsg(uint16_t command, uint8_t configByte, const std::string& flagNation,
                       const std::string& language) {
  const AppUserInfo* user = AppUserInfo::getInstance();
  JDMsgPtr m = NewMessage();
  m->push(user->LoginKey);
  m->push(user->UserNo);
  m->push(configByte);
  m->push(flagNation);
  m->push(language);
  m->MakeHeader(command, command == RequestCommand::ConfigSet);
  return m;
}

JDMsgPtr MakeLogoutMsg(uint32_t userNo) { return MakeUserNoRequest(RequestCommand::Logout, userNo); }

void SendGetServerMsg(const ABSocketAddress& address) {
  JDMsgPtr m = MakeEmptyRequest(varnok::wire::GetServerRequest::kCommand, true);
  ComServerManager::getInstance()->copySendMsg(m.get(), address, kResendsDirectory);
}

void SendServiceStopInfoReq(const ABSocketAddress& address) {
  JDMsgPtr m = MakeEmptyRequest(varnok::wire::ServiceStopInfoRequest::kCommand, true);
  ComServerManager::getInstance()->copySendMsg(m.get(), address, kResendsDirectory);
}

// The start-up requests carry no body: their wire types name the command alone.
void SendReqSeverInfoMsg() { SendEmptyToServer(varnok::wire::ServerInfoRequest::kCommand, kResendsDirectory); }
void SendReqSystemSettingDate() {
  SendEmptyToServer(varnok::wire::SystemSettingDateRequest::kCommand, kResendsDirectory);
}
void SendSystemCodeMsg() { SendEmptyToServer(varnok::wire::SystemCodeRequest::kCommand, kResendsDirectory); }
void SendUpdateAPKInfoMsg() { SendEmptyToServer(varnok::wire::UpdateApkInfoRequest::kCommand, kResendsUpdate); }

bool SendLoginMsg(const std::string& name, const std::string& password, uint32_t userNo) {
  JDMsgPtr m = MakeLoginMsg(name, password, userNo);
  if (!m) {
    VLOG("empty login name, nothing sent");
    return false;
  }
  SendMsgToServer(m.get(), kResendsLogin);
  return true;
}

bool SendUserRegMsg(const std::string& name, const std::string& password, const std::string& deviceId) {
  const ABSocketAddress to = AppIni::getInstance()->GetMainServerFirstSocket();
  if (!to.IsSet()) {
    VLOG("no main server known, registration not sent");
    return false;
  }
  JDMsgPtr m = MakeUserRegMsg(name, password, deviceId);
  ComServerManager::getInstance()->copySendMsg(m.get(), to, kResendsAccount);
  return true;
}

bool SendUserRegMsg() {
  const std::string device = GetDeviceID();
  std::string password = AppUserInfo::getInstance()->Password;
  // A fresh device has no stored password yet; it registers with the same digest its
  // logins send, so the account it creates is one it can log in to.
  if (password.empty()) password = GetPasswordString(device);
  return SendUserRegMsg(device, password, device);
}

void SendUserInfo2(uint32_t userNo) {
  JDMsgPtr m = MakeUserNoRequest(RequestCommand::UserInfo2, userNo);
  SendMsgToServer(m.get(), kResendsLogin);
}

void SendOfficialViewReq() {
  const varnok::wire::OfficialViewRequest body{AppUserInfo::getInstance()->UserNo};
  JDMsgPtr m = NewMessage();
  body.Write(*m);
  m->MakeHeader(body.kCommand, true);
  SendMsgToServer(m.get(), kResendsDirectory);
}

bool SendUserLoginCountMsg() {
  const ABSocketAddress to = AppIni::getInstance()->GetMainServerFirstSocket();
  if (!to.IsSet()) {
    VLOG("no main server known, login count not sent");
    return false;
  }
  JDMsgPtr m = MakeEmptyRequest(RequestCommand::UserLoginCount, false);
  ComServerManager::getInstance()->copySendMsg(m.get(), to, kResendsLoginCount);
  return true;
}

void SendConfigSetMsg(uint8_t configByte, const std::string& flagNation, const std::string& language) {
  JDMsgPtr m = MakeConfigMsg(RequestCommand::ConfigSet, configByte, flagNation, language);
  SendMsgToServer(m.get(), kResendsConfig);
}

void SendConfigChangedMsg(const ABSocketAddress& address, uint8_t configByte,
                          const std::string& flagNation, const std::string& language) {
  JDMsgPtr m = MakeConfigMsg(RequestCommand::ConfigChanged, configByte, flagNation, language);
  ComServerManager::getInstance()->copySendMsg(m.get(), address, kResendsConfig);
}

int SendLogoutMsg() {
  AppIni* ini = AppIni::getInstance();
  const uint32_t userNo = AppUserInfo::getInstance()->UserNo;
  int sent = 0;
  // Each group hands out its own next endpoint, so two groups of one host both get theirs.
  for (auto& group : ini->MainServerGroups) {
    const ABSocketAddress to = group->NextSocket();
    if (!to.IsSet()) continue;
    JDMsgPtr m = MakeLogoutMsg(userNo);
    ComServerManager::getInstance()->copySendMsg(m.get(), to, kResendsLogout);
    ++sent;
  }
  return sent;
}
