/*
 * Builds the password popup for ending a group's tests and handles its two ways out. All pieces
 * are children of the dialog picture and are placed in its coordinates, while the members are
 * plain pointers to those children. OK turns the typed text into a digest, passes it to the
 * delegate and closes the popup; the close button removes the popup without calling the delegate.
 */
#include "groups/GroupTestEndLayer.h"

#include "groups/GroupScreenKit.h"
#include "net/codec/MsgDigest.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "ui/ControlButtons.h"
#include "ui/LanguageButtons.h"
#include "ui/MessageBoxLayer.h"
#include "ui/NodeHelpers.h"
#include "ui/ScreenPieces.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

namespace {
constexpr Color3B kQuestionColour{255, 205, 0};
constexpr float kTextSize = 40;
}  // namespace

Poco::AutoPtr<GroupTestEndLayer> GroupTestEndLayer::create() {
  Poco::AutoPtr<GroupTestEndLayer> popup(new GroupTestEndLayer());
  // The content is laid out at the picture's own size first; the scale is then set on the popup as
  // a whole.
  popup->makeBackground();
  ScalePopup(popup.get());
  return popup;
}

void GroupTestEndLayer::makeBackground() {
  Poco::AutoPtr<Sprite> picture = PictureOrStandIn("popup_issue_apply_bg.png");
  const Size size = AdoptDialogPicture(picture.get());

  Poco::AutoPtr<Sprite> title = PictureOrStandIn(GetImageNameByLang("popup_issue_apply_title.png"));
  title->setAnchorPoint(Vec2(0.5f, 0.5f));
  title->setPosition(Vec2(size.width / 2, size.height - 80));
  picture->addChild(title.get());

  // The two questions move with the picture's height, while the password prompt stays at 400,
  // above the input box centred at 300.
  const std::pair<const char*, float> texts[] = {{"test.end.ok.q.0", size.height / 2 + 200},
                                                 {"test.end.ok.q.1", size.height / 2 + 50},
                                                 {"msg.input.password2", 400}};
  for (const auto& [key, y] : texts) {
    Poco::AutoPtr<Label> label = MakeLabel(GetMessageString(key), kTextSize, kQuestionColour, Vec2(0, 0.5f));
    label->setPosition(Vec2(100, y));
    // Starting at x 100, a width of size.width - 200 leaves the same margin of 100 on the right.
    SetRatioWidthByLanguage(label.get(), size.width - 200);  // one line, shrunk to fit
    picture->addChild(label.get());
  }

  Scale9SpritePtr bar = createScale9Sprite("login_id_bar.png");
  const Size barSize = bar ? bar->getOriginalSize() : Size(600, 90);
  Poco::AutoPtr<EditBox> box = EditBox::create(barSize, bar.get());
  box->setAnchorPoint(Vec2(0.5f, 0.5f));
  box->setPosition(Vec2(size.width / 2, 300));
  box->setTextHorizontalAlignment(TextHAlignment::Center);
  box->setPlaceHolder(GetMessageString("msg.input.password"));
  box->setPlaceholderFont(GetDefaultFontName(), 28);
  box->setFont(GetDefaultFontName(), 34);
  box->setFontColor(Color3B(255, 252, 0));
  box->setMaxLength(20);
  box->setInputFlag(EditBoxInputFlag::Password);
  box->setInputMode(EditBoxInputMode::SingleLine);
  box->setReturnType(EditBoxReturnType::Done);
  TellWhenTextIsCut(box.get());
  // editBoxReturn is empty, so the Done key does not submit the password; only the OK button does.
  box->setDelegate(this);
  picture->addChild(box.get());
  m_Password = box.get();

  Poco::AutoPtr<ControlButton> ok = MakeControlButtonByLang2("btn_check.png");
  // Without its picture the button is still created, so the calls below and GetOkButton have an
  // object to work on.
  if (!ok) ok = ControlButton::create(nullptr);
  ok->setAnchorPoint(Vec2(0.5f, 0.5f));
  ok->setPosition(Vec2(size.width / 2, 100));
  ok->addTargetWithActionForControlEvents(this, [this](Node*, ControlEvent) { onOk(); }, kControlEventTouchUpInside);
  picture->addChild(ok.get());
  m_Ok = ok.get();

  Poco::AutoPtr<ControlButton> close = MakeControlButton2("btn_close.png");
  if (!close) close = ControlButton::create(nullptr);
  close->setAnchorPoint(Vec2(1, 1));
  close->setPosition(Vec2(size.width - 20, size.height - 20));
  close->addTargetWithActionForControlEvents(this, [this](Node*, ControlEvent) {
    // Removal from the parent may drop the last other reference, so keep holds the popup until the
    // handler has finished.
    Poco::AutoPtr<GroupTestEndLayer> keep(this, true);
    removeFromParent();
  }, kControlEventTouchUpInside);
  picture->addChild(close.get());
  m_Close = close.get();
}

void GroupTestEndLayer::onOk() {
  const std::string typed = m_Password->getText();
  // Only an empty text is refused, and the popup then stays open for another try. Blanks count as
  // typed and go into the digest untrimmed.
  if (typed.empty()) {
    ShowMessageBox(GetMessageString("msg.input.password"), this, -1);
    return;
  }
  const std::string digest = GetPasswordString(typed);
  m_Password->setText("");
  // The delegate runs while the popup is still on screen and may itself remove it; keep makes the
  // removeFromParent call below valid even then. The popup also closes when no delegate is set.
  Poco::AutoPtr<GroupTestEndLayer> keep(this, true);
  if (m_Delegate) m_Delegate->onGroupTestEndOk(digest);
  removeFromParent();
}
