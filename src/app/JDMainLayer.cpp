/*
 * Shows one content screen at a time as a child of a long-lived layer, with screens to return to
 * held in a stack. Constructing the layer registers it with AppIni, the message manager, the Back
 * key owner and the background calls, and the destructor undoes this. Screen changes end in
 * ShowMidLayer or PopMidLayer, which keep m_MidLayer and the child list in step. Server replies
 * and errors that reach this layer first end the wait animations, then change the clock,
 * configuration or quit state, or refresh the current screen. Timers run under string keys, so
 * that the clock and the quit can be cancelled and started anew.
 */
#include "app/JDMainLayer.h"
#include "net/codec/ProtocolNumbers.h"

#include "account/ConfigResult.h"
#include "app/AppDelegate.h"
#include "ui/ScreenPieces.h"
#include "device/DeviceServices.h"
#include "groups/FrontGateLayer.h"
#include "net/ComServerManager.h"
#include "net/ServerDirectory.h"
#include "net/wire/ErrorReply.h"
#include "net/wire/StartupBodies.h"
#include "net/Requests.h"
#include "net/wire/AccountBodies.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"
#include "settings/WordBanClass.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"
#include "ui/NodeHelpers.h"
#include "ui/NoticeBoxLayer.h"
#include "ui/SliderMsgBoxLayer.h"

using namespace varnok::scene;

namespace {

constexpr int kBackgroundTag = 200;
constexpr float kServiceCheckDelay = 0.5f;
constexpr float kPushCheckDelay = 5.0f;
constexpr float kConfigSendDelay = 0.1f;
constexpr float kNoticeDelay = 0.2f;
constexpr float kQuitDelay = 0.4f;
// Microseconds in a second: ServerTime and the frame clock stamps both count in microseconds.
constexpr int64_t kSecond = 1'000'000;
namespace Cmd = varnok::net::Command;
// One key for the tick, so that StartServerClock can cancel the running timer before it starts
// another.
const char* const kClockKey = "JDMainLayer::serverClock";

// A function-local static is built on first use, so installing makers does not depend on the order
// in which static objects of different source files are initialised.
MainScreenFactories& Factories() {
  static MainScreenFactories f;
  return f;
}

// Internal requests whose failures and replies nobody is told about.
bool CheckInternalMsg(int command) { return command == Cmd::ServerTimeRequest || command == Cmd::InternalRequest; }

// The background and foreground stamps must both come from this clock, because EnterForeGround
// takes their difference.
int64_t FrameClockMicros() { return Director::getInstance()->getClock().NowMicros(); }

}  // namespace

void SetMainScreenFactories(MainScreenFactories factories) { Factories() = std::move(factories); }
const MainScreenFactories& GetMainScreenFactories() { return Factories(); }

Poco::AutoPtr<Scene> JDMainLayer::scene() {
  ScenePtr scene = Scene::create();
  Poco::AutoPtr<JDMainLayer> layer = create();
  scene->addChild(layer.get());
  return scene;
}

Poco::AutoPtr<JDMainLayer> JDMainLayer::create() {
  // The AutoPtr takes over the reference that new gives, without adding one. The constructor has
  // already registered the layer when the children are added below.
  Poco::AutoPtr<JDMainLayer> layer(new JDMainLayer());
  VLOG("JDMainLayer::init");
  const Size win = layer->getContentSize();
  Poco::AutoPtr<Sprite> bg = Sprite::create();
  bg->setContentSize(win);
  bg->setAnchorPoint(Vec2(0, 0));
  layer->addChild(bg.get(), 0, kBackgroundTag);
  layer->m_TouchListener = EventListenerTouchOneByOne::create();
  // Returning false leaves the touch unclaimed by this layer.
  layer->m_TouchListener->onTouchBegan = [](Touch*, Event*) { return false; };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(layer->m_TouchListener.get(),
                                                                                        layer.get());
  layer->MakeFrontGateLayer();
  return layer;
}

