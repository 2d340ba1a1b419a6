#include "app/LoadMachine.h"
#include "net/codec/ProtocolNumbers.h"

#include "app/SceneSwitch.h"
#include "net/Requests.h"
#include "net/UserData.h"
#include "net/wire/StartupBodies.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/scene/Actions.h"
#include "platform/scene/Sprite.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"

using namespace varnok::scene;
namespace Cmd = varnok::net::Command;

const char* const kServerListCacheFile = "rd2202.lsf";
const char* const kSystemCodeCacheFile = "rd2213.lsf";

namespace {

// The replies the machine takes, in step order.
constexpr uint16_t kMainServerReply = varnok::wire::MainServerReply::kCommand;
constexpr uint16_t kSettingsReply = varnok::wire::SystemSettingsReply::kCommand;
constexpr uint16_t kServerListReply = varnok::wire::ServerListReply::kCommand;
constexpr uint16_t kSystemCodeReply = varnok::wire::SystemCodesReply::kCommand;
constexpr uint16_t kUserDetailsReply = Cmd::UserInfo2 + 1;
constexpr uint16_t kNoticesReply = varnok::wire::NoticesReply::kCommand;

constexpr float kGaugeSeconds = 0.1f;
constexpr int kGaugeActionTag = 0x6a75;

// Writes a reply fetched from the server into its cache file; a failed write is remembered so
// the settings date of this start is not stored.
void Cache(JDMsgClass* m, const char* file) {
  if (!m->WriteMsgClass(file)) {
    VLOG("cache file %s not written; the settings date is kept as it was", file);
    AppIni::getInstance()->CacheWriteFailed = true;
  }
}

// Step 1 and 2 end the same way: the next list from its cache when the date is unchanged and
// the file is sound, else from the server.
void NextList(const char* file, uint16_t cachedCommand, void (*fetch)(), Sprite* gauge, Node* layer) {
  AppIni* ini = AppIni::getInstance();
  if (!ini->SystemSettingChanged) {
    if (JDMsgPtr cached = ReadCachedReply(file, cachedCommand)) {
      if (LoadReceivedOK2(cached.get(), cachedCommand, gauge, layer, false)) return;
      // A sound file whose list does not parse is fetched like a missing one; the step is
      // still the one that asks for it.
    }
  }
  fetch();
}

bool OnMainServer(JDMsgClass* m) {
  if (!AppIni::getInstance()->ParseMainServerAddress(m)) return false;
  SendReqSystemSettingDate();
  return true;
}

bool OnSettings(JDMsgClass* m, Sprite* gauge, Node* layer) {
  const auto settings = ReadReply<varnok::wire::SystemSettingsReply>(m, "system settings");
  if (!settings) return false;
  const varnok::wire::SystemSettingsReply& s = *settings;
  AppIni* ini = AppIni::getInstance();
  ini->SystemSettingDate = s.settingsDate;
  ini->ServerTime = s.serverTime;
  ini->ServiceStopStart = s.stopStart;
  ini->ServiceStopEnd = s.stopEnd;
  ini->ForceVersion = s.forceVersion;
  ini->CurrentVersion = s.currentVersion;
  ini->LoginVersion = s.loginVersion;
  ini->MainServerGroupSetTime(s.serverTime);
  VLOG("ForceVersion %d CurrentVersion %d", s.forceVersion, s.currentVersion);
  const int stored = varnok::platform::KeyValueStore::Shared().GetInt("SystemSettingDate", 20160318);
  ini->SystemSettingChanged = !(stored != 0 && stored == s.settingsDate);
  ini->PendingSettingDate = ini->SystemSettingChanged ? s.settingsDate : 0;
  ini->CacheWriteFailed = false;
  ini->LoadStep = 2;  // the replay below finds the next step already set
  NextList(kServerListCacheFile, kServerListReply, SendReqSeverInfoMsg, gauge, layer);
  return true;
}

bool OnServerList(JDMsgClass* m, Sprite* gauge, Node* layer, bool fromNetwork) {
  if (!AppIni::getInstance()->ParseSystemServerInfo(m)) return false;
  if (fromNetwork) Cache(m, kServerListCacheFile);
  AppIni::getInstance()->LoadStep = 3;
  NextList(kSystemCodeCacheFile, kSystemCodeReply, SendSystemCodeMsg, gauge, layer);
  return true;
}

bool OnSystemCodes(JDMsgClass* m, bool fromNetwork) {
  AppIni* ini = AppIni::getInstance();
  if (!ini->ParseSystemCode3(m)) return false;
  if (fromNetwork) Cache(m, kSystemCodeCacheFile);
  if (ini->PendingSettingDate != 0 && !ini->CacheWriteFailed) {
    auto& store = varnok::platform::KeyValueStore::Shared();
    store.SetInt("SystemSettingDate", ini->PendingSettingDate);
    store.Flush();
  }
  ini->PendingSettingDate = 0;
  ReplaceLoginScene();
  return true;
}

bool OnLogin(JDMsgClass* m) {
  AppUserInfo* user = AppUserInfo::getInstance();
  // The digest lives in memory only; the persisted store never holds it.
  if (!SetUserInfoData(m, user->Password)) return false;
  SendUserInfo2(user->UserNo);
  return true;
}

bool OnUserDetails(JDMsgClass* m) {
  if (!SetUserInfoData2(m)) return false;
  SendOfficialViewReq();
  return true;
}

bool OnNotices(JDMsgClass* m) {
  AppIni* ini = AppIni::getInstance();
  if (!ini->ParseNoticeInfo(m)) VLOG("notices unreadable; going on without them");
  ini->LoadDone = true;
  return true;
}

// The step a command is accepted in, or -1.
int StepOf(int command) {
  switch (command) {
    case kMainServerReply: return 0;
    case kSettingsReply: return 1;
    case kServerListReply: return 2;
    case kSystemCodeReply: return 3;
    case Cmd::LoginReply:
    case Cmd::LoginEduReply: return 4;
    case kUserDetailsReply: return 5;
    case kNoticesReply: return 6;
    default: return -1;
  }
}

}  // namespace

