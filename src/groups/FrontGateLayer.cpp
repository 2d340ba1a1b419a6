#include "groups/FrontGateLayer.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/StrengthBodies.h"

#include "ui/ScreenPieces.h"
#include "net/ComServerManager.h"
#include "net/Requests.h"
#include "net/wire/StartupBodies.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"
#include "ui/ModalLayer.h"
#include "ui/Navigation.h"
#include "ui/NodeHelpers.h"

using namespace varnok::scene;

namespace {
constexpr uint16_t kSettingsRequest = varnok::net::Command::SettingsScreen;
// The test history a test screen asked for (its records: value and level).
constexpr uint16_t kHistoryReply = varnok::net::Command::TestHistoryReply;
constexpr int kSettingsResends = 2;
constexpr float kOpenDelay = 0.1f;
const Size kBigButtonFallback(820, 300);
const Size kBarButtonFallback(120, 100);

// A function-local static is built on first use, so registering a factory works even during static
// initialisation. Until then it is empty and history replies open no screen.
FrontGateLayer::HistoryScreenFactory& HistoryFactory() {
  static FrontGateLayer::HistoryScreenFactory f;
  return f;
}
}  // namespace

void FrontGateLayer::SetHistoryScreenFactory(HistoryScreenFactory factory) { HistoryFactory() = std::move(factory); }

Poco::AutoPtr<FrontGateLayer> FrontGateLayer::create() {
  Poco::AutoPtr<FrontGateLayer> layer(new FrontGateLayer());
  layer->makeBackground();
  return layer;
}

void FrontGateLayer::makeBackground() {
  removeAllChildren();
  const Size win = Director::getInstance()->getWinSize();
  setContentSize(win);
  const bool portrait = win.height > win.width;
  Poco::AutoPtr<Sprite> bg = PictureOrStandIn(portrait ? "main_bg.png" : "main_bg_h.png", win);
  bg->setPosition(win.width / 2, win.height / 2);
  addChild(bg.get(), 0);
  SetBackgroundSprite(bg.get());

  Poco::AutoPtr<Sprite> top = PictureOrStandIn(GetImageNameByLang("main_top_bg.png"), Size(win.width, 140));
  // The bars are drawn for the portrait width: on the wider landscape window they stand
  // centred rather than stretched (their captions would widen too).
  top->setAnchorPoint(portrait ? Vec2(1, 1) : Vec2(0.5f, 1));
  top->setPosition(portrait ? win.width : win.width / 2, win.height);
  addChild(top.get(), 1);
  m_TopBar = top.get();
  Poco::AutoPtr<Sprite> bottom = PictureOrStandIn(GetImageNameByLang("main_bot_bg.png"), Size(win.width, 120));
  bottom->setAnchorPoint(portrait ? Vec2(0, 0) : Vec2(0.5f, 0));
  bottom->setPosition(portrait ? 0 : win.width / 2, 0);
  addChild(bottom.get(), 1);

  auto big = [&](const std::string& picture, const Vec2& at, void (FrontGateLayer::*action)()) {
    Poco::AutoPtr<ControlButton> b =
        ButtonOrStandIn(GetImageNameByLang(picture), kBigButtonFallback, [this, action] { (this->*action)(); });
    b->setPosition(at);
    addChild(b.get(), 2);
    return static_cast<Node*>(b.get());
  };
  // Stacked in portrait; on the turned screen the three do not fit one above the other
  // between the bars, so the first two share a row and the settings stand below them.
  const float x = win.width / 2;
  m_ApplyButton = big("main_btn_apply.png", portrait ? Vec2(x, 1300) : Vec2(x - 440, 660), &FrontGateLayer::doGroupList);
  m_HistoryButton = big("main_btn_manager.png", portrait ? Vec2(x, 800) : Vec2(x + 440, 660), &FrontGateLayer::doHistory);
  m_ConfigButton = big("main_btn_config.png", portrait ? Vec2(x, 450) : Vec2(x, 350), &FrontGateLayer::doSettings);

  const Size t = top->getContentSize();
  Poco::AutoPtr<ControlButton> logout =
      ButtonOrStandIn("btn_logout.png", kBarButtonFallback, [this] { doLogout(); });
  logout->setAnchorPoint(Vec2(1, 0.5f));
  logout->setPosition(t.width - 10, t.height / 2);
  top->addChild(logout.get(), 2);
  m_LogoutButton = logout.get();
  Poco::AutoPtr<ControlButton> menu =
      ButtonOrStandIn("btn_menu.png", kBarButtonFallback, [this] { doSettings(); });
  menu->setAnchorPoint(Vec2(0, 0.5f));
  menu->setPosition(10, t.height / 2);
  top->addChild(menu.get(), 2);
  m_MenuButton = menu.get();
}

