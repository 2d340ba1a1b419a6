#include "app/LoadScene.h"
#include "net/codec/ProtocolNumbers.h"

#include "app/LoadMachine.h"
#include "app/SceneSwitch.h"
#include "device/DeviceServices.h"
#include "net/ComServerManager.h"
#include "net/Requests.h"
#include "net/wire/StartupBodies.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/scene/Audio.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "ui/MessageBoxLayer.h"
#include "ui/NodeHelpers.h"
#include "ui/SoundHelpers.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

namespace Cmd = varnok::net::Command;

namespace {


constexpr float kFirstRequestDelay = 0.1f;
constexpr float kMainSceneDelay = 0.2f;
constexpr float kGaugeFontSize = 28;

// Separates failures of the connection, which can pass by themselves, from answers in which the
// server refused something. onComError repeats a request for the first kind and opens a box for
// the second.
bool IsTransportFailure(int code) {
  return code == ComServerManager::ErrTimedOut || code == ComServerManager::ErrExpired ||
         code == ComServerManager::ErrTimedOutMany || code == ComServerManager::ErrTimedOutRepeated;
}

// The requests of the loading conversation, which are asked again while the server is away.
bool IsLoadingRequest(int command) {
  // A command missing from this list is not repeated after a transport failure; its error box
  // quits the app when closed. Retry needs a matching case for each command accepted here.
  switch (command) {
    case RequestCommand::ServiceStopInfo:
    case RequestCommand::GetServer:
    case RequestCommand::ReqSystemSettingDate:
    case RequestCommand::ReqServerInfo:
    case RequestCommand::SystemCode: return true;
    default: return false;
  }
}

}  // namespace

Poco::AutoPtr<Scene> LoadScene::scene() {
  VLOG("LoadScene::scene");
  ScenePtr scene = Scene::create();
  // The temporary pointer from create() dies at the end of this statement, so from then on the
  // scene's child list keeps the layer alive.
  scene->addChild(create().get());
  return scene;
}

Poco::AutoPtr<LoadScene> LoadScene::create() {
  Poco::AutoPtr<LoadScene> layer(new LoadScene());
  VLOG("LoadScene::init");
  // Built after construction, when both delegates are already registered. The gauge waits for
  // onEnter, so until then m_GaugeBar and m_MessageLabel are null.
  layer->makeBackground();
  return layer;
}

LoadScene::LoadScene() {
  setContentSize(Director::getInstance()->getWinSize());
  ComServerManager::getInstance()->setComServerDelegate(this);
  HttpServerManager::getInstance()->setComServerDelegate(this);
}

LoadScene::~LoadScene() {
  // Both managers hold a plain pointer to this layer, so the registrations are withdrawn before it
  // goes; a late reply would otherwise call into a destroyed object.
  ComServerManager::getInstance()->resetComServerDelegate(this);
  HttpServerManager::getInstance()->resetComServerDelegate(this);
}

bool LoadScene::onHttpSuccess(HttpMsgClass* message) {
  if (!message) return false;
  VLOG("onHttpSuccess cmd [%d] status[%d]", message->GetMsgCommand(), message->GetMsgStatus());
  return true;
}

void LoadScene::SetLanguageFirst() {
  const std::string saved = varnok::platform::KeyValueStore::Shared().GetText("LanguageSave");
  const std::string device = GetLanguage();
  VLOG("Device Language = %s", device.c_str());
  // The saved choice wins over the device language, and "en" is the last resort. With nothing
  // saved and a device reporting "fr" the result is "fr"; with both empty it is "en".
  std::string language = saved.empty() ? (device.empty() ? std::string("en") : device) : saved;
  // A code that fails the check becomes "en" directly. A rejected saved value does not fall back
  // to the device language.
  if (!IsSafeLanguageCode(language)) language = "en";
  // The language has to be in AppIni before the catalogue is reloaded, or the texts would be those
  // of the previous setting.
  AppIni::getInstance()->SetLanguage(language);
  AppMsg::sharedAppMsg()->Reinit();
  SetDefaultFontNameByLanguage(language);
}

