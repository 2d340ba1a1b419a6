/*
 * Builds a yes-or-no panel over the board and reports one answer to a delegate. Both buttons and
 * the back key end in Answer, which calls the delegate and then takes the layer off its parent.
 * The delegate has to be set before that first answer, since later ones are dropped; with none
 * set, the layer just closes.
 */
#include "strength/TempReadyLayer.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Label.h"
#include "settings/AppIni.h"
#include "settings/Language.h"
#include "ui/ScreenPieces.h"

using namespace varnok::scene;

Poco::AutoPtr<TempReadyLayer> TempReadyLayer::create(TestUserInfo* student) {
  Poco::AutoPtr<TempReadyLayer> layer(new TempReadyLayer());
  // Takes its own reference to the student, so the caller keeps the one it holds; a null student
  // gives an empty name in Build.
  layer->m_Student = Poco::AutoPtr<TestUserInfo>(student, true);
  layer->Build();
  return layer;
}

void TempReadyLayer::Build() {
  Poco::AutoPtr<Sprite> bg = PictureOrStandIn(IsPortraitScreen() ? "temp_stop_bg.png" : "temp_stop_bg_h.png");
  bg->setOpacity(230);
  // The opacity dims the board around the box; the box and its content stay opaque, so the
  // board's grid does not show through the panel.
  bg->setCascadeOpacityEnabled(false);
  Size size = bg->getContentSize();
  if (size.width <= 0 || size.height <= 0) size = Size(900, 1100);
  bg->setAnchorPoint(Vec2(0.5f, 0.5f));
  bg->setPosition(Vec2(size.width / 2, size.height / 2));
  addChild(bg.get(), 291);
  setContentSize(size);
  SetDialogPicture(bg.get());

  Poco::AutoPtr<Sprite> box = PictureOrStandIn("ready_box.png");
  Size boxSize = box->getContentSize();
  if (boxSize.width <= 0 || boxSize.height <= 0) {
    boxSize = Size(800, 700);
    box->setContentSize(boxSize);
  }
  box->setAnchorPoint(Vec2(0.5f, 0.5f));
  box->setPosition(Vec2(size.width / 2, size.height / 2 + 100));
  box->setName("ready.box");
  bg->addChild(box.get());

  Poco::AutoPtr<Sprite> typo = PictureOrStandIn(GetImageNameByLang("ready_typo.png"));
  typo->setAnchorPoint(Vec2(0.5f, 0.5f));
  typo->setPosition(Vec2(boxSize.width / 2, boxSize.height / 2 + 100));
  box->addChild(typo.get());

  Poco::AutoPtr<Label> name = Label::createWithTTF(m_Student ? m_Student->Name : "", AppIni::getInstance()->GetDefaultFontName(), 90);
  name->setTextColor(Color4B(255, 255, 255, 255));
  name->setAnchorPoint(Vec2(0.5f, 0.5f));
  // Above the ready picture, clear of it whatever its height.
  const float typoTop = boxSize.height / 2 + 100 + typo->getContentSize().height / 2;
  // At least 60 below the top of the box. In a box 700 high, a picture 200 high has its top at 550
  // and the name goes to 620; one 300 high would give 670, so the name stops at 640.
  name->setPosition(Vec2(boxSize.width / 2, std::min(boxSize.height - 60, typoTop + 70)));
  box->addChild(name.get());
  m_Name = name.get();

  Poco::AutoPtr<ControlButton> yes =
      ButtonOrStandIn(GetImageNameByLang("btn_ready_yes.png"), {}, [this] { Answer(true); });
  yes->setPosition(Vec2(boxSize.width / 4, 120));
  yes->setName("ready.yes");
  box->addChild(yes.get(), 30);
  m_Yes = yes.get();
  Poco::AutoPtr<ControlButton> no =
      ButtonOrStandIn(GetImageNameByLang("btn_ready_no.png"), {}, [this] { Answer(false); });
  no->setPosition(Vec2(3 * boxSize.width / 4, 120));
  no->setName("ready.no");
  box->addChild(no.get(), 30);
  m_No = no.get();
}

void TempReadyLayer::Answer(bool ready) {
  if (m_Answered) return;
  // Set before the delegate is called, so that an answer arriving during that call is ignored too.
  m_Answered = true;
  // The delegate may drop the last other reference to this layer; this one keeps it alive for the
  // getParent call below.
  Poco::AutoPtr<TempReadyLayer> keep(this, true);
  if (m_Delegate) {
    if (ready) {
      m_Delegate->onTempReadyClose();
    } else {
      m_Delegate->onTempReadyExit();
    }
  }
  // The delegate may have removed the layer already.
  if (getParent()) removeFromParent();
}

void TempReadyLayer::onBackKey() {
  VLOG("TempReadyLayer::onBackKey leaves the test");
  Answer(false);
}
