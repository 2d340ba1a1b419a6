#include "app/LoginScene.h"
#include "net/codec/ProtocolNumbers.h"

#include "account/AccountLostPasswdLayer.h"
#include "account/CredentialRules.h"
#include "account/DownloadPopupLayer.h"
#include "app/LoadMachine.h"
#include "app/SceneSwitch.h"
#include "ui/ScreenPieces.h"
#include "device/DeviceServices.h"
#include "net/ComServerManager.h"
#include "net/codec/MsgDigest.h"
#include "net/LoginRefusal.h"
#include "net/Requests.h"
#include "net/ServerDirectory.h"
#include "net/UserData.h"
#include "net/wire/StartupBodies.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "platform/scene/Director.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Language.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"
#include "ui/ModalLayer.h"
#include "ui/NodeHelpers.h"
#include "ui/SliderMsgBoxLayer.h"

using namespace varnok::scene;

namespace Cmd = varnok::net::Command;

namespace {

constexpr float kVersionCheckDelay = 0.2f;
constexpr float kMainSceneDelay = 0.1f;
constexpr float kDownloadDelay = 0.1f;
constexpr float kPlaceholderFontSize = 28;
constexpr float kTextFontSize = 40;
// Sizes for when a picture supplies none, so that the controls still have an area to tap.
const Size kInputFallback(640, 100);
const Size kButtonFallback(520, 120);

struct Placement {
  float portraitY, landscapeY;
};
// In landscape the title stands in the left part and the form in the right part of the
// window: stacked as in portrait, the form would run under the title and off the window.
constexpr Placement kNameBox{980, 880};
constexpr Placement kPasswordBox{850, 750};
constexpr Placement kLoginButton{600, 540};
constexpr Placement kJoinButton{420, 400};
constexpr Placement kLostButton{300, 270};
constexpr Placement kShadeTop{1050, 1000};
constexpr float kLandscapeTitleX = 0.28f;  // of the window's width
constexpr float kLandscapeFormX = 0.70f;

void QuitApp() { AppEndFunction(); }

}  // namespace

Poco::AutoPtr<Scene> LoginScene::scene() {
  ScenePtr scene = Scene::create();
  scene->addChild(create().get());
  return scene;
}

Poco::AutoPtr<LoginScene> LoginScene::create() {
  Poco::AutoPtr<LoginScene> layer(new LoginScene());
  VLOG("LoginScene::init");
  // Runs before the layer is handed out, so the text boxes and buttons exist by the time a caller
  // or onEnter sees it.
  layer->makeLoginNode();
  return layer;
}

LoginScene::LoginScene() {
  setContentSize(Director::getInstance()->getWinSize());
  ComServerManager::getInstance()->setComServerDelegate(this);
}

LoginScene::~LoginScene() {
  ComServerManager::getInstance()->resetComServerDelegate(this);
  // The listener's callback captures this layer, so it has to be removed before the layer is gone.
  RemoveKeyboard();
}