JDMainLayer::JDMainLayer() {
  setContentSize(Director::getInstance()->getWinSize());
  // This and the registrations below hand out a plain pointer to this layer, so each needs its
  // counterpart in the destructor.
  AppIni::getInstance()->MainLayer = this;
  // The main layer is the last receiver: it registers before any screen it shows.
  ComServerManager::getInstance()->setComServerDelegate(this);
  SetMainLayerBackKeyOwner(this);
  SetMainLayerCalls({[](JDMainLayer* m) { m->EnterBackGround(); }, [](JDMainLayer* m) { m->EnterForeGround(); }});
}

// A new main layer may be constructed before the old one is destroyed. The old one must then clear
// only what still points to itself, or it would cut off its successor.
JDMainLayer::~JDMainLayer() {
  ComServerManager::getInstance()->resetComServerDelegate(this);
  if (GetMainLayerBackKeyOwner() == this) SetMainLayerBackKeyOwner(nullptr);
  // A newer main layer keeps its own registrations.
  if (AppIni::getInstance()->MainLayer == this) {
    AppIni::getInstance()->MainLayer = nullptr;
    SetMainLayerCalls({});
  }
  // The key listener's callback captures this, so it has to go before the object does.
  RemoveKeyboard();
  if (m_TouchListener) {
    if (Director* d = Director::existing()) d->getEventDispatcher()->removeEventListener(m_TouchListener.get());
  }
}

// ---- screens ----

void JDMainLayer::ShowMidLayer(JDAnimationLayer* layer, bool keepCurrent, int z) {
  if (!layer) return;
  // The extra reference keeps the layer alive through the steps below, even if it is the current
  // screen and PushMidLayer takes it off its parent.
  Poco::AutoPtr<JDAnimationLayer> hold(layer, true);
  if (m_MidLayer) PushMidLayer(m_MidLayer, keepCurrent);
  m_MidLayer = nullptr;
  layer->setPosition(0, 0);
  addChild(layer, z);
  m_MidLayer = layer;
}

void JDMainLayer::MakeFrontGateLayer() {
  RemoveMidLayer();
  m_Stack.clear();
  Poco::AutoPtr<FrontGateLayer> gate = FrontGateLayer::create();
  // Remembers the language the gate was built in; RefreshFrontGateLanguage compares it with the
  // current one later.
  m_FrontGateLanguage = AppIni::getInstance()->Language;
  ShowMidLayer(gate.get(), false, kFrontGateZ);
}

// With no current screen the cast of a null pointer gives null, so the answer is false.
bool JDMainLayer::IsFrontGateCurrent() const { return dynamic_cast<FrontGateLayer*>(m_MidLayer) != nullptr; }

void JDMainLayer::MakeRivovAdureFieldLayer(AppUserInfo* user, TestGroupInfo* group, TestUserInfo* testUser) {
  if (!Factories().testField) {
    VLOG("no test screen installed");
    return;
  }
  Poco::AutoPtr<JDAnimationLayer> field = Factories().testField(user, group, testUser);
  // A maker may return null; the current screen and the window resolution then stay as they are.
  if (!field) return;
  ChangePlayPanWindowResolution();
  ShowMidLayer(field.get(), true);
}

void JDMainLayer::MakeGroupListLayer(AppUserInfo* user, int flag) {
  if (!Factories().groupList) {
    VLOG("no group list installed");
    return;
  }
  Poco::AutoPtr<JDAnimationLayer> list = Factories().groupList(user, flag);
  // The current screen is dropped, but screens stacked earlier stay in m_Stack and can still come
  // back through PopMidLayer.
  if (list) ShowMidLayer(list.get(), false);
}

