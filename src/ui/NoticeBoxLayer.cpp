/*
 * Shows a list of notices one at a time in a modal box. ShowNoticeBox fetches the list, sets the
 * delegate and the scale, and only then attaches the box; create builds the picture with title,
 * text and button as its children. Each press goes to onConfirm, which swaps the label's text
 * until the list runs out, then tells the delegate and detaches the box.
 */
#include "ui/NoticeBoxLayer.h"

#include <algorithm>

#include "ui/ScreenPieces.h"
#include "ui/TextFit.h"

#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "ui/NodeHelpers.h"

using namespace varnok::scene;

namespace {
constexpr float kTitleSize = 64;
constexpr float kTextSize = 40;
// The middle of the picture's title band (4 to 134 below its top edge), clear of the line
// under the band.
constexpr float kTitleBelowTop = 70;
// Height of the text's top edge above the picture's bottom; with the 1050 high text box below, the
// text area ends at 100.
constexpr float kTextTop = 1150;
const Size kTextBox(950, 1050);
constexpr float kButtonScale = 0.8f;
constexpr float kButtonMargin = 5;


// Smaller, down to the readable minimum; a text still too long there is cut with "…".
void FitText(Label* label) {
  // The label is reused for every notice and fitting only shrinks, so without this reset a short
  // notice after a long one would stay small.
  label->setFontSize(kTextSize);
  FitWrappedText(label, kTextBox.height);
}
}  // namespace

NoticeBoxLayer::NoticeBoxLayer() = default;

Poco::AutoPtr<NoticeBoxLayer> NoticeBoxLayer::create(const std::vector<std::string>& notices) {
  Poco::AutoPtr<NoticeBoxLayer> box(new NoticeBoxLayer());
  // Must come before makeBackground, which puts the first notice into the label.
  box->m_Notices = notices;
  box->setTag(DialogTag::MessageBox);
  box->makeBackground();
  return box;
}

void NoticeBoxLayer::makeBackground() {
  Poco::AutoPtr<Sprite> picture = PictureOrStandIn("popup_notice.png");
  m_PictureSize = picture->getContentSize();
  const float w = m_PictureSize.width;
  const float h = m_PictureSize.height;
  picture->setAnchorPoint(Vec2(0.5f, 0.5f));
  picture->setPosition(Vec2(w / 2, h / 2));
  addChild(picture.get());
  setContentSize(Size(w / 2, h / 2));
  SetDialogPicture(picture.get());

  Poco::AutoPtr<Label> title = Label::createWithTTF(GetMessageString("msg.notice.title"), GetDefaultFontName(), kTitleSize);
  title->setTextColor(Color4B(255, 255, 255, 255));
  title->setAnchorPoint(Vec2(0.5f, 0.5f));
  title->setPosition(Vec2(w / 2, h - kTitleBelowTop));
  picture->addChild(title.get());
  m_Title = title.get();

  // With an empty list m_Label stays null, and the first press of the button closes the box.
  if (!m_Notices.empty()) {
    Poco::AutoPtr<Label> text = Label::createWithTTF(m_Notices.front(), GetDefaultFontName(), kTextSize, kTextBox,
                                                     TextHAlignment::Left, TextVAlignment::Top);
    FitText(text.get());
    text->setTextColor(Color4B(255, 255, 255, 255));
    text->setAnchorPoint(Vec2(0.5f, 1.f));
    text->setPosition(Vec2(w / 2, kTextTop));
    picture->addChild(text.get());
    m_Label = text.get();
  }

  Poco::AutoPtr<ControlButton> button =
      ButtonOrStandIn(GetImageNameByLang("btn_check.png"), {}, [this] { onConfirm(); });
  button->setScale(kButtonScale);
  button->setPosition(Vec2(w / 2, button->getContentSize().height / 2 + kButtonMargin));
  picture->addChild(button.get());
  m_Button = button.get();
}

Vec2 NoticeBoxLayer::AttachPosition(const Node* parent) const {
  const Size& p = parent->getContentSize();
  // Puts the middle of the scaled picture on the parent's middle: a parent 1000 wide and a picture
  // 800 wide at scale 0.6 give x = 500 - 240 = 260.
  return Vec2(p.width / 2 - getScaleX() * m_PictureSize.width / 2, p.height / 2 - getScaleY() * m_PictureSize.height / 2);
}

void NoticeBoxLayer::onConfirm() {
  if (m_Done) return;
  // With three notices, two presses move m_Index to 1 and 2, and the third falls through to
  // closing.
  if (m_Index + 1 < static_cast<int>(m_Notices.size())) {
    ++m_Index;
    if (m_Label) {
      m_Label->setString(m_Notices[static_cast<size_t>(m_Index)]);
      FitText(m_Label);
    }
    return;
  }
  m_Done = true;
  // Holds an extra reference, because the delegate may remove the box in its callback and the
  // members are still needed below.
  Poco::AutoPtr<NoticeBoxLayer> keep(this, true);
  if (m_Delegate) m_Delegate->onMsgBoxClose();
  if (getParent()) removeFromParent();
}

void NoticeBoxLayer::onBackKey() { onConfirm(); }

bool ShowNoticeBox(Node* parent) {
  if (!parent) return false;
  std::vector<std::string> notices;
  AppIni::getInstance()->MakeNoticeStringVector(notices);
  if (notices.empty()) return false;
  Poco::AutoPtr<NoticeBoxLayer> box = NoticeBoxLayer::create(notices);
  box->setDelegate(dynamic_cast<NoticeBoxDelegateProtocol*>(parent));
  // Like the other popups: 0.6 in landscape (the picture is taller than the turned screen),
  // then the tablet scale; set before it is attached, which centres it at its scale.
  if (!IsPortraitScreen()) box->setScale(0.6f);
  // Multiplies onto the scale already set, so a tablet in landscape ends at 0.6 * 0.8 = 0.48.
  SetIPadScale(box.get());
  parent->addChild(box.get(), DialogZ::Dialog, DialogTag::MessageBox);
  return true;
}
