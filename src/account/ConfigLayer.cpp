/*
 * Builds the settings popup in code and edits working copies of the configuration byte, the flag
 * nation and the language. A switch or language tap alters a copy and goes through ScheduleSend to
 * Send, which sends the three values together. ApplyConfigResult puts the reply into the shared
 * settings, and the copies are then read back from there; a refusal reads the byte and the
 * language back too. The scene tree owns the children, so the raw pointers kept to them hold only
 * until makeBackground runs again.
 */
#include "account/ConfigLayer.h"
#include "net/codec/ProtocolNumbers.h"

#include <cstdio>

#include "account/AccountEMailLayer.h"
#include "account/AccountPasswordLayer.h"
#include "account/ConfigResult.h"
#include "ui/ScreenPieces.h"
#include "device/DeviceServices.h"
#include "net/Requests.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/AppUserInfo.h"
#include "settings/Helpers.h"
#include "settings/Language.h"
#include "ui/ControlButtons.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"
#include "ui/NodeHelpers.h"

using namespace varnok::scene;

// The code is what goes to the server and what GetLanguageButton looks up; the name is drawn as it
// stands, whichever language is active. The button row divides its width by the size of this list,
// so an added entry narrows the share of every button.
const std::vector<ConfigLanguage> kConfigLanguages = {
    {"ko", "한국어"}, {"en", "English"}, {"ja", "日本語"}, {"zhrcn", "简体中文"}, {"zhrtw", "繁體中文"}};

namespace {
// These sizes are only handed over with a picture's name. The layout is computed from the content
// size of the piece that comes back, so positions follow the picture in use.
const Size kPopupFallback(1000, 1700);
const Size kSwitchFallback(180, 90);
const Size kWideFallback(800, 120);
const Size kLanguageFallback(176, 90);
constexpr float kUidFontSize = 36;
constexpr float kItemFontSize = 40;
constexpr float kLanguageFontSize = 30;
constexpr float kErrorDelay = 0.2f;
// Bits 0 to kSwitchCount - 1 have a switch, and the button vectors are sized by this. Rows are
// laid out by explicit calls in makeBackground, so a larger count also needs a makeConfigTextOnOff
// call for each new bit, or its buttons stay null.
constexpr int kSwitchCount = 1;

// The 01 picture marks the side in force and 02 the other: a set bit gives config_btn_on_01 with
// config_btn_off_02, a clear bit config_btn_on_02 with config_btn_off_01.
std::string OnPicture(bool set) { return set ? "config_btn_on_01.png" : "config_btn_on_02.png"; }
std::string OffPicture(bool set) { return set ? "config_btn_off_02.png" : "config_btn_off_01.png"; }

void ShowPicture(ControlButton* b, const std::string& picture) {
  if (!b) return;
  ChangeImageToControlButtonAll2(b, picture);
  b->setName(picture);  // the picture it shows, for whoever looks at the tree
}
}  // namespace

Poco::AutoPtr<ConfigLayer> ConfigLayer::create() {
  Poco::AutoPtr<ConfigLayer> layer(new ConfigLayer());
  layer->makeBackground();
  return layer;
}

ConfigLayer::ConfigLayer() {
  AppUserInfo* user = AppUserInfo::getInstance();
  // Taps change these copies, so the shared settings stay as they were until the server has
  // confirmed.
  m_ConfigByte = user->ConfigByte;
  m_FlagNation = user->FlagNation;
  m_Language = AppIni::getInstance()->Language;
}

