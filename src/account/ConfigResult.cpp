/*
 * Carries a confirmed configuration into the shared user record and the app settings, then passes
 * the resulting state on to the main servers. The returned flags tell the caller whether to
 * refresh its own copies and whether to rebuild its texts.
 */
#include "account/ConfigResult.h"

#include "net/codec/JDMsgClass.h"
#include "net/Requests.h"
#include "net/wire/AccountBodies.h"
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
  const auto reply = ReadReply<varnok::wire::ConfigReply>(message, "configuration result");
  if (!reply) return result;
  AppUserInfo* user = AppUserInfo::getInstance();
  if (reply->userNo != user->UserNo) return result;
  result.ownUser = true;
  user->ConfigByte = reply->configByte;
  if (!reply->flagNation.empty()) user->FlagNation = reply->flagNation;
  AppIni* ini = AppIni::getInstance();
  // An empty field means the reply leaves that value alone, and an unchanged language skips the
  // costly reloads.
  if (!reply->language.empty() && reply->language != ini->Language) {
    const std::string& code = reply->language;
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
  // Runs for every applied reply, even if the language was refused, and sends the values now in
  // force. A group whose next endpoint is unset is skipped.
  for (auto& group : ini->MainServerGroups) {
    const ABSocketAddress to = group->NextSocket();
    if (to.IsSet()) SendConfigChangedMsg(to, user->ConfigByte, user->FlagNation, ini->Language);
  }
  return result;
}