JDMsgPtr ReadCachedReply(const std::string& name, uint16_t command) {
  JDMsgPtr m(JDMsgClass::create());
  if (m->ReadMsgClass(name) <= 0) return {};
  if (m->Command != command) {
    VLOG("cache file %s holds command %d, not %d; fetched again", name.c_str(), m->Command, command);
    return {};
  }
  m->Position = JDMsgClass::HeaderSize;
  return m;
}

bool LoadReceivedOK2(JDMsgClass* message, int command, Sprite* gauge, Node* layer, bool fromNetwork) {
  AppIni* ini = AppIni::getInstance();
  const int step = StepOf(command);
  if (!message || step < 0 || step != ini->LoadStep) return false;
  const int next = step + 1;
  ini->LoadStep = next;  // before the work, so a replayed cache reply finds its step set
  bool accepted = false;
  switch (command) {
    case kMainServerReply: accepted = OnMainServer(message); break;
    case kSettingsReply: accepted = OnSettings(message, gauge, layer); break;
    case kServerListReply: accepted = OnServerList(message, gauge, layer, fromNetwork); break;
    case kSystemCodeReply: accepted = OnSystemCodes(message, fromNetwork); break;
    case Cmd::LoginReply:
    case Cmd::LoginEduReply: accepted = OnLogin(message); break;
    case kUserDetailsReply: accepted = OnUserDetails(message); break;
    case kNoticesReply: accepted = OnNotices(message); break;
    default: break;
  }
  if (!accepted) {
    // A damaged reply changes nothing: the step waits for a sound one.
    if (ini->LoadStep == next) ini->LoadStep = step;
    VLOG("reply %d refused at step %d", command, step);
    return false;
  }
  SetReceviedMsg(std::max(ini->LoadStep, next), kLoadStepCount, gauge);
  return true;
}

void SetReceviedMsg(int step, int total, Sprite* sprite) {
  if (!sprite || total <= 0 || step > total) return;
  sprite->stopActionByTag(kGaugeActionTag);
  Poco::AutoPtr<Action> scale = ScaleTo::create(kGaugeSeconds, static_cast<float>(step) / total, 1.f);
  scale->setTag(kGaugeActionTag);
  sprite->runAction(scale.get());
}

bool ReturnToLoginStep() {
  AppIni* ini = AppIni::getInstance();
  const bool past = ini->LoadStep > kLoadStepLogin;
  if (past) ini->LoadStep = kLoadStepLogin;
  ini->LoadDone = false;
  return past;
}