// Runs at creation and again after a language change. The old children go first, so every pointer
// kept to one has to be set or cleared here; m_UidLabel is cleared explicitly because the academy
// edition makes no such label.
void ConfigLayer::makeBackground() {
  removeAllChildren();
  m_OnButtons.assign(kSwitchCount, nullptr);
  m_OffButtons.assign(kSwitchCount, nullptr);
  m_LanguageButtons.clear();
  const bool academy = NativeUtils::IsEduAppFlag() == 1;
  Poco::AutoPtr<Sprite> bg = PictureOrStandIn(academy ? "config_bg2.png" : "config_bg.png", kPopupFallback);
  const Size s = bg->getContentSize();
  setContentSize(s);
  bg->setPosition(s.width / 2, s.height / 2);
  addChild(bg.get());
  m_Picture = bg.get();
  SetDialogPicture(bg.get());

  Poco::AutoPtr<ControlButton> close = ButtonOrStandIn("btn_close.png", Size(100, 100), [this] { doClose(); });
  close->setAnchorPoint(Vec2(1, 1));
  close->setPosition(s.width - 10, s.height - 10);
  bg->addChild(close.get(), 3);
  m_CloseButton = close.get();

  Poco::AutoPtr<Sprite> title = PictureOrStandIn(GetResourceByLanguage() + "/config_title.png", Size(500, 110));
  title->setAnchorPoint(Vec2(0.5f, 1));
  title->setPosition(s.width / 2, s.height - 20);
  bg->addChild(title.get(), 1);

  Poco::AutoPtr<Sprite> strip = PictureOrStandIn("config_uid_bg.png", Size(s.width - 60, 80));
  strip->setAnchorPoint(Vec2(0.5f, 1));
  strip->setPosition(s.width / 2, s.height - 160);
  bg->addChild(strip.get(), 1);
  const Size st = strip->getContentSize();
  Poco::AutoPtr<Label> ver = MakeScreenLabel("[VER : " + GetAppVersionName() + "]", kUidFontSize);
  ver->setAnchorPoint(Vec2(0, 0.5f));
  ver->setPosition(10, st.height / 2);
  strip->addChild(ver.get());
  m_VersionLabel = ver.get();
  m_UidLabel = nullptr;
  if (!academy) {
    char uid[48];
    // User number 1 is shown as [UID : 200215235].
    std::snprintf(uid, sizeof uid, "[UID : %u]", AppUserInfo::getInstance()->UserNo + kDisplayNumberOffset);
    Poco::AutoPtr<Label> uidLabel = MakeScreenLabel(uid, kUidFontSize);
    uidLabel->setAnchorPoint(Vec2(1, 0.5f));
    uidLabel->setPosition(st.width - 10, st.height / 2);
    strip->addChild(uidLabel.get());
    m_UidLabel = uidLabel.get();
  }

  // Rows from the top down, below the title and the version strip, so that the short popup
  // of the academy edition holds them all as well as the tall one.
  const float rowY = s.height - 290;
  // With a 1000 x 1700 picture the panel spans y 40 to 1460, centred at 750, and the switch row
  // lies at 1410.
  const float panelTop = s.height - 240, panelBottom = 40;
  Poco::AutoPtr<Sprite> inner = PictureOrStandIn("config_inner_01.png", Size(s.width - 40, panelTop - panelBottom));
  inner->setPosition(s.width / 2, (panelTop + panelBottom) / 2);
  const Size in = inner->getContentSize();
  // The height is stretched or shrunk to fill the span exactly, while the width is only ever
  // reduced, leaving 10 free on each side. The tests for a positive size guard the divisions.
  if (in.height > 0) inner->setScaleY((panelTop - panelBottom) / in.height);
  if (in.width > s.width - 20 && in.width > 0) inner->setScaleX((s.width - 20) / in.width);
  bg->addChild(inner.get(), 0);

  makeConfigTextOnOff(0, rowY);

  Poco::AutoPtr<Sprite> flag = PictureOrStandIn("config_btn_flag.png", kWideFallback);
  flag->setPosition(s.width / 2, rowY - 120);
  bg->addChild(flag.get(), 1);
  // "Number of tests" and the number: the strip shows a figure, it is not a button.
  const Size fs = flag->getContentSize();
  Poco::AutoPtr<Label> tries = MakeScreenLabel(GetMessageString("msg.try.count"), kItemFontSize);
  tries->setAnchorPoint(Vec2(0, 0.5f));
  tries->setPosition(40, fs.height / 2);
  // On an 800 wide strip the width passed for the text is 580, which from x 40 reaches 620; the
  // number ends at 760.
  SetRatioWidthByLanguage(tries.get(), fs.width - 220);
  flag->addChild(tries.get());
  const int32_t finished = AppUserInfo::getInstance()->FinishedTests;
  Poco::AutoPtr<Label> count =
      MakeScreenLabel(finished >= 0 ? std::to_string(finished) : std::string("-"), kItemFontSize);
  count->setAnchorPoint(Vec2(1, 0.5f));
  count->setPosition(fs.width - 40, fs.height / 2);
  count->setName("settings-test-count");
  flag->addChild(count.get());
  m_TestCountLabel = count.get();

  // The language row: the language of texts and pictures, confirmed by the server like the
  // switches.
  const float langLabelY = rowY - 225;
  Poco::AutoPtr<Label> langLabel = MakeScreenLabel(GetMessageString("config.language"), kItemFontSize);
  langLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
  langLabel->setPosition(s.width / 2, langLabelY);
  bg->addChild(langLabel.get(), 1);
  // With a width of 1000 and five languages the step is 184, so the button centres run from 132 to
  // 868 and the row keeps 40 free at each end.
  const float step = (s.width - 80) / static_cast<float>(kConfigLanguages.size());
  for (size_t i = 0; i < kConfigLanguages.size(); ++i) {
    // The callback below holds its own copy of the code, so it does not depend on this loop's
    // variables.
    const std::string code = kConfigLanguages[i].code;
    Poco::AutoPtr<ControlButton> b =
        ButtonOrStandIn(code == m_Language ? "config_btn_lang_on.png" : "config_btn_lang.png",
                         kLanguageFallback, [this, code] { doLanguage(code); });
    b->setPosition(40 + step * (static_cast<float>(i) + 0.5f), langLabelY - 80);
    Poco::AutoPtr<Label> name = Label::createWithTTF(kConfigLanguages[i].name, "fonts/arial.ttf", kLanguageFontSize);
    name->setAnchorPoint(Vec2(0.5f, 0.5f));
    name->setPosition(b->getContentSize().width / 2, b->getContentSize().height / 2);
    SetRatioWidthByLanguage(name.get(), b->getContentSize().width - 12);
    b->addChild(name.get(), 1);
    b->setName(code);
    bg->addChild(b.get(), 2);
    m_LanguageButtons.push_back(b.get());
  }

  // Capturing by reference is enough here because this lambda runs only inside makeBackground. The
  // button's callback lives on after it, so that one takes the layer and the member pointer by
  // value.
  auto wide = [&](const std::string& key, float y, void (ConfigLayer::*action)()) {
    Poco::AutoPtr<ControlButton> b =
        ButtonOrStandIn("config_btn_notice.png", kWideFallback, [this, action] { (this->*action)(); });
    b->setPosition(s.width / 2, y);
    Poco::AutoPtr<Label> text = MakeScreenLabel(GetMessageString(key), kItemFontSize);
    text->setAnchorPoint(Vec2(0.5f, 0.5f));
    text->setPosition(b->getContentSize().width / 2, b->getContentSize().height / 2);
    SetRatioWidthByLanguage(text.get(), b->getContentSize().width - 40);
    b->addChild(text.get(), 1);
    bg->addChild(b.get(), 2);
    return static_cast<Node*>(b.get());
  };
  m_PasswordButton = wide("msg.change.password", langLabelY - 200, &ConfigLayer::doChangePassword);
  m_EMailButton = wide("title.account.email", langLabelY - 310, &ConfigLayer::doChangeEMail);
}

