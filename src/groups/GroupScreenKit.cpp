#include "groups/GroupScreenKit.h"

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

Poco::AutoPtr<Sprite> MakePicture(const std::string& name) {
  if (Poco::AutoPtr<Sprite> s = createSprite(name)) return s;
  VLOG("picture %s missing", name.c_str());
  return Sprite::create();
}

Poco::AutoPtr<Sprite> MakePictureByLang(const std::string& name) { return MakePicture(GetImageNameByLang(name)); }
