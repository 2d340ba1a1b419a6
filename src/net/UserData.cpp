#include "net/UserData.h"

#include "device/DeviceServices.h"
#include "net/Requests.h"
#include "net/codec/JDMsgClass.h"
#include "net/wire/AccountBodies.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"
#include "settings/Language.h"

namespace Wire = varnok::wire;

bool SetUserInfoData(JDMsgClass* message, const std::string& password) {
  VLOG("SetUserInfoData 01");
  const auto reply = ReadReply<Wire::LoginReply>(message, "login reply");
  if (!reply) return false;
  const Wire::LoginReply& r = *reply;
  AppUserInfo* user = AppUserInfo::getInstance();
  user->LoginKey = r.loginKey;
  user->UserNo = r.userNo;
  user->UseStop = r.useStop != 0;
  user->AdminFlag = r.adminFlag != 0;
  user->Gold = r.gold;
  user->Gem = r.gem;
  user->ConfigByte = r.configByte;
  // An absent text reads as empty: the country and flag fall back, the push id is kept.
  user->NickName = r.nickName;
  user->UserName = r.userName;
  user->Country = !r.country.empty() ? r.country : GetCountrylso();
  user->FlagNation = !r.flagNation.empty() ? r.flagNation : user->Country;
  if (!r.pushRegId.empty()) user->PushRegId = r.pushRegId;

  auto& store = varnok::platform::KeyValueStore::Shared();
  const std::string deviceLanguage = GetLanguage();
  const std::string saved = store.GetText("LanguageSave");
  const std::string language = !saved.empty() ? saved : !r.language.empty() ? r.language : deviceLanguage;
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
  const auto reply = ReadReply<Wire::UserInfoReply>(message, "user-details reply");
  if (!reply) return false;
  AppUserInfo* user = AppUserInfo::getInstance();
  if (reply->userNo != user->UserNo) {
    VLOG("user details for %u while %u is logged in, ignored", reply->userNo, user->UserNo);
    return false;
  }
  user->UseStopFlag = reply->useStopFlag != 0;
  user->UseStopReason = reply->useStopReason;
  user->UseStopUntil = reply->useStopUntil;
  user->BPowerAStep = reply->aStep;
  user->BPowerTestId = reply->testId;
  return true;
}