void JDMainLayer::MakeGroupUserListLayer(AppUserInfo* user, TestGroupInfo* group) {
  if (!Factories().groupUserList) {
    VLOG("no member list installed");
    return;
  }
  Poco::AutoPtr<JDAnimationLayer> list = Factories().groupUserList(user, group);
  if (list) ShowMidLayer(list.get(), true);
}

void JDMainLayer::PushMidLayer(JDAnimationLayer* layer, bool keep) {
  if (!layer) return;
  // Without this reference, removeChild could release the last one when the layer is not kept.
  Poco::AutoPtr<JDAnimationLayer> hold(layer, true);
  if (keep) m_Stack.push_back(hold);
  if (layer->getParent() == this) removeChild(layer, !keep);
  // Compares the pointer only, and clears it so that m_MidLayer never names a layer that has left
  // the main layer here.
  if (layer == m_MidLayer) m_MidLayer = nullptr;
}

void JDMainLayer::PopMidLayer(bool restore) {
  RemoveMidLayer();
  // With an empty stack nothing comes back, and m_MidLayer stays null until another screen is
  // shown.
  if (!restore || m_Stack.empty()) return;
  // Copied before pop_back, which would otherwise drop the stack's reference before addChild has
  // taken the layer.
  Poco::AutoPtr<JDAnimationLayer> top = m_Stack.back();
  m_Stack.pop_back();
  // The z-order a screen was shown with is not stored, so it is chosen again from the screen's
  // type.
  const bool gate = dynamic_cast<FrontGateLayer*>(top.get()) != nullptr;
  addChild(top.get(), gate ? kFrontGateZ : kScreenZ);
  m_MidLayer = top.get();
  top->Refresh();
  // The language may have changed while the gate was stacked. If so, the gate just restored is
  // replaced at once by a new one, and the rest of the stack is cleared with it.
  RefreshFrontGateLanguage();
}

void JDMainLayer::RemoveMidLayer() {
  if (!m_MidLayer) return;
  JDAnimationLayer* old = m_MidLayer;
  // Cleared before the removal, which may destroy the screen, so that code running meanwhile does
  // not find a dangling pointer.
  m_MidLayer = nullptr;
  old->removeFromParent();
}

void JDMainLayer::RefreshFrontGateLanguage() {
  if (IsFrontGateCurrent() && m_FrontGateLanguage != AppIni::getInstance()->Language) MakeFrontGateLayer();
}

// ---- first showing, clock, checks ----

void JDMainLayer::onEnter() {
  Layer::onEnter();
  VLOG("JDMainLayer::onEnter");
  // onEnter can run again when the scene is entered anew; the login count, the clock and the two
  // delayed checks belong to the first time only.
  if (!m_FirstEntry) return;
  m_FirstEntry = false;
  InitKeyboard();
  SendUserLoginCountMsg();
  StartServerClock();
  scheduleOnce([this](float) { ServiceCheck(); }, kServiceCheckDelay, "JDMainLayer::serviceCheck");
  scheduleOnce([this](float) { PushRegistrationCheck(); }, kPushCheckDelay, "JDMainLayer::push");
}

void JDMainLayer::StartServerClock() {
  // Without this a second call could leave two timers running, and the server clock would advance
  // two seconds a second.
  unschedule(kClockKey);
  schedule([](float) { AppIni::getInstance()->ServerTime += kSecond; }, 1.0f, kClockKey);
}

void JDMainLayer::ResetServerMainTime(int64_t t) {
  AppIni* ini = AppIni::getInstance();
  // Logs the correction in milliseconds: a new time 2,500,000 ahead of ServerTime is logged as
  // 2500ms.
  VLOG("ResetServerMainTime %lldms", static_cast<long long>((t - ini->ServerTime) / 1000));
  ini->ServerTime = t;
  StartServerClock();
}

