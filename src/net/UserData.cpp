#include "net/UserData.h"

#include <optional>

#include "device/DeviceServices.h"
#include "net/codec/JDMsgClass.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"
#include "settings/Language.h"

namespace {

// The login reply as read, before anything is applied.
struct LoginReply {
  int64_t loginKey = 0;
  uint32_t userNo = 0;
  uint8_t useStop = 0;
  int8_t adminFlag = 0;
  int64_t gold = 0;
  int64_t gem = 0;
  uint8_t configByte = 0;
  std::optional<std::string> texts[6];  // nickname, user name, country, flag, language, push id
};

bool StartBody(JDMsgClass* message) {
  if (!message || !message->Bytes() || message->Status != JDMsgClass::StatusOk ||
      message->Length < JDMsgClass::HeaderSize) {
    return false;
  }
  message->Position = JDMsgClass::HeaderSize;
  return true;
}

// Reads the trailing text fields: the reply may end before any of them (those are absent),
// but a text whose bytes are cut off marks the reply damaged.
bool ReadOptionalText(JDMsgClass* message, std::optional<std::string>& out) {
  if (message->Remaining() <= 0) return true;
  StrBufferPtr text = message->popjdptr();
  if (message->Status != JDMsgClass::StatusOk) return false;
  if (text) out = text->str();
  return true;
}

bool ReadLoginReply(JDMsgClass* message, LoginReply& r) {
  r.loginKey = message->pop64();
  r.userNo = message->popu32();
  message->popu32();
  r.useStop = message->popu8();
  r.adminFlag = message->pop8();
  message->pop8();
  message->pop64();
  r.gold = message->pop64();
  r.gem = message->pop64();
  message->popu8();
  r.configByte = message->popu8();
  if (message->Status != JDMsgClass::StatusOk) return false;
  for (auto& text : r.texts) {
    if (!ReadOptionalText(message, text)) return false;
  }
  return true;
}

}  // namespace

bool SetUserInfoData(JDMsgClass* message, const std::string& password) {
  VLOG("SetUserInfoData 01");
  LoginReply r;
  if (!StartBody(message) || !ReadLoginReply(message, r)) {
    VLOG("damaged login reply (%d bytes), ignored", message ? message->Length : 0);
    return false;
  }
  AppUserInfo* user = AppUserInfo::getInstance();
  user->LoginKey = r.loginKey;
  user->UserNo = r.userNo;
  user->UseStop = r.useStop != 0;
  user->AdminFlag = r.adminFlag != 0;
  user->Gold = r.gold;
  user->Gem = r.gem;
  user->ConfigByte = r.configByte;
  user->NickName = r.texts[0].value_or("");
  user->UserName = r.texts[1].value_or("");
  user->Country = r.texts[2] ? *r.texts[2] : GetCountrylso();
  user->FlagNation = r.texts[3] ? *r.texts[3] : user->Country;
  if (r.texts[5]) user->PushRegId = *r.texts[5];

  auto& store = varnok::platform::KeyValueStore::Shared();
  const std::string deviceLanguage = GetLanguage();
  const std::string saved = store.GetText("LanguageSave");
  const std::string language = !saved.empty() ? saved : r.texts[4].value_or(deviceLanguage);
  VLOG("Device Language = %s", deviceLanguage.c_str());
  AppIni::getInstance()->SetLanguage(language);
  AppMsg::sharedAppMsg()->Reinit();
  SetDefaultFontNameByLanguage(language);

  user->Password = password;
  user->PlayPanVertical = GetPlayPanVerticalFlag();
  store.SetText("NickName", user->NickName);
  store.SetInt("UserNo", static_cast<int>(user->UserNo));
  // The digest logs in as well as the password: it is kept in memory only, and the stored key
  // stays empty so that nothing usable is left on the device after the app quits.
  store.SetText("Passwd", "");
  store.Flush();
  VLOG("SetUserInfoData end");
  return true;
}

bool SetUserInfoData2(JDMsgClass* message) {
  if (!StartBody(message)) {
    VLOG("unreadable user-details reply");
    return false;
  }
  AppUserInfo* user = AppUserInfo::getInstance();
  const uint32_t userNo = message->popu32();
  if (message->Status != JDMsgClass::StatusOk) return false;
  if (userNo != user->UserNo) {
    VLOG("user details for %u while %u is logged in, ignored", userNo, user->UserNo);
    return false;
  }
  const int8_t flag = message->pop8();
  const int8_t reason = message->pop8();
  const int64_t until = message->pop64();
  const uint16_t aStep = message->popu16();
  const int64_t testId = message->pop64();
  if (message->Status != JDMsgClass::StatusOk) {
    VLOG("damaged user-details reply (%d bytes), ignored", message->Length);
    return false;
  }
  user->UseStopFlag = flag != 0;
  user->UseStopReason = reason;
  user->UseStopUntil = until;
  user->BPowerAStep = aStep;
  user->BPowerTestId = testId;
  return true;
}