// Needs m_Picture and both button vectors in place, which makeBackground sees to first; bit
// indexes the vectors directly and must be below kSwitchCount. At a width of 1000 the label's
// share ends at 510, and the buttons are centred at 670 and 860.
void ConfigLayer::makeConfigTextOnOff(int bit, float y) {
  const Size s = m_Picture->getContentSize();
  char key[32];
  std::snprintf(key, sizeof key, "config.item.%d", bit);
  Poco::AutoPtr<Label> label = MakeScreenLabel(GetMessageString(key), kItemFontSize);
  label->setAnchorPoint(Vec2(0, 0.5f));
  label->setPosition(70, y);
  SetRatioWidthByLanguage(label.get(), s.width - 560);
  m_Picture->addChild(label.get(), 1);
  const bool set = CheckConfigBitValue(m_ConfigByte, bit) != 0;
  Poco::AutoPtr<ControlButton> on =
      ButtonOrStandIn(OnPicture(set), kSwitchFallback, [this, bit] { doSwitch(bit, true); });
  on->setPosition(s.width - 330, y);
  on->setTag(bit);
  on->setName(OnPicture(set));
  m_Picture->addChild(on.get(), 2);
  Poco::AutoPtr<ControlButton> off =
      ButtonOrStandIn(OffPicture(set), kSwitchFallback, [this, bit] { doSwitch(bit, false); });
  off->setPosition(s.width - 140, y);
  off->setTag(bit);
  off->setName(OffPicture(set));
  m_Picture->addChild(off.get(), 2);
  m_OnButtons[static_cast<size_t>(bit)] = on.get();
  m_OffButtons[static_cast<size_t>(bit)] = off.get();
}

// Redraws both sides from the working copy. A bit without a switch is harmless, since the getters
// then return null and ShowPicture ignores it.
void ConfigLayer::ShowSwitch(int bit) {
  const bool set = CheckConfigBitValue(m_ConfigByte, bit) != 0;
  ShowPicture(GetOnButton(bit), OnPicture(set));
  ShowPicture(GetOffButton(bit), OffPicture(set));
}

ControlButton* ConfigLayer::GetOnButton(int bit) const {
  return bit >= 0 && bit < static_cast<int>(m_OnButtons.size()) ? m_OnButtons[static_cast<size_t>(bit)] : nullptr;
}
ControlButton* ConfigLayer::GetOffButton(int bit) const {
  return bit >= 0 && bit < static_cast<int>(m_OffButtons.size()) ? m_OffButtons[static_cast<size_t>(bit)] : nullptr;
}
ControlButton* ConfigLayer::GetLanguageButton(const std::string& code) const {
  for (ControlButton* b : m_LanguageButtons)
    if (b->getName() == code) return b;
  return nullptr;
}