void LoadScene::makeBackground() {
  VLOG("LoadScene::makeBackground");
  // Must come before the first picture is made, because MakeSpriteByLang picks the picture by
  // language.
  SetLanguageFirst();
  const Size win = getContentSize();
  Poco::AutoPtr<Sprite> bg = MakeSpriteByLang("loading_bg.png");
  // A missing picture is replaced by an empty sprite, so the calls below have an object to work on
  // and loading continues without the image. makeGauge does the same for its pictures.
  if (!bg) bg = Sprite::create();
  bg->setPosition(win.width / 2, win.height / 2);
  addChild(bg.get(), 0);
  m_Background = bg.get();
}

void LoadScene::makeGauge() {
  const Size win = getContentSize();
  Poco::AutoPtr<Sprite> gauge = createSprite("loading_gage_bg.png");
  if (!gauge) gauge = Sprite::create();
  // A square window counts as landscape here and gets the lower position, because
  // CheckPortraitLike asks for height strictly greater than width.
  gauge->setPosition(win.width / 2, CheckPortraitLike() ? 250 : 150);
  SetIPadScale(gauge.get());
  addChild(gauge.get(), 1);
  m_Gauge = gauge.get();
  const Size g = gauge->getContentSize();

  Poco::AutoPtr<Sprite> bar = createSprite("loading_gage.png");
  if (!bar) bar = Sprite::create();
  // With the anchor on the left edge, scaling in x makes the bar grow to the right from a fixed
  // start instead of from its middle.
  bar->setAnchorPoint(Vec2(0, 0.5f));
  // Centres the bar at full scale. In a frame 600 wide, a bar 560 wide starts at x = 20 and leaves
  // 20 free on the right when full.
  bar->setPosition((g.width - bar->getContentSize().width) / 2, g.height / 2);
  bar->setScaleX(0);
  gauge->addChild(bar.get());
  m_GaugeBar = bar.get();

  Poco::AutoPtr<Sprite> name = createSprite("loading_name.png");
  if (!name) name = Sprite::create();
  name->setAnchorPoint(Vec2(0, 0.5f));
  name->setPosition(10, g.height / 2);
  gauge->addChild(name.get());
  m_NamePicture = name.get();

  Poco::AutoPtr<Label> label = Label::createWithTTF("", GetDefaultFontName(), kGaugeFontSize);
  label->setAnchorPoint(Vec2(0, 0.5f));
  // Same place as the name picture; SetMessage shows one of the two and hides the other.
  label->setPosition(10, g.height / 2);
  gauge->addChild(label.get());
  m_MessageLabel = label.get();
  // Sets the starting visibility: label hidden, name picture shown. It has to follow both
  // assignments, since SetMessage works through the two member pointers.
  SetMessage("");
}

bool LoadScene::CheckPortraitLike() const {
  const Size win = getContentSize();
  return win.height > win.width;
}

void LoadScene::SetMessage(const std::string& text) {
  // Before the first onEnter there is no label, and the text is dropped rather than kept for
  // later.
  if (!m_MessageLabel) return;
  m_MessageLabel->setString(text);
  m_MessageLabel->setVisible(!text.empty());
  if (m_NamePicture) m_NamePicture->setVisible(text.empty());
}

void LoadScene::onEnter() {
  Layer::onEnter();
  VLOG("LoadScene::onEnter");
  VLOG("OS Version = %d", GetMyVersionNumber());
  // A scene can be entered again after being covered; without this flag a second gauge would be
  // added and the conversation started anew.
  if (!m_FirstEntry) return;
  m_FirstEntry = false;
  Audio().setEffectsVolume(0.5f);
  Audio().setBackgroundMusicVolume(0.5f);
  makeGauge();
  playBackgroundMusic();
  scheduleOnce([](float) { SendServiceStopInfoReq(ComServerManager::getInstance()->ServiceAddress); },
               kFirstRequestDelay, "LoadScene::first");
}

