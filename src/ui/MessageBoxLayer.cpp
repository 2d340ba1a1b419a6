/*
 * Builds message boxes, opens them on a screen and passes the answer back. The opening functions
 * go through OpenBox, which refuses while a box exists, otherwise makes one, takes the parent as
 * delegate if it can be one, and attaches it. Buttons and the Back key end in Answer, which
 * reports once and removes the box. The exist flag follows the lifetime of box objects, not
 * whether they are attached.
 */
#include "ui/MessageBoxLayer.h"

#include <algorithm>

#include "ui/ScreenPieces.h"
#include "ui/TextFit.h"

#include "device/DeviceServices.h"
#include "net/ServerDirectory.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "settings/Language.h"

using namespace varnok::scene;

bool MessageBoxLayer::MsgBoxExistFlag = false;
int MessageBoxLayer::s_Alive = 0;

namespace {

constexpr float kBodyWidth = 600;
constexpr float kBodyHeight = 400;
constexpr float kBodyY = 370;
constexpr float kExitBodyY = 310;
constexpr float kExitBodyMaxHeight = 140;
constexpr float kExitAboveCentre = 20;


// Smaller, down to the readable minimum; a text still too long there is cut with "…".
void FitBody(Label* label) { FitWrappedText(label, kBodyHeight); }

TextHAlignment AlignmentOf(int alignment) {
  switch (alignment) {
    case 0: return TextHAlignment::Left;
    case 2: return TextHAlignment::Right;
    default: return TextHAlignment::Center;
  }
}

// Shared opening rule of the three functions.
bool OpenBox(Poco::AutoPtr<MessageBoxLayer> (*make)(const std::string&, int, int, int),
             const std::string& text, Node* parent, int id, int type, int alignment) {
  // The flag must be tested before make, because the constructor sets it. A parent that is no
  // delegate gives a null cast below, and its box then closes without reporting.
  if (MessageBoxLayer::MsgBoxExistFlag || !parent) return false;
  Poco::AutoPtr<MessageBoxLayer> box = make(text, id, type, alignment);
  box->setDelegate(dynamic_cast<MessageBoxDelegateProtocol*>(parent));
  parent->addChild(box.get(), DialogZ::Dialog);
  return true;
}

// Gives createEndApp the four-argument shape OpenBox calls, dropping the alignment.
Poco::AutoPtr<MessageBoxLayer> MakeEndApp(const std::string& text, int id, int type, int) {
  return MessageBoxLayer::createEndApp(text, id, type);
}

}  // namespace

MessageBoxLayer::MessageBoxLayer() {
  ++s_Alive;
  MsgBoxExistFlag = true;
}

// Boxes made directly through create bypass OpenBox's check, hence a count: with two alive, the
// first destruction leaves 1 and the flag set, the second leaves 0 and clears it.
MessageBoxLayer::~MessageBoxLayer() {
  --s_Alive;
  MsgBoxExistFlag = s_Alive > 0;
}

Poco::AutoPtr<MessageBoxLayer> MessageBoxLayer::create(const std::string& text, int id, int type, int alignment) {
  Poco::AutoPtr<MessageBoxLayer> box(new MessageBoxLayer());
  box->m_Text = text;
  box->m_Id = id;
  box->m_Type = type;
  box->m_Align = alignment;
  box->setTag(DialogTag::MessageBox);
  // Runs after the fields are filled, since it reads the text, alignment and type.
  box->makeBackground();
  return box;
}

Poco::AutoPtr<MessageBoxLayer> MessageBoxLayer::createEndApp(const std::string& text, int id, int type) {
  Poco::AutoPtr<MessageBoxLayer> box(new MessageBoxLayer());
  box->m_Text = text;
  box->m_Id = id;
  box->m_Type = type;
  box->m_EndApp = true;
  box->setTag(DialogTag::MessageBox);
  box->makeBackgroundEndApp();
  return box;
}

MessageBoxDelegateProtocol* MessageBoxLayer::setDelegate(MessageBoxDelegateProtocol* delegate) {
  MessageBoxDelegateProtocol* previous = m_Delegate;
  m_Delegate = delegate;
  return previous;
}

void MessageBoxLayer::makeBackground() {
  Poco::AutoPtr<Sprite> picture = PictureOrStandIn("popup_dialog.png");
  const Size size = picture->getContentSize();
  setContentSize(size);
  picture->setAnchorPoint(Vec2(0.5f, 0.5f));
  picture->setPosition(Vec2(size.width / 2, size.height / 2));
  addChild(picture.get());
  SetDialogPicture(picture.get());

  Poco::AutoPtr<Label> label = Label::createWithTTF(m_Text, GetDefaultFontName(), m_FontSize,
                                                    Size(kBodyWidth, kBodyHeight), AlignmentOf(m_Align),
                                                    TextVAlignment::Center);
  FitBody(label.get());
  label->setTextColor(Color4B(255, 255, 255, 255));
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  label->setPosition(Vec2(size.width / 2, kBodyY));
  // A child of the picture rather than of the box, so the text grows with it during the pop-in, as
  // the buttons do.
  picture->addChild(label.get());
  m_Label = label.get();
  AddButtons(picture.get(), size.width);
}

