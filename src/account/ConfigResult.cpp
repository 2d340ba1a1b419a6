#include "account/ConfigResult.h"

#include "net/codec/JDMsgClass.h"
#include "net/Requests.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Language.h"
#include "settings/WordBanClass.h"

ConfigResult ApplyConfigResult(JDMsgClass* message) {
  ConfigResult result;
  if (!message) return result;
  message->Position = JDMsgClass::HeaderSize;
  const uint32_t userNo = message->popu32();
  const uint8_t configByte = message->popu8();
  StrBufferPtr flag = message->popjdptr();
  StrBufferPtr language = message->popjdptr();
  if (message->Status != JDMsgClass::StatusOk) {
    VLOG("damaged configuration result, ignored");
    return result;
  }
  AppUserInfo* user = AppUserInfo::getInstance();
  if (userNo != user->UserNo) return result;
  result.ownUser = true;
  user->ConfigByte = configByte;
  if (flag && !flag->str().empty()) user->FlagNation = flag->str();
  AppIni* ini = AppIni::getInstance();
  if (language && !language->str().empty() && language->str() != ini->Language) {
    const std::string code = language->str();
    if (IsSafeLanguageCode(code)) {
      ini->SetLanguage(code);
      varnok::platform::KeyValueStore::Shared().SetText("LanguageSave", code);
      AppMsg::sharedAppMsg()->Reinit();
      SetDefaultFontNameByLanguage(code);
      WordBanClass::removeInstance();
      result.languageChanged = true;
    } else {
      VLOG("configuration result names an unusable language, kept %s", ini->Language.c_str());
    }
  }
  for (auto& group : ini->MainServerGroups) {
    const ABSocketAddress to = group->NextSocket();
    if (to.IsSet()) SendConfigChangedMsg(to, user->ConfigByte, user->FlagNation, ini->Language);
  }
  return result;
}