void LoadScene::OnServiceState(JDMsgClass* message, bool announcement) {
  std::optional<varnok::wire::ServiceStateReply> state;
  if (!announcement) {
    state = ReadReply<varnok::wire::ServiceStateReply>(message, "service state");
  } else if (const auto push = ReadReply<varnok::wire::ServiceStopPush>(message, "service stop")) {
    state = varnok::wire::ServiceStateReply{push->stopStart, push->stopEnd};  // its command is not used here
  }
  if (!state) return;
  const int64_t start = state->stopStart;
  const int64_t end = state->stopEnd;
  AppIni* ini = AppIni::getInstance();
  if (start != 0) {
    ini->ServiceStopStart = start;
    ini->ServiceStopEnd = end;
    // A stop far away or already over opens no box; loading must not wait on a box that
    // never came.
    if (ShowServiceStopMsg2(this, start, end)) return;
    VLOG("service stop %lld..%lld not due; loading goes on", static_cast<long long>(start),
         static_cast<long long>(end));
  }
  if (!announcement) SendRouterRequest();
}

void LoadScene::SendRouterRequest() {
  ComServerManager* com = ComServerManager::getInstance();
  // RouterAddress is read on the next line, so it has to be built first.
  com->MakeRouterAddress();
  SendGetServerMsg(com->RouterAddress);
}

bool LoadScene::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) {
  ClearUnreachable();
  switch (command) {
    case varnok::wire::ServiceStateReply::kCommand: OnServiceState(message, false); return true;
    case varnok::wire::ServiceStopPush::kCommand: OnServiceState(message, true); return true;
    case varnok::wire::HostNameTable::kCommand: {
      AppIni* ini = AppIni::getInstance();
      // A damaged table is dropped whole: loading goes on with the names already known.
      if (const auto table = ReadReply<varnok::wire::HostNameTable>(message, "host-name table")) {
        for (const auto& entry : table->entries) {
          if (!entry.name.empty() && !entry.address.empty()) ini->AddNameByIPAddress(entry.name, entry.address);
        }
      }
      ini->FirstDnsAddrIndex();
      DnsNameInfoPtr first = ini->GetDnsAddressByIndex();
      if (first) CheckHost(first.get());
      else SendRouterRequest();
      return true;
    }
    default: break;
  }
  LoadReceivedOK2(message, command, m_GaugeBar, this, true);
  if (AppIni::getInstance()->LoadDone) {
    scheduleOnce([](float) { ReplaceMainScene(); }, kMainSceneDelay, "LoadScene::main");
  }
  return true;
}

void LoadScene::CheckHost(DnsNameInfo* entry) {
  m_HostEntry = DnsNameInfoPtr(entry, true);
  m_CheckedHost = entry->Name;
  ComServerManager::getInstance()->SendAdminCheckMsgDNS(entry->Name);
  // A host that never answers must not hold loading up: after the wait the next one is tried.
  unschedule("LoadScene::hostCheck");
  // The wait starts afresh for each host; a timer left from the previous one would cut it short.
  // Three hosts that all stay silent cost 3 x 2 s = 6 s before the router is asked.
  scheduleOnce([this](float) { OnHostCheckTimeout(); }, kHostCheckSeconds, "LoadScene::hostCheck");
}

void LoadScene::OnHostCheckTimeout() {
  // No entry means the check has already been settled, so there is nothing to give up on.
  if (!m_HostEntry) return;
  VLOG("host check of %s not answered", m_CheckedHost.c_str());
  NextHostOrRouter();
}

void LoadScene::NextHostOrRouter() {
  // Reached from an answer as well as from the timeout. After an early answer the old timer is
  // still pending and would otherwise end the next host's check.
  unschedule("LoadScene::hostCheck");
  m_HostEntry = nullptr;
  m_CheckedHost.clear();
  AppIni* ini = AppIni::getInstance();
  // The walk goes on after a good answer too, so the whole table is tried before the router
  // request ends it.
  if (ini->NextDnsAddrIndex()) {
    if (DnsNameInfoPtr next = ini->GetDnsAddressByIndex()) {
      CheckHost(next.get());
      return;
    }
  }
  SendRouterRequest();
}

bool LoadScene::onComCheck(const ABSocketAddress& address, int64_t) {
  // Without a running check the answer is not meant for this scene, and false reports it as not
  // handled.
  if (!m_HostEntry) return false;
  // Only the host that was asked may answer for its entry.
  if (address.host != m_CheckedHost && address.host != m_HostEntry->Address) {
    // The current check and its timer stay untouched, so the right host can still answer within
    // its remaining time.
    VLOG("host check answer from %s while %s is checked, ignored", address.host.c_str(),
         m_CheckedHost.c_str());
    return true;
  }
  m_HostEntry->ResolvedAddress = address.host;
  NextHostOrRouter();
  return true;
}