void MessageBoxLayer::makeBackgroundEndApp() {
  const bool partner = NativeUtils::IsEduAppFlag() == 1;
  Poco::AutoPtr<Sprite> picture = PictureOrStandIn(partner ? "popup_dialog.png" : "popup_game_exit.png");
  const Size size = picture->getContentSize();
  setContentSize(size);
  picture->setAnchorPoint(Vec2(0.5f, 0.5f));
  picture->setPosition(Vec2(size.width / 2, size.height / 2));
  addChild(picture.get());
  SetDialogPicture(picture.get());

  Poco::AutoPtr<Label> label = Label::createWithTTF(m_Text, GetDefaultFontName(), m_FontSize, Size(kBodyWidth, 0),
                                                    TextHAlignment::Center, TextVAlignment::Center);
  label->setTextColor(Color4B(255, 255, 255, 255));
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  label->setPosition(Vec2(size.width / 2, partner ? kBodyY : kExitBodyY));
  SetRatioHeightByLanguage(label.get(), kExitBodyMaxHeight);
  picture->addChild(label.get());
  m_Label = label.get();
  // Must precede AddButtons, which picks the buttons by type; onBackKey reads it later too. The
  // type given to createEndApp therefore has no effect.
  m_Type = MessageBoxOkCancel;  // the exit box always asks
  AddButtons(picture.get(), size.width);
}

void MessageBoxLayer::AddButtons(Node* picture, float width) {
  // The two buttons sit at a quarter and three quarters of the width: for a width of 640, x is 160
  // and 480. A button 80 high gets y = 40 + 20 = 60.
  if (m_Type == MessageBoxOkCancel) {
    Poco::AutoPtr<ControlButton> ok = ButtonOrStandIn(GetImageNameByLang("btn_check.png"), {}, [this] { onOk(); });
    Poco::AutoPtr<ControlButton> cancel =
        ButtonOrStandIn(GetImageNameByLang("btn_cancel.png"), {}, [this] { onCancel(); });
    ok->setPosition(Vec2(width / 4, ok->getContentSize().height / 2 + m_ButtonMargin));
    cancel->setPosition(Vec2(3 * width / 4, cancel->getContentSize().height / 2 + m_ButtonMargin));
    picture->addChild(ok.get());
    picture->addChild(cancel.get());
    m_ButtonOk = ok.get();
    m_ButtonCancel = cancel.get();
    return;
  }
  // Any type other than OK/Cancel ends up here, and m_ButtonCancel stays null.
  Poco::AutoPtr<ControlButton> confirm =
      ButtonOrStandIn(GetImageNameByLang("btn_check.png"), {}, [this] { onConfirm(); });
  confirm->setPosition(Vec2(width / 2, confirm->getContentSize().height / 2 + m_ButtonMargin));
  picture->addChild(confirm.get());
  m_ButtonOk = confirm.get();
}

// The exit box is centred only horizontally: 600 wide in a 1280 x 720 parent, it goes to x = 640 -
// 300 = 340 and y = 360 + 20 = 380.
Vec2 MessageBoxLayer::AttachPosition(const Node* parent) const {
  if (!m_EndApp) return ModalLayer::AttachPosition(parent);
  const Size& p = parent->getContentSize();
  return Vec2(p.width / 2 - getContentSize().width / 2, p.height / 2 + kExitAboveCentre);
}

// The one way an answer leaves the box. m_Answered is set before the report and never reset, so a
// second press, or a call made from within the delegate, does nothing.
template <typename Report>
void MessageBoxLayer::Answer(Report report) {
  if (m_Answered) return;
  m_Answered = true;
  // The delegate may drop its own reference chain to this box; keep it until we are done.
  Poco::AutoPtr<MessageBoxLayer> keep(this, true);
  // The box is still alive during the report, so a message box the delegate opens right here is
  // refused by OpenBox; JDAnimationLayer avoids that by handling answers later. The delegate may
  // also have removed this box already, hence the parent check below.
  if (m_Delegate) report(m_Delegate);
  if (getParent()) removeFromParent();
}

void MessageBoxLayer::onConfirm() {
  Answer([id = m_Id](MessageBoxDelegateProtocol* d) { d->onMsgBoxClose(id); });
}

void MessageBoxLayer::onOk() {
  Answer([id = m_Id](MessageBoxDelegateProtocol* d) { d->onMsgBoxOk(id); });
}

void MessageBoxLayer::onCancel() {
  Answer([id = m_Id](MessageBoxDelegateProtocol* d) { d->onMsgBoxCancel(id); });
}

void MessageBoxLayer::onBackKey() {
  if (m_Type == MessageBoxOkCancel) {
    onCancel();
  } else {
    onConfirm();
  }
}

bool ShowMessageBox(const std::string& text, Node* parent, int id) {
  return OpenBox(&MessageBoxLayer::create, text, parent, id, MessageBoxConfirm, 1);
}

bool ShowMessageBoxOKCancel(const std::string& text, Node* parent, int id, int alignment) {
  return OpenBox(&MessageBoxLayer::create, text, parent, id, MessageBoxOkCancel, alignment);
}

bool ShowMessageBoxEndApp(const std::string& text, Node* parent, int id, int /*alignment*/) {
  return OpenBox(&MakeEndApp, text, parent, id, MessageBoxOkCancel, 1);
}

// False means either that no notice is due or that one was due but another box was open.
bool ShowServiceStopMsg2(Node* layer, int64_t start, int64_t end) {
  auto text = ServiceStopMsgText(AppIni::getInstance()->ServerTime, start, end);
  if (!text) return false;
  return ShowMessageBox(*text, layer, kServiceStopMsgBoxId);
}

// The result depends on the block alone: it is true even when the reason could not be shown
// because a box was already open.
bool CheckUseStopFlag(Node* layer, bool show) {
  UseStopState state = CheckUseStop(*AppUserInfo::getInstance(), AppIni::getInstance()->ServerTime);
  if (state.blocked && show) ShowMessageBox(state.text, layer, -1);
  return state.blocked;
}