bool FrontGateLayer::onKeyMenu() {
  doSettings();
  return true;
}

void FrontGateLayer::doGroupList() {
  if (CheckUseStopFlag(this, true)) return;
  ShowScreen(NextScreen::GroupList, {AppUserInfo::getInstance()});
}

void FrontGateLayer::doHistory() {
  if (CheckUseStopFlag(this, true)) return;
  ShowScreen(NextScreen::GroupHistory, {AppUserInfo::getInstance()});
}

void FrontGateLayer::doSettings() {
  if (m_SettingsAsked) return;  // one request at a time (a second press, the Menu key)
  RunActionWaitAnimation(this);
  m_SettingsAsked = true;
  const AppUserInfo* user = AppUserInfo::getInstance();
  const varnok::wire::SettingsScreenRequest request{user->LoginKey, user->UserNo};
  JDMsgPtr m(JDMsgClass::create());
  request.Write(*m);
  m->MakeHeader(request.kCommand, true);
  ComServerManager::getInstance()->copySendMsg(m.get(), AppIni::getInstance()->GetMainServerFirstSocket(),
                                               kSettingsResends);
}

void FrontGateLayer::doLogout() {
  // The button ends the app: the same question as Back and the window's close button, and its
  // OK logs out (the main layer's quit box).
  if (!ShowScreen(NextScreen::QuitQuestion)) AppEndFunction();
}

bool FrontGateLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) {
  if (command == varnok::wire::SettingsScreenReply::kCommand) {
    StopActionWaitAnimation(this);
    // The count of finished tests follows the user number (a server without it sends none).
    AppUserInfo* user = AppUserInfo::getInstance();
    // A damaged reply opens the settings all the same, without the count.
    const auto reply = ReadReply<varnok::wire::SettingsScreenReply>(message, "settings screen");
    if (reply && reply->userNo == user->UserNo && reply->finishedTests && *reply->finishedTests >= 0) {
      user->FinishedTests = *reply->finishedTests;
    }
    if (!m_SettingsAsked) return true;  // a late copy opens nothing
    m_SettingsAsked = false;
    scheduleOnce(
        [](float) { ShowScreen(NextScreen::Settings); },
        kOpenDelay, "FrontGateLayer::config");
    return true;
  }
  if (command == kHistoryReply) {
    StopActionWaitAnimation(this);
    message->Position = JDMsgClass::HeaderSize;
    // Read as the test screen reads it: a list cut short, miscounted or with bytes left over
    // is not shown.
    std::string why;
    const auto reply = varnok::wire::TryRead<varnok::wire::TestHistoryReply>(*message, &why);
    if (!reply) {
      VLOG("test history %d ignored: %s", kHistoryReply, why.c_str());
      return true;
    }
    m_History.clear();
    for (const auto& e : reply->entries) m_History.push_back({reply->userNo, e.time, e.level});
    scheduleOnce(
        [this](float) {
          if (!HistoryFactory()) return;
          if (Poco::AutoPtr<Node> screen = HistoryFactory()(m_History)) addChild(screen.get(), DialogZ::Dialog);
        },
        kOpenDelay, "FrontGateLayer::history");
    return true;
  }
  return false;
}

bool FrontGateLayer::onComError(JDMsgClass*, int command, int code, int64_t) {
  if (command != kSettingsRequest) return false;
  StopActionWaitAnimation(this);
  // After an error, a success reply still under way must not open the settings.
  m_SettingsAsked = false;
  m_ErrorCode = code;
  ShowMessageBox(GetErrMsg(code), this, -1);
  return true;
}