// The tap shows at once, ahead of the server's answer; onComError puts the former state back if
// the change is refused.
void ConfigLayer::doSwitch(int bit, bool on) {
  if ((CheckConfigBitValue(m_ConfigByte, bit) != 0) == on) return;  // nothing changes
  SetConfigBitValue(on, m_ConfigByte, bit);
  ShowSwitch(bit);
  ScheduleSend();
}

// Unlike a switch, the choice is not shown at once. The language buttons get new pictures only
// when a confirmed change makes onComSuccess rebuild the popup, so a refusal has nothing to redraw
// in this row.
void ConfigLayer::doLanguage(const std::string& code) {
  if (code == m_Language) return;
  m_Language = code;
  ScheduleSend();
}

// Gathers taps: whatever changes within kSendDelay of the first one goes out in a single message.
// A switch turned on and off again in that time is still sent, with the byte back at its former
// value.
void ConfigLayer::ScheduleSend() {
  if (m_SendPending) return;  // the pending send reads the copies when it runs
  m_SendPending = true;
  scheduleOnce([this](float) { Send(); }, kSendDelay, "ConfigLayer::send");
}

void ConfigLayer::Send() {
  // Cleared before sending, so that a later change schedules a send of its own.
  m_SendPending = false;
  RunActionWaitAnimation(this);
  SendConfigSetMsg(m_ConfigByte, m_FlagNation, m_Language);
}

void ConfigLayer::doChangePassword() { addChild(AccountPasswordLayer::create().get(), DialogZ::Dialog); }
void ConfigLayer::doChangeEMail() { addChild(AccountEMailLayer::create().get(), DialogZ::Dialog); }

void ConfigLayer::doClose() {
  // Holds an extra reference until the function returns, because removeFromParent may drop the
  // last other one while this method is still running.
  Poco::AutoPtr<ConfigLayer> keep(this, true);
  VLOG("onConfigClose %x", m_ConfigByte);
  if (m_Delegate) m_Delegate->onConfigClose(m_ConfigByte, m_FlagNation, m_Language);
  removeFromParent();
}

bool ConfigLayer::onComSuccess(JDMsgClass* message, int command, const ABSocketAddress&, int64_t) {
  // A reply carries its request's number plus one.
  if (command == varnok::net::Command::ConfigSet + 1) {
    StopActionWaitAnimation(this);
    const ConfigResult r = ApplyConfigResult(message);
    // The copies come from the shared settings and not from the reply, since ApplyConfigResult may
    // have passed over a part of it, such as an unusable language. A reply for another user leaves
    // them alone.
    if (r.ownUser) {
      AppUserInfo* user = AppUserInfo::getInstance();
      m_ConfigByte = user->ConfigByte;
      m_FlagNation = user->FlagNation;
      m_Language = AppIni::getInstance()->Language;
      if (r.languageChanged) {
        makeBackground();  // every text and picture in the new language
      } else {
        for (int bit = 0; bit < kSwitchCount; ++bit) ShowSwitch(bit);
      }
    }
    return true;
  }
  if (command == varnok::net::Command::OfficialList + 1) {
    AppIni::getInstance()->ParseNoticeInfo(message);
    return true;
  }
  return false;
}

// Here command is the request's own number, without the one added for a reply. The wait animation
// stops and the message is shown for any failed command; only a refused configuration change
// resets the copies.
bool ConfigLayer::onComError(JDMsgClass*, int command, int code, int64_t) {
  StopActionWaitAnimation(this);
  m_ErrorCode = code;
  if (command == varnok::net::Command::ConfigSet) {
    // The switches show what the server holds, not the refused change.
    AppUserInfo* user = AppUserInfo::getInstance();
    m_ConfigByte = user->ConfigByte;
    m_Language = AppIni::getInstance()->Language;
    for (int bit = 0; bit < kSwitchCount; ++bit) ShowSwitch(bit);
  }
  // The code is read from the member when the timer fires, so the text belongs to the latest error
  // recorded by then.
  scheduleOnce([this](float) { ShowMessageBox(GetErrMsg(m_ErrorCode), this, -1); }, kErrorDelay,
               "ConfigLayer::error");
  return true;
}

ConfigLayer* ShowConfigLayer(Node* layer) {
  if (!layer) return nullptr;
  Poco::AutoPtr<ConfigLayer> popup = ConfigLayer::create();
  // A layer that does not implement the protocol gives a null delegate here, which doClose allows
  // for.
  popup->setDelegate(dynamic_cast<ConfigDelegateProtocol*>(layer));
  // Scaled before it is attached, so that it is centred at the size it is shown at.
  if (!IsPortraitScreen()) popup->setScale(0.6f);
  SetIPadScale(popup.get());
  layer->addChild(popup.get(), DialogZ::Dialog);
  return popup.get();
}