void JDMainLayer::ServiceCheck() {
  AppIni* ini = AppIni::getInstance();
  // Boxes are attached to the current screen, or to this layer while there is none.
  Node* mid = m_MidLayer ? static_cast<Node*>(m_MidLayer) : this;
  if (AppUserInfo::getInstance()->AdminFlag) {
    const ComServerManager* com = ComServerManager::getInstance();
    const std::string router = com->RouterNames.empty() ? std::string() : com->RouterNames.front();
    char text[160];
    // The index counts from 0 and the text from 1, so index 0 reads "Server#1". snprintf cuts a
    // long router name to fit the buffer.
    std::snprintf(text, sizeof text, "[%s] Server#%d connected", router.c_str(),
                  1 + ini->GetMainServerIndexBySocket(com->ServerSocket));
    ShowSliderMsgBox(text, mid, -1);
  }
  // A service stop comes before the upgrade bar, and the bar before the notices; at most one of
  // the three is started here. After a service stop the notices follow from onMsgBoxClose.
  if (ShowServiceStopMsg2(this, ini->ServiceStopStart, ini->ServiceStopEnd)) return;
  if (NativeUtils::IsEduAppFlag() != 1 && JDMsgClass::MainMsgVersion < ini->CurrentVersion) {
    ShowSliderMsgBoxOKCancel(GetMessageString("msg.new.version.upgrade"), mid, this, MainBox::UpgradeBar);
    return;
  }
  ShowNoticeBox(mid);
}

void JDMainLayer::PushRegistrationCheck() {
  const std::string id = GetMyGcmRegId();
  AppUserInfo* user = AppUserInfo::getInstance();
  // Nothing is sent without an id, or when the id is the one already recorded for this user.
  if (id.empty() || id == user->PushRegId) return;
  user->PushRegId = id;
  SendMsgToServer(MakeRequest(varnok::wire::PushRegisterRequest{user->UserNo, id}).get(), 5);
  VLOG("GCM reg id = %s", id.c_str());
}

// ---- background ----

void JDMainLayer::AddColorLayer() {
  // Two background calls in a row must not add two covers, as only one pointer is kept for the
  // removal.
  if (m_CoverLayer) return;
  m_CoverLayer = AddDimLayer(this, 150);
}

void JDMainLayer::RemoveColorLayer() {
  if (!m_CoverLayer) return;
  m_CoverLayer->removeFromParent();
  m_CoverLayer = nullptr;
}

void JDMainLayer::EnterBackGround() {
  VLOG("JDMainLayer::EnterBackGround");
  AddColorLayer();
  if (m_MidLayer) m_MidLayer->onAppEnterBackground();
  AppIni::getInstance()->MainBackgroundTime = FrameClockMicros();
}

void JDMainLayer::EnterForeGround() {
  VLOG("JDMainLayer::EnterForeGround");
  RemoveColorLayer();
  if (m_MidLayer) m_MidLayer->onAppEnderForeGround();
  AppIni* ini = AppIni::getInstance();
  ini->MainForegroundTime = FrameClockMicros();
  // Example: background at 10 s and foreground at 75 s give away = 65, and ServerTime gains
  // 65,000,000.
  const int64_t away = DiffTimeSecond(ini->MainBackgroundTime, ini->MainForegroundTime);
  // Moves the mark to now, so a second foreground call without a background between them does not
  // add the same time twice.
  ini->MainBackgroundTime = ini->MainForegroundTime;
  if (away >= 1) ini->ServerTime += away * kSecond;
}

// ---- keys ----

void JDMainLayer::InitKeyboard() {
  // One listener at a time: a second one would handle each key twice.
  if (m_KeyListener) return;
  m_KeyListener = EventListenerKeyboard::create();
  m_KeyListener->onKeyReleased = [this](KeyCode key, Event*) {
    if (key == KeyCode::Back) onKeyBack();
    else if (key == KeyCode::Menu) onKeyMenu();
  };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_KeyListener.get(), this);
}

