#include "strength/BTestEndLayer.h"

#include <cstdio>

#include "platform/scene/Label.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Language.h"
#include "strength/TestGrading.h"

using namespace varnok::scene;

Poco::AutoPtr<BTestEndLayer> BTestEndLayer::create(TestUserInfo* student, const std::vector<TestPanInfo2Ptr>& boards) {
  Poco::AutoPtr<BTestEndLayer> layer(new BTestEndLayer());
  layer->m_Student = Poco::AutoPtr<TestUserInfo>(student, true);
  layer->m_Boards = boards;
  layer->Build();
  return layer;
}

void BTestEndLayer::Build() {
  Poco::AutoPtr<Sprite> bg = MakeDialogPicture(GetImageNameByLang("result_bg.png"));
  Size size = bg->getContentSize();
  if (size.width <= 0 || size.height <= 0) {
    size = Size(1000, 700);
    bg->setContentSize(size);
  }
  bg->setAnchorPoint(Vec2(0.5f, 0.5f));
  bg->setPosition(Vec2(size.width / 2, size.height / 2));
  addChild(bg.get());
  setContentSize(size);
  SetDialogPicture(bg.get());

  const int16_t tryLevel = m_Student ? m_Student->TryLevel : 0;
  for (size_t k = 0; k < m_Boards.size(); ++k) {
    char name[40];
    std::snprintf(name, sizeof name, "bottom_typo_%02d.png", static_cast<int>(k + 1));
    Poco::AutoPtr<Sprite> number = MakeDialogPicture(name);
    const float x = 120 + 200 * static_cast<float>(k);
    number->setAnchorPoint(Vec2(0.5f, 0.5f));
    number->setPosition(Vec2(x, 580));
    bg->addChild(number.get());
    const bool ok = strength::BoardPassed(tryLevel, m_Boards[k]->level);
    Poco::AutoPtr<Sprite> stamp = MakeDialogPicture(ok ? GetImageNameByLang("bottom_stamp_01.png") : "bottom_stamp_02.png");
    stamp->setAnchorPoint(Vec2(0.5f, 0.5f));
    stamp->setPosition(Vec2(x, 450));
    stamp->setName((ok ? "end.stamp.ok." : "end.stamp.fail.") + std::to_string(k));
    bg->addChild(stamp.get());
    m_Stamps.push_back(stamp.get());
  }

  Poco::AutoPtr<Label> text = Label::createWithTTF(GetMessageString("test.end.msg"), AppIni::getInstance()->GetDefaultFontName(), 40,
                                                   Size(800, 0), TextHAlignment::Center, TextVAlignment::Center);
  text->setTextColor(Color4B(230, 190, 120, 255));
  text->setAnchorPoint(Vec2(0.5f, 0.5f));
  text->setPosition(Vec2(size.width / 2, 270));
  bg->addChild(text.get());

  Poco::AutoPtr<ControlButton> check = MakeDialogButton("result_btn_check.png", [this] { Close(); });
  check->setPosition(Vec2(size.width / 2, 90));
  check->setName("end.check");
  bg->addChild(check.get());
  m_Check = check.get();
}

Node* BTestEndLayer::GetStamp(int k) const {
  return k >= 0 && k < static_cast<int>(m_Stamps.size()) ? m_Stamps[static_cast<size_t>(k)] : nullptr;
}

void BTestEndLayer::Close() {
  if (m_Closed) return;
  m_Closed = true;
  Poco::AutoPtr<BTestEndLayer> keep(this, true);
  if (m_Delegate) m_Delegate->onBTestEndClose();
  if (getParent()) removeFromParent();
}