bool LoadScene::onComError(JDMsgClass*, int command, int code, int64_t) {
  VLOG("LoadScene::onError cmd[%d] errorCode[%d]", command, code);
  m_LastErrorCode = code;
  if (IsTransportFailure(code) && IsLoadingRequest(command)) {
    ShowUnreachable(command);
    return true;
  }
  const std::string text = GetErrMsg(code);
  if (code == varnok::net::kErrVersionRefused) {
    ShowMessageBoxOKCancel(text, this, LoadBox::VersionRefused, 1);
  } else if (code == varnok::net::kErrNoSuchUser) {
    SendUserRegMsg();
  } else if (command == Cmd::GetServer || command == varnok::wire::MainServerReply::kCommand) {
    ShowMessageBox(text, this, LoadBox::DirectoryError);
  } else {
    ShowMessageBox(text, this, LoadBox::OtherError);
  }
  return true;
}

void LoadScene::ShowUnreachable(int command) {
  m_RetryCommand = command;
  const std::string text = GetMessageString("msg.server.unreachable");
  SetMessage(text);
  // A server that stays away fails again with every retry; the tag test keeps one box open instead
  // of stacking a new one each time.
  if (!getChildByTag(DialogTag::MessageBox)) ShowMessageBox(text, this, LoadBox::Unreachable);
  unschedule("LoadScene::retry");
  scheduleOnce([this](float) { Retry(); }, kRetrySeconds, "LoadScene::retry");
}

void LoadScene::Retry() {
  // Runs from the timer or from closing the box, whichever comes first. If the box is closed after
  // 1 s, the request goes out then and the one due at 3 s is cancelled.
  unschedule("LoadScene::retry");
  const int command = m_RetryCommand;
  // m_RetryCommand keeps its value after sending and is cleared by a reply, so 0 means that no
  // request is waiting to be repeated.
  if (command == 0) return;
  VLOG("asking the server again (%d)", command);
  switch (command) {
    case RequestCommand::ServiceStopInfo:
      SendServiceStopInfoReq(ComServerManager::getInstance()->ServiceAddress);
      break;
    case RequestCommand::GetServer: SendRouterRequest(); break;
    case RequestCommand::ReqSystemSettingDate: SendReqSystemSettingDate(); break;
    case RequestCommand::ReqServerInfo: SendReqSeverInfoMsg(); break;
    case RequestCommand::SystemCode: SendSystemCodeMsg(); break;
    default: break;
  }
}

void LoadScene::ClearUnreachable() {
  if (m_RetryCommand == 0) return;
  m_RetryCommand = 0;
  unschedule("LoadScene::retry");
  SetMessage("");
  for (Node* child : std::vector<Node*>{getChildByTag(DialogTag::MessageBox)}) {
    auto* box = dynamic_cast<MessageBoxLayer*>(child);
    // Other boxes use the same tag, so the id is compared too and an unrelated message stays open.
    // The cast yields null when there is no such child.
    if (box && box->GetId() == LoadBox::Unreachable) {
      // Detached first, so the box cannot report its removal as a close and trigger another
      // request.
      box->setDelegate(nullptr);
      box->removeFromParent();
    }
  }
}

void LoadScene::onMsgBoxClose(int id) {
  switch (id) {
    // Closing this box asks again immediately, while the other listed ids quit; an unknown id does
    // nothing.
    case LoadBox::Unreachable: Retry(); break;
    case 7300:
    case 7410:
    case LoadBox::DirectoryError:
    case LoadBox::OtherError:
    case 9005: AppEndFunction(); break;
    default: break;
  }
}

void LoadScene::onMsgBoxOk(int id) {
  if (id != LoadBox::VersionRefused) return;
  // The store page has to be opened before the app ends itself.
  GotoUpgradePage();
  AppEndFunction();
}

void LoadScene::onMsgBoxCancel(int id) {
  if (id == LoadBox::VersionRefused) AppEndFunction();
}