void JDMainLayer::RemoveKeyboard() {
  if (!m_KeyListener) return;
  // existing() can give null, in which case there is no dispatcher left to unregister from.
  if (Director* d = Director::existing()) d->getEventDispatcher()->removeEventListener(m_KeyListener.get());
  m_KeyListener = nullptr;
}

void JDMainLayer::onKeyBack() {
  // Back is offered in order: an open slider bar is closed first, then the screen may consume the
  // key, and only then comes the quit question.
  if (m_MidLayer && isSliderMsgBox(m_MidLayer)) {
    RemoveSliderMsgBox(m_MidLayer);
    return;
  }
  if (m_MidLayer && m_MidLayer->onKeyBack()) return;
  ShowMessageBoxEndApp(GetMessageString("msg.end.check"), this, MainBox::Quit, 1);
}

void JDMainLayer::onKeyMenu() {
  if (m_MidLayer && m_MidLayer->onKeyMenu()) return;
  if (IsPortraitScreen()) CheckUseStopFlag(this, true);
}

// ---- messages ----

void JDMainLayer::StopAllWaits() {
  // Waits are started both on this layer (Logout) and on the current screen (SendPendingConfig),
  // so both are stopped.
  StopActionWaitAnimation(this);
  if (m_MidLayer) StopActionWaitAnimation(m_MidLayer);
}

bool JDMainLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress& address, int64_t) {
  VLOG("--- [Recv] Cmd[%d] sender[%s:%d]", command, address.host.c_str(), address.port);
  // Puts the read position just past the header, where the body starts, before a case reads it.
  message->Position = JDMsgClass::HeaderSize;
  switch (command) {
    case varnok::wire::ServerTimePush::kCommand: {
      // Also the reply of the server-time request: nobody waits on it any more.
      StopAllWaits();
      // An unreadable time leaves the clock running as it was.
      if (const auto time = ReadReply<varnok::wire::ServerTimePush>(message, "server time")) {
        ResetServerMainTime(time->serverTime);
      }
      return true;
    }
    case Cmd::Logout + 1:
      StopAllWaits();
      // A logout confirmation quits only when Logout() was called here; QuitSoon(0) then replaces
      // the longer timeout.
      if (m_LoggingOut) QuitSoon(0);
      return true;
    case Cmd::ConfigSet + 1: {
      StopAllWaits();
      const ConfigResult r = ApplyConfigResult(message);
      // A new language rebuilds the front gate only while it is shown: a test screen in front
      // keeps running, and the front gate is made anew when it next comes.
      if (r.languageChanged) RefreshFrontGateLanguage();
      return true;
    }
    case varnok::wire::ServiceStopPush::kCommand: {
      const auto stop = TakeServiceStopPush(*message);
      if (!stop) return true;
      StopAllWaits();
      // A stop notice that answers an internal request ends the waits but shows no box.
      if (!CheckInternalMsg(stop->command)) ShowServiceStopMsg2(this, stop->stopStart, stop->stopEnd);
      return true;
    }
    case varnok::wire::LoggedInElsewherePush::kCommand: return true;
    case Cmd::PushRegister + 1: VLOG("Android Push Reg Id add ok"); return true;
    default:
      // A reply's number is its request's plus one, so command - 1 is the request to look up.
      if (CheckInternalMsg(command - 1)) {
        StopAllWaits();
        return true;
      }
      if (m_MidLayer) m_MidLayer->Refresh();
      return true;
  }
}

