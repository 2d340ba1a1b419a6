#include "account/AccountDialog.h"
#include "net/codec/ProtocolNumbers.h"

#include "ui/ScreenPieces.h"
#include "net/codec/JDMsgClass.h"
#include "net/LoginRefusal.h"
#include "net/wire/ErrorReply.h"
#include "platform/core/Log.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"
#include "ui/NodeHelpers.h"

using namespace varnok::scene;

namespace {
const Size kPopupFallback(1000, 1100);
const Size kBoxFallback(760, 100);
const Size kButtonFallback(420, 120);
const Size kCloseFallback(100, 100);
constexpr float kTitleY = 980;
constexpr float kConfirmY = 100;
constexpr float kTitleFontSize = 60;
constexpr float kNoteFontSize = 32;
constexpr float kPlaceholderFontSize = 28;
constexpr float kTextFontSize = 34;
}  // namespace

AccountDialog::AccountDialog() = default;

void AccountDialog::BuildFrame(const std::string& titleKey, const std::string& titlePicture) {
  removeAllChildren();
  m_Boxes.clear();
  m_Confirm = m_Close = nullptr;
  m_Title = nullptr;
  Poco::AutoPtr<Sprite> bg = PictureOrStandIn("popup_join_bg.png", kPopupFallback);
  m_Size = bg->getContentSize();
  setContentSize(m_Size);
  bg->setPosition(m_Size.width / 2, m_Size.height / 2);
  addChild(bg.get());
  m_Picture = bg.get();
  SetDialogPicture(bg.get());

  Poco::AutoPtr<Sprite> titleSprite;
  if (!titlePicture.empty()) titleSprite = MakeSpriteByLang(titlePicture);
  if (titleSprite) {
    titleSprite->setPosition(m_Size.width / 2, kTitleY);
    bg->addChild(titleSprite.get(), 1);
  } else {
    Poco::AutoPtr<Label> title = MakeScreenLabel(GetMessageString(titleKey), kTitleFontSize);
    title->setAnchorPoint(Vec2(0.5f, 0.5f));
    title->setPosition(m_Size.width / 2, kTitleY);
    SetRatioWidthByLanguage(title.get(), m_Size.width - 240);
    bg->addChild(title.get(), 1);
    m_Title = title.get();
  }
  Poco::AutoPtr<ControlButton> close = ButtonOrStandIn("btn_close.png", kCloseFallback, [this] {
    Poco::AutoPtr<AccountDialog> keep(this, true);
    removeFromParent();
  });
  close->setAnchorPoint(Vec2(1, 1));
  close->setPosition(m_Size.width - 10, m_Size.height - 10);
  bg->addChild(close.get(), 2);
  m_Close = close.get();
}

EditBox* AccountDialog::AddBox(const std::string& placeholder, int maxLength, EditBoxInputMode mode,
                               EditBoxInputFlag flag, float y) {
  Poco::AutoPtr<EditBox> box = makeEditBox("login_id_bar.png", maxLength, kTextFontSize);
  // Without its picture the box would have no width to press or draw in, so the fallback size
  // steps in.
  if (box->getContentSize().width <= 0) box->setContentSize(kBoxFallback);
  box->setPlaceholderFont(GetDefaultFontName(), kPlaceholderFontSize);
  box->setPlaceHolder(placeholder);
  box->setInputMode(mode);
  box->setInputFlag(flag);
  box->setPosition(m_Size.width / 2, y);
  m_Picture->addChild(box.get(), 2);
  // The position in this list is the box's index in GetBoxes, so changing the order of AddBox
  // calls changes what the derived dialogs read.
  m_Boxes.push_back(box.get());
  return box.get();
}

Label* AccountDialog::AddNote(const std::string& key, float y) {
  Poco::AutoPtr<Label> note = MakeScreenLabel(GetMessageString(key), kNoteFontSize);
  note->setAnchorPoint(Vec2(0.5f, 0.5f));
  note->setPosition(m_Size.width / 2, y);
  // Leaves 50 units free on either side: a 1000-wide popup gives the note 900.
  note->setDimensions(m_Size.width - 100, 0);
  note->setHorizontalAlignment(TextHAlignment::Center);
  m_Picture->addChild(note.get(), 1);
  return note.get();
}

Node* AccountDialog::AddConfirm(const std::string& picture, std::function<void()> onPress) {
  Poco::AutoPtr<ControlButton> b = ButtonOrStandIn(GetImageNameByLang(picture), kButtonFallback, std::move(onPress));
  b->setPosition(m_Size.width / 2, kConfirmY);
  m_Picture->addChild(b.get(), 2);
  m_Confirm = b.get();
  return b.get();
}

Node* AccountDialog::AddButton(const std::string& picture, const Vec2& at, std::function<void()> onPress) {
  Poco::AutoPtr<ControlButton> b = ButtonOrStandIn(GetImageNameByLang(picture), kCloseFallback, std::move(onPress));
  b->setPosition(at);
  m_Picture->addChild(b.get(), 2);
  return b.get();
}

void AccountDialog::ShowLater(const std::string& text, int id, float delay) {
  // The counter gives every call its own timer key ("show1", "show2"), so a second message
  // scheduled before the first has appeared is a separate timer. The text is captured by value
  // because the caller's string may be gone by then.
  scheduleOnce([this, text, id](float) { ShowMessageBox(text, this, id); }, delay,
               "AccountDialog::show" + std::to_string(++m_Later));
}

void AccountDialog::CloseLater(float delay) {
  scheduleOnce(
      [this](float) {
        // Holds the dialog through its own removal, as in the close button's callback.
        Poco::AutoPtr<AccountDialog> keep(this, true);
        removeFromParent();
      },
      delay, "AccountDialog::close");
}

void AccountDialog::StartWait() { RunActionWaitAnimation(this); }
void AccountDialog::StopWait() { StopActionWaitAnimation(this); }

std::string AccountDialog::ErrorTextOf(JDMsgClass* message, int code) {
  if (code == varnok::net::kErrWrongNameOrPassword) return GetMessageString("msg.invlaid.user.pass");
  if (code == varnok::net::kErrTooManyAttempts) return LoginRefusalText(message);
  if (code == varnok::net::kErrWithText && message) {
    // The server explained the refusal in words: those are the ones to show.
    const auto reply = varnok::wire::ReadErrorReply(*message);
    if (reply && !reply->text.empty()) return reply->text;
  }
  return GetErrMsg(code);
}

bool AccountDialog::onComError(JDMsgClass* message, int command, int code, int64_t) {
  VLOG("cmd %d code %d", command, code);
  StopWait();
  // The text is taken from the message now, so the delayed callback needs a string and not the
  // message. Identifier -1 leaves the dialog open for another try.
  ShowLater(ErrorTextOf(message, code), -1);
  return true;
}

void AccountDialog::onMsgBoxClose(int id) {
  if (id == AccountBox::Done || id == AccountBox::Over) CloseLater();
}