void LoginScene::makeLoginNode() {
  VLOG("LoginScene::makeLoginNode");
  const Size win = getContentSize();
  const bool portrait = win.height > win.width;
  auto y = [portrait](const Placement& p) { return portrait ? p.portraitY : p.landscapeY; };

  const float titleX = portrait ? win.width / 2 : win.width * kLandscapeTitleX;
  const float formX = portrait ? win.width / 2 : win.width * kLandscapeFormX;

  // The landscape background, so that its corner is the window's and the children's
  // positions are window positions.
  Poco::AutoPtr<Sprite> bg = PictureOrStandIn(portrait ? "main_bg.png" : "main_bg_h.png", win);
  bg->setPosition(win.width / 2, win.height / 2);
  addChild(bg.get(), 0);
  m_Background = bg.get();

  Poco::AutoPtr<Sprite> title = PictureOrStandIn(GetImageNameByLang("login_title.png"), Size(800, 300));
  title->setPosition(titleX, portrait ? win.height - 500 : win.height / 2 + 40);
  bg->addChild(title.get(), 1);

  Poco::AutoPtr<Sprite> bottom = PictureOrStandIn(GetImageNameByLang("main_bot_bg.png"), Size(win.width, 120));
  // Anchored at its lower left corner in portrait; on the wider landscape window centred
  // under the form and the title rather than stretched (its caption would widen too).
  bottom->setAnchorPoint(portrait ? Vec2(0, 0) : Vec2(0.5f, 0));
  bottom->setPosition(portrait ? 0 : win.width / 2, 0);
  bg->addChild(bottom.get(), 1);

  Poco::AutoPtr<Sprite> shade = PictureOrStandIn("id_shade.png", Size(760, 320));
  shade->setAnchorPoint(Vec2(0.5f, 1));
  shade->setPosition(formX, y(kShadeTop));
  bg->addChild(shade.get(), 1);

  auto makeBox = [&](const std::string& placeholder, const Placement& at) {
    Poco::AutoPtr<EditBox> box = makeEditBox("input_box.png", kNameMaxCharacters, kTextFontSize);
    if (box->getContentSize().width <= 0) box->setContentSize(kInputFallback);
    box->setPlaceholderFont(GetDefaultFontName(), kPlaceholderFontSize);
    box->setPlaceHolder(GetMessageString(placeholder));
    box->setPosition(formX, y(at));
    box->setDelegate(this);
    SetIPadScale(box.get());
    bg->addChild(box.get(), 2);
    return box.get();
  };
  m_NameBox = makeBox("msg.username", kNameBox);
  ApplyNameRule(m_NameBox);
  m_NameBox->setInputFlag(EditBoxInputFlag::Sensitive);
  // The name of the last login stands in the box, so a person only types the password.
  m_NameBox->setText(varnok::platform::KeyValueStore::Shared().GetText("UserName"));
  m_PasswordBox = makeBox("msg.inputpass", kPasswordBox);
  ApplyPasswordRule(m_PasswordBox);

  auto makeButton = [&](const std::string& picture, const Placement& at, void (LoginScene::*action)(),
                        uint8_t opacity) {
    Poco::AutoPtr<ControlButton> b =
        ButtonOrStandIn(GetImageNameByLang(picture), kButtonFallback, [this, action] { (this->*action)(); });
    b->setPosition(formX, y(at));
    b->setOpacity(opacity);
    SetIPadScale(b.get());
    bg->addChild(b.get(), 2);
    return static_cast<Node*>(b.get());
  };
  m_LoginButton = makeButton("btn_login.png", kLoginButton, &LoginScene::doLogin, 200);
  m_JoinButton = makeButton("btn_join.png", kJoinButton, &LoginScene::doRegUser, 200);
  m_LostButton = makeButton("btn_find_pw.png", kLostButton, &LoginScene::doLostPassword, 255);
  makeRouterNameMsg();
}

void LoginScene::makeRouterNameMsg() {
  const ComServerManager* com = ComServerManager::getInstance();
  // The cast turns a negative index into a very large number, so the single comparison below
  // rejects both ends of the range. -1 then gives an empty name and no label.
  const size_t i = static_cast<size_t>(com->RouterIndex);
  const std::string name = i < com->RouterNames.size() ? com->RouterNames[i] : std::string();
  // Matches anywhere in the name but in capitals only: "EU-TEST-2" gets the label, "Test" does
  // not.
  if (name.find("TEST") == std::string::npos) return;
  // A test environment says so in large letters, so nobody mistakes it for the real service.
  Poco::AutoPtr<Label> label = MakeScreenLabel(name, 100);
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  label->setPosition(getContentSize().width / 2, 250);
  // Added to the layer itself at order 5, above the background at 0 and everything attached to it.
  addChild(label.get(), 5);
  m_RouterNameLabel = label.get();
}

void LoginScene::onEnter() {
  Layer::onEnter();
  VLOG("LoginScene::onEnter");
  // Entering the scene again must not repeat the version check or its offer.
  if (!m_FirstEntry) return;
  m_FirstEntry = false;
  InitKeyboard();
  scheduleOnce([this](float) { ScheduleServiceCheck(); }, kVersionCheckDelay, "LoginScene::version");
}

void LoginScene::InitKeyboard() {
  // Safe to call when the listener is already there; a second one would make a single Back press
  // ask twice.
  if (m_KeyListener) return;
  m_KeyListener = EventListenerKeyboard::create();
  m_KeyListener->onKeyReleased = [this](KeyCode key, Event*) {
    // Acts on release, so holding the key down does not repeat the question.
    if (key == KeyCode::Back) doBack();
  };
  Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_KeyListener.get(), this);
}