bool JDMainLayer::onComError(JDMsgClass* message, int command, int code, int64_t messageNo) {
  VLOG("JDMainLayer::onError cmd[%d] errorCode[%d] msgno[%lld]", command, code, static_cast<long long>(messageNo));
  // Whatever is shown, nobody waits any more for a request that failed.
  StopAllWaits();
  if (code == -10602 || CheckInternalMsg(command)) return true;
  // A failed logout ends like a confirmed one: the app quits at once instead of waiting for the
  // timeout.
  if (command == Cmd::Logout && m_LoggingOut) {
    QuitSoon(0);
    return true;
  }
  Node* mid = m_MidLayer ? static_cast<Node*>(m_MidLayer) : this;
  // The server's own words are preferred; a missing message, an unreadable body or an empty text
  // falls through to the general text for the code.
  if (code == varnok::net::kErrWithText && message) {
    const auto reply = varnok::wire::ReadErrorReply(*message);
    if (reply && !reply->text.empty()) {
      ShowMessageBoxOKCancel(reply->text, this, MainBox::ServerText, 1);
      return true;
    }
  }
  ShowSliderMsgBox(GetErrMsg(code), mid, -1);
  return true;
}

void JDMainLayer::onConfigClose(uint8_t configByte, const std::string& flagNation, const std::string& language) {
  VLOG("onConfigClose %x", configByte);
  AppUserInfo* user = AppUserInfo::getInstance();
  AppIni* ini = AppIni::getInstance();
  // An empty nation or language means no choice was made and does not count as a change.
  const bool differs = configByte != user->ConfigByte || (!flagNation.empty() && flagNation != user->FlagNation) ||
                       (!language.empty() && language != ini->Language);
  if (!differs) {
    RefreshFrontGateLanguage();
    return;
  }
  // The timer reads this member when it fires, so if the settings close again within 0.1 s the
  // newest values are sent.
  m_PendingConfig = {configByte, flagNation, language};
  scheduleOnce([this](float) { SendPendingConfig(); }, kConfigSendDelay, "JDMainLayer::config");
}

void JDMainLayer::SendPendingConfig() {
  const PendingConfig p = m_PendingConfig;
  // The word-ban instance is dropped when the language is about to change.
  if (!p.language.empty() && p.language != AppIni::getInstance()->Language) WordBanClass::removeInstance();
  // Ended by StopAllWaits when the configuration reply or an error arrives.
  RunActionWaitAnimation(m_MidLayer ? static_cast<Node*>(m_MidLayer) : this);
  SendConfigSetMsg(p.configByte, p.flagNation, p.language);
}

// ---- boxes and quitting ----

void JDMainLayer::QuitSoon(float delay) {
  // The latest call decides: a confirmation's delay of 0 replaces the 3.5 s that Logout set.
  unschedule("JDMainLayer::quit");
  scheduleOnce([](float) { AppEndFunction(); }, delay, "JDMainLayer::quit");
}

void JDMainLayer::Logout() {
  // A repeated call must not send the logout again or restart the timeout.
  if (m_LoggingOut) return;
  m_LoggingOut = true;
  // Still registered: the confirmation comes here. Without one the app quits after a few
  // resends' time all the same.
  RunActionWaitAnimation(this);
  // A result of 0 is taken as no confirmation to wait for, so the short delay is used.
  if (SendLogoutMsg() == 0) {
    QuitSoon(kQuitDelay);
    return;
  }
  QuitSoon(kLogoutWaitSeconds);
}

void JDMainLayer::onMsgBoxClose(int id) {
  switch (id) {
    case MainBox::Blocked: AppEndFunction(); break;
    case MainBox::ServiceStop:
      // The parent is chosen when the timer fires, so the notices appear on whichever screen is
      // current by then.
      scheduleOnce([this](float) { ShowNoticeBox(m_MidLayer ? static_cast<Node*>(m_MidLayer) : this); },
                   kNoticeDelay, "JDMainLayer::notice");
      break;
    case MainBox::Quit: QuitSoon(kQuitDelay); break;
    default: break;
  }
}

void JDMainLayer::onMsgBoxOk(int id) {
  if (id == MainBox::Quit) Logout();
}

void JDMainLayer::onSliderMsgBoxOk(int id) {
  // Other slider bars may report to this layer too; only the upgrade bar leads to the store page
  // and quits.
  if (id != MainBox::UpgradeBar) return;
  GotoUpgradePage();
  AppEndFunction();
}
