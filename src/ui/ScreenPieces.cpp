#include "ui/ScreenPieces.h"

#include "platform/core/Log.h"
#include "settings/Language.h"
#include "ui/ControlButtons.h"
#include "ui/LanguageButtons.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

Poco::AutoPtr<Sprite> MakeScreenPicture(const std::string& name, bool byLanguage, const Size& fallback) {
  Poco::AutoPtr<Sprite> s = byLanguage ? MakeSpriteByLang(name) : createSprite(name);
  if (!s) {
    VLOG("picture %s missing; an empty one of %.0fx%.0f stands in", name.c_str(),
         static_cast<double>(fallback.width), static_cast<double>(fallback.height));
    s = Sprite::create();
    s->setContentSize(fallback);
  }
  s->setAnchorPoint(Vec2(0.5f, 0.5f));
  return s;
}

Poco::AutoPtr<ControlButton> MakeScreenButton(const std::string& name, bool byLanguage, const Size& fallback,
                                              std::function<void()> onPress) {
  Poco::AutoPtr<ControlButton> b = byLanguage ? MakeControlButtonByLang2(name) : MakeControlButton2(name);
  if (!b) {
    b = ControlButton::create(nullptr);
    b->setPreferredSize(fallback);
    b->setZoomOnTouchDown(false);
  }
  b->setAnchorPoint(Vec2(0.5f, 0.5f));
  b->addTargetWithActionForControlEvents(
      nullptr, [onPress = std::move(onPress)](Node*, ControlEvent) { onPress(); }, kControlEventTouchUpInside);
  return b;
}

Poco::AutoPtr<Label> MakeScreenLabel(const std::string& text, float fontSize) {
  return Label::createWithTTF(text, GetDefaultFontName(), fontSize);
}