void LoginScene::RemoveKeyboard() {
  if (!m_KeyListener) return;
  // Also called from the destructor, when the director may already be gone; in that case there is
  // no dispatcher to tell.
  if (Director* d = Director::existing()) d->getEventDispatcher()->removeEventListener(m_KeyListener.get());
  // Clearing the pointer is what allows InitKeyboard to register a new listener later.
  m_KeyListener = nullptr;
}

void LoginScene::ScheduleServiceCheck() {
  AppIni* ini = AppIni::getInstance();
  VLOG("ScheduleServiceCheck version %d %d", ini->LoginVersion, JDMsgClass::MainMsgVersion);
  // The offer appears when the app's version is below the one AppIni holds: 12 against 13 shows
  // it, 13 against 13 does not.
  if (JDMsgClass::MainMsgVersion < ini->LoginVersion) {
    ShowSliderMsgBoxOKCancel(GetMessageString("msg.new.version.upgrade"), this, this, LoginBox::UpdateOffer);
    return;
  }
  // A stored file name means that an earlier run began a download. The package is removed here,
  // once no newer version is on offer.
  if (!varnok::platform::KeyValueStore::Shared().GetText("UpgradeFile").empty()) removeDownloadUpdateAPK();
}

void LoginScene::doLogin() {
  ++m_Attempts;
  m_LastErrorCode = 0;
  const std::string name = m_NameBox->getText();
  const std::string password = m_PasswordBox->getText();
  if (name.empty()) {
    // The id -1 matches nothing in the box handlers, so closing the box simply returns to the
    // form.
    ShowMessageBox(GetMessageString("msg.username"), this, -1);
    return;
  }
  if (!PasswordLongEnough(password)) {
    ShowMessageBox(GetMessageString("err.pass2"), this, -1);
    return;
  }
  AppUserInfo* user = AppUserInfo::getInstance();
  // The digest logs in as well as the password does: it stays in memory, never in the store.
  user->Password = GetPasswordString(password);
  user->UserName = name;
  // Stored before the request is sent, so the name is kept even if this login fails.
  varnok::platform::KeyValueStore::Shared().SetText("UserName", name);
  // The animation runs until a reply, an error or the end of loading stops it; a new way out of
  // the login has to stop it as well.
  RunActionWaitAnimation(this);
  SendLoginMsg(name, user->Password, 0);
}

void LoginScene::doRegUser() {
  m_LastErrorCode = 0;
  // Passing this layer as delegate brings a successful registration back to onRegUserOk.
  addChild(AccountCreateLayer::create(this).get(), DialogZ::Dialog);
}

void LoginScene::doLostPassword() { addChild(AccountLostPasswdLayer::create().get(), DialogZ::Dialog); }

void LoginScene::doBack() {
  ShowMessageBoxEndApp(GetMessageString("msg.end.check"), this, LoginBox::Quit, 1);
}

void LoginScene::GoToMainScene(float delay) {
  // An account reply, a finished registration and the load machine can all arrive here. The flag
  // is not reset, so the scene change is scheduled once in the life of this layer.
  if (m_GoingToMain) return;
  m_GoingToMain = true;
  scheduleOnce([](float) { ReplaceMainScene(); }, delay, "LoginScene::main");
}

bool LoginScene::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) {
  message->Position = JDMsgClass::HeaderSize;
  switch (command) {
    case varnok::wire::UpdateLocationPush::kCommand: {
      const auto update = ReadReply<varnok::wire::UpdateLocationPush>(message, "update location");
      if (update && update->flag != 0) GotoUpdateServer(update->location);
      // The app quits in either case: this version is not to be used any longer.
      Quit();
      return true;
    }
    case varnok::wire::UpdatePackageReply::kCommand: OnUpdatePackage(message); return true;
    case Cmd::AccountReply:
    case Cmd::UserRegReply:
      StopActionWaitAnimation(this);
      if (SetUserInfoData(message, AppUserInfo::getInstance()->Password)) GoToMainScene(kMainSceneDelay);
      return true;
    case varnok::wire::ServiceStopPush::kCommand:
      if (const auto stop = TakeServiceStopPush(*message)) ShowServiceStopMsg2(this, stop->stopStart, stop->stopEnd);
      return true;
    case Cmd::LoginReply:
    case Cmd::LoginEduReply:
      varnok::platform::KeyValueStore::Shared().SetText("NickName", AppUserInfo::getInstance()->NickName);
      break;
    case varnok::wire::ServerTimePush::kCommand: StopActionWaitAnimation(this); break;
    default: break;
  }
  LoadReceivedOK2(message, command, nullptr, this, true);
  if (AppIni::getInstance()->LoadDone) {
    StopActionWaitAnimation(this);
    GoToMainScene(kMainSceneDelay);
  }
  return true;
}

