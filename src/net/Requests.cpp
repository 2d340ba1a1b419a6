/*
 * Turns account, settings and start-up data into framed messages and passes them to the transport.
 * A builder fills a wire struct, MakeRequest writes its fields and then the header, and the
 * matching sender supplies the destination and resend limit. Destinations come from three places:
 * SendMsgToServer's own choice, an address given by the caller, or an endpoint taken from AppIni.
 * User numbers, keys and passwords that are not parameters are read from AppUserInfo at the call,
 * so that record has to be filled in first.
 */
#include "net/Requests.h"

#include "device/DeviceServices.h"
#include "net/ComServerManager.h"
#include "net/wire/StartupBodies.h"
#include "net/codec/MsgDigest.h"
#include "net/wire/AccountBodies.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"

namespace {

// Resend limits by kind of request, passed to the transport with each message.
constexpr int kResendsDirectory = 10;
constexpr int kResendsLogin = 10;
constexpr int kResendsAccount = 5;
constexpr int kResendsConfig = 5;
constexpr int kResendsUpdate = 5;
constexpr int kResendsLoginCount = 3;
constexpr int kResendsLogout = 3;

// create() gives a 512-byte buffer with the write position just past the header, ready for body
// fields.
JDMsgPtr NewMessage() { return JDMsgPtr(JDMsgClass::create()); }


void SendEmptyToServer(uint16_t command, int resends) {
  JDMsgPtr m = MakeEmptyRequest(command, true);
  SendMsgToServer(m.get(), resends);
}

}  // namespace

int GetPhonetype() { return 0; }

std::string GetDeviceCountryCode() { return varnok::wire::BlockCountry(GetCountrylso()); }

// The e-mail comes from the user record and not from the device, so it reflects whatever that
// record holds at this moment. Store type and phone type are narrowed to one signed byte to fit
// their wire fields.
varnok::wire::DeviceBlock GetDeviceBlock(const std::string& deviceName) {
  varnok::wire::DeviceBlock d;
  d.country = GetDeviceCountryCode();
  d.deviceName = deviceName;
  d.operatorName = GetOperatorName();
  d.language = GetLanguage();
  d.email = AppUserInfo::getInstance()->EMail;
  d.storeType = static_cast<int8_t>(GetStoreType());
  d.osVersion = static_cast<int32_t>(GetMyVersionNumber());
  d.phoneType = static_cast<int8_t>(GetPhonetype());
  return d;
}

// With nothing pushed, the write position still stands at the end of the header, so MakeHeader
// records a length of exactly HeaderSize and digests an empty body.
JDMsgPtr MakeEmptyRequest(uint16_t command, bool keep) {
  JDMsgPtr m = NewMessage();
  m->MakeHeader(command, keep);
  return m;
}

JDMsgPtr MakeLoginMsg(const std::string& name, const std::string& password, uint32_t userNo) {
  // This applies to both editions, even though the ordinary one replaces the name just below;
  // callers must test the pointer before using it.
  if (name.empty()) return {};
  const bool academy = NativeUtils::IsEduAppFlag() == 1;
  std::string login = name;
  std::string pass = password;
  std::string deviceName = name;
  // The ordinary edition discards the name and password it was given. The digest is derived from
  // the same identifier that is sent as login, which is also how SendUserRegMsg() derives it when
  // no password is stored.
  if (!academy) {
    login = GetDeviceID();
    deviceName = login;
    pass = GetPasswordString(login);
  }
  const varnok::wire::LoginRequest body{userNo, login, pass, GetDeviceBlock(deviceName)};
  // Both editions share one body layout; only the command number tells the server which kind of
  // login it is.
  return MakeRequest(body, academy ? body.kEduCommand : body.kCommand, true);
}

// The identifier travels as the device name inside the block. Command and keep are left to
// MakeRequest's defaults: the wire type's own number, kept.
JDMsgPtr MakeUserRegMsg(const std::string& name, const std::string& password,
                        const std::string& deviceId) {
  const varnok::wire::UserRegRequest body{name, password, GetDeviceBlock(deviceId)};
  return MakeRequest(body);
}

JDMsgPtr MakeUserNoRequest(uint16_t command, uint32_t userNo) {
  return MakeRequest(varnok::wire::UserNoBody{userNo}, command);
}

JDMsgPtr MakeConfigMsg(uint16_t command, uint8_t configByte, const std::string& flagNation,
                       const std::string& language) {
  // Key and number are those of the login reply that SetUserInfoData stored, so a configuration
  // message built before it carries whatever the record held until then.
  const AppUserInfo* user = AppUserInfo::getInstance();
  const varnok::wire::ConfigRequest body{user->LoginKey, user->UserNo, configByte, flagNation, language};
  // The same body serves both commands, and comparing with the wire type's own number decides
  // keep: true for that command, false for any other.
  return MakeRequest(body, command, command == body.kCommand);
}

JDMsgPtr MakeLogoutMsg(uint32_t userNo) {
  const varnok::wire::LogoutRequest body{{userNo}};
  return MakeRequest(body);
}

// The address is the caller's, so this request does not go through SendMsgToServer.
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
  // MakeLoginMsg returns an empty pointer for an empty name, so this test has to come before
  // m.get() is handed on.
  if (!m) {
    VLOG("empty login name, nothing sent");
    return false;
  }
  SendMsgToServer(m.get(), kResendsLogin);
  return true;
}

bool SendUserRegMsg(const std::string& name, const std::string& password, const std::string& deviceId) {
  // The endpoint is checked before the message is built, so a call without a server neither
  // allocates a message nor uses up a message number.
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
  // The identifier serves as account name and as device name, matching what MakeLoginMsg sends in
  // the ordinary edition.
  return SendUserRegMsg(device, password, device);
}

// SetUserInfoData2 decodes the reply and ignores it unless its number is the logged-in user's, so
// asking about another user leaves the record unchanged.
void SendUserInfo2(uint32_t userNo) {
  const varnok::wire::UserInfoRequest body{{userNo}};
  JDMsgPtr m = MakeRequest(body);
  SendMsgToServer(m.get(), kResendsLogin);
}

void SendOfficialViewReq() {
  JDMsgPtr m = MakeRequest(varnok::wire::OfficialViewRequest{{AppUserInfo::getInstance()->UserNo}});
  SendMsgToServer(m.get(), kResendsDirectory);
}

bool SendUserLoginCountMsg() {
  const ABSocketAddress to = AppIni::getInstance()->GetMainServerFirstSocket();
  if (!to.IsSet()) {
    VLOG("no main server known, login count not sent");
    return false;
  }
  const varnok::wire::LoginCountRequest body;
  // Passing false for keep overrides MakeRequest's default, which is why the command has to be
  // spelled out as well.
  JDMsgPtr m = MakeRequest(body, body.kCommand, false);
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
  // Read once before the loop, so all the logouts of one call name the same user.
  const uint32_t userNo = AppUserInfo::getInstance()->UserNo;
  int sent = 0;
  // Each group hands out its own next endpoint, so two groups of one host both get theirs.
  for (auto& group : ini->MainServerGroups) {
    const ABSocketAddress to = group->NextSocket();
    // A group without an endpoint is skipped and not counted: with three groups, one of them
    // empty, the result is 2. A result of 0 means that nothing was sent.
    if (!to.IsSet()) continue;
    // Built anew for each group, so each destination gets a message with its own number and
    // digest.
    JDMsgPtr m = MakeLogoutMsg(userNo);
    ComServerManager::getInstance()->copySendMsg(m.get(), to, kResendsLogout);
    ++sent;
  }
  return sent;
}
