/*
 * Shared helpers for the academy screens: they report failed requests, scale popups, and make
 * labels and pictures.
 */
#include "groups/GroupScreenKit.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"
#include "ui/ModalLayer.h"
#include "ui/NodeHelpers.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

namespace {
constexpr int kErrWithText = -12002;
}

// Stops the waiting indicator first, then picks the text. The message's own text is used only for
// kErrWithText with bytes left; otherwise, or if that text is empty, GetErrMsg supplies it. The
// message may be null.
void ShowRequestError(Node* layer, JDMsgClass* message, int code) {
  if (!layer) return;
  StopActionWaitAnimation(layer);
  std::string text;
  if (code == kErrWithText && message && message->Remaining() > 0) {
    StrBufferPtr carried = message->popjdptr();
    if (!carried.isNull()) text = carried->str();
  }
  if (text.empty()) text = GetErrMsg(code);
  VLOG("code %d: %s", code, text.c_str());
  ShowMessageBox(text, layer, -1);
}

void ScalePopup(Node* popup) {
  if (!popup) return;
  if (!IsPortraitScreen()) popup->setScale(0.6f);
  SetIPadScale(popup);
}

Poco::AutoPtr<Label> MakeLabel(const std::string& text, float size, const Color3B& colour, const Vec2& anchor) {
  Poco::AutoPtr<Label> label = Label::createWithTTF(text, GetDefaultFontName(), size);
  label->setTextColor(Color4B(colour.r, colour.g, colour.b, 255));
  label->setAnchorPoint(anchor);
  return label;
}

// Breaks an overlong text at one blank, then shrinks it, never enlarging. For a 200 by 60 box, if
// the best split is 180 wide and 80 high, the line width becomes 182 and the scale min(1, 200/182,
// 60/80) = 0.75.
void FitLabel(Label* label, float width, float height) {
  if (!label || width <= 0 || height <= 0) return;
  const std::string text = label->getString();
  const float oneLine = label->getContentSize().width;
  if (oneLine > width && text.find(' ') != std::string::npos) {
    // The blank that gives the shorter longer line.
    auto widthOf = [&](const std::string& t) {
      return Label::createWithTTF(t, label->getFontFile(), label->getFontSize())->getContentSize().width;
    };
    float best = oneLine;
    for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) {
      best = std::min(best, std::max(widthOf(text.substr(0, at)), widthOf(text.substr(at + 1))));
    }
    label->setDimensions(best + 2, 0);
  }
  const Size s = label->getContentSize();
  if (s.width <= 0 || s.height <= 0) return;
  const float scale = std::min({1.f, width / s.width, height / s.height});
  label->setScale(scale);
}

// A missing picture is logged and replaced by an empty sprite, so layouts can measure and place
// the result without a check.
Poco::AutoPtr<Sprite> MakePicture(const std::string& name) {
  if (Poco::AutoPtr<Sprite> s = createSprite(name)) return s;
  VLOG("picture %s missing", name.c_str());
  return Sprite::create();
}

Poco::AutoPtr<Sprite> MakePictureByLang(const std::string& name) { return MakePicture(GetImageNameByLang(name)); }