void LoginScene::OnUpdatePackage(JDMsgClass* message) {
  StopActionWaitAnimation(this);
  const auto update = ReadReply<varnok::wire::UpdatePackageReply>(message, "update package");
  if (update && update->flag == 0) {
    Quit();
    return;
  }
  // A damaged reply names no package: the person is told the download failed.
  const std::string text = update ? update->location : std::string();
  const size_t slash = text.rfind('/');
  const std::string file = slash == std::string::npos ? text : text.substr(slash + 1);
  VLOG("serverPathStr %s filename %s", text.c_str(), file.c_str());
  // The name is later handed to the device to delete: only a plain name of our package kind.
  if (!IsUpdatePackageFileName(file)) {
    VLOG("update package name refused: %s", file.c_str());
    ShowMessageBox(GetMessageString("msg.update.download.failed"), this, -1);
    return;
  }
  m_UpdateLocation = text;
  m_UpdateFileName = file;
  scheduleOnce([this](float) { ScheduleDownloadUpdate(); }, kDownloadDelay, "LoginScene::download");
}

void LoginScene::ScheduleDownloadUpdate() {
  DownloadPopupLayer* popup = DownloadPopupLayer::getInstance();
  // The popup is a shared instance and may still be attached from an earlier try; a node must not
  // be added to a second parent.
  if (!popup->getParent()) addChild(popup, DialogZ::Dialog);
  // Comes before the new name is stored, while "UpgradeFile" still names the earlier package.
  removeDownloadUpdateAPK();
  // Recorded before the download begins, so that even an interrupted one leaves a name for the
  // next version check to clean up.
  varnok::platform::KeyValueStore::Shared().SetText("UpgradeFile", m_UpdateFileName);
  // Polling is set up before the download starts, so its outcome has a receiver from the
  // beginning. The first callback ends the app; the second takes the popup away and returns to the
  // form with a message.
  popup->StartPolling([] { AppEndFunction(); },
                      [this] {
                        DownloadPopupLayer::removeInstance();
                        ShowMessageBox(GetMessageString("msg.update.download.failed"), this, -1);
                      });
  downloadUpdateAPK(m_UpdateLocation, m_UpdateFileName);
}

bool LoginScene::onComError(JDMsgClass* message, int command, int code, int64_t) {
  StopActionWaitAnimation(this);
  m_LastErrorCode = code;
  // A step after the login failed: the login can be sent again instead of the screen staying
  // frozen on a machine that waits for a reply that never comes.
  if (command == Cmd::UserInfo2 || command == Cmd::OfficialView) ReturnToLoginStep();
  if (code == varnok::net::kErrWrongNameOrPassword) {
    ShowMessageBox(GetMessageString("msg.invlaid.user.pass"), this,
                   m_Attempts > kAttemptsBeforeQuit ? LoginBox::Quit : -1);
    return true;
  }
  ShowMessageBox(code == varnok::net::kErrTooManyAttempts ? LoginRefusalText(message) : GetErrMsg(code), this, -1);
  return true;
}

void LoginScene::onMsgBoxClose(int id) {
  // Messages opened with -1 fall through here without effect.
  if (id == 7300 || id == 9001 || id == LoginBox::Quit) Quit();
}

void LoginScene::onMsgBoxOk(int id) {
  if (id == LoginBox::Quit) Quit();
}

void LoginScene::onSliderMsgBoxOk(int id) {
  if (id != LoginBox::UpdateOffer) return;
  // The wait ends in OnUpdatePackage when the package reply arrives, or in onComError.
  RunActionWaitAnimation(this);
  SendUpdateAPKInfoMsg();
}

// A new account goes straight to the main scene, without sending a login request from here.
void LoginScene::onRegUserOk() { GoToMainScene(kMainSceneDelay); }

void LoginScene::Quit() { QuitApp(); }
