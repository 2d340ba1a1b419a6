#include "strength/RivovAdureHisLayer.h"

#include "platform/scene/Readability.h"
#include "ui/ScreenPieces.h"
#include "ui/TextFit.h"

#include <algorithm>

#include "platform/scene/Label.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/Helpers.h"
#include "strength/LevelText.h"
#include "ui/ModalLayer.h"
#include "ui/NodeHelpers.h"

using namespace varnok::scene;

Poco::AutoPtr<RivovAdureHisLayer> RivovAdureHisLayer::create(const std::vector<StudentPowerHis>& list) {
  Poco::AutoPtr<RivovAdureHisLayer> layer(new RivovAdureHisLayer());
  layer->m_List = list;
  layer->Build();
  // Like the other popups: 0.6 on the turned screen (the list is taller than it), then the
  // tablet scale; it is centred at that scale when attached.
  if (!IsPortraitScreen()) layer->setScale(0.6f);
  SetIPadScale(layer.get());
  return layer;
}

void RivovAdureHisLayer::Build() {
  Poco::AutoPtr<Sprite> bg = PictureOrStandIn("popup_group_name_bg.png");
  Size size = bg->getContentSize();
  if (size.width <= 0 || size.height <= 0) {
    size = Size(800, 1300);
    bg->setContentSize(size);
  }
  bg->setAnchorPoint(Vec2(0.5f, 0.5f));
  bg->setPosition(Vec2(size.width / 2, size.height / 2));
  addChild(bg.get());
  setContentSize(size);
  SetDialogPicture(bg.get());
  const std::string& font = AppIni::getInstance()->GetDefaultFontName();

  Poco::AutoPtr<Label> title = Label::createWithTTF(GetMessageString("baduk.power.his"), font, 60);
  title->setTextColor(Color4B(255, 255, 255, 255));
  title->setAnchorPoint(Vec2(0.5f, 0.5f));
  title->setPosition(Vec2(size.width / 2, size.height - 100));
  bg->addChild(title.get());

  Poco::AutoPtr<Sprite> probe = PictureOrStandIn("popup_language_bar2.png");
  Size rowSize = probe->getContentSize();
  if (rowSize.width <= 0 || rowSize.height <= 0) rowSize = Size(660, 90);
  const float pitch = rowSize.height + 20;
  // The list begins under the picture's title band, so no row crosses the title.
  constexpr float kBelowTitle = 200, kListBottom = 230;
  const float viewH = std::max(pitch, size.height - kBelowTitle - kListBottom);
  const float height = std::max(viewH, static_cast<float>(m_List.size()) * pitch);
  Poco::AutoPtr<Layer> container = Layer::create();
  container->setContentSize(Size(680, height));
  Poco::AutoPtr<ScrollView> scroll = ScrollView::create(Size(680, viewH), container.get());
  scroll->setAnchorPoint(Vec2(0, 0));
  scroll->setPosition(Vec2(60, kListBottom));
  bg->addChild(scroll.get());
  m_Scroll = scroll.get();

  float y = height - 10;
  for (const auto& h : m_List) {
    Poco::AutoPtr<Sprite> row = PictureOrStandIn("popup_language_bar2.png");
    if (row->getContentSize().width <= 0) row->setContentSize(rowSize);
    row->setAnchorPoint(Vec2(0.5f, 1.f));
    row->setPosition(Vec2(340, y));
    container->addChild(row.get());
    Poco::AutoPtr<Label> when = Label::createWithTTF(GetFormatMDHM(h.value), font, 40);
    when->setTextColor(Color4B(255, 255, 255, 255));
    when->setAnchorPoint(Vec2(0, 0.5f));
    when->setPosition(Vec2(20, rowSize.height / 2 + 5));
    if (when->getContentSize().width > 560) when->setScale(560 / when->getContentSize().width);
    row->addChild(when.get());
    Poco::AutoPtr<Label> level = Label::createWithTTF(strength::LevelText(h.level), font, 40);
    level->setTextColor(Color4B(255, 255, 255, 255));
    level->setAnchorPoint(Vec2(1, 0.5f));
    // Raised a little when the band goes under it, so that the two lines keep apart.
    const bool banded = !strength::RecordedLevelBandText(h.level).empty();
    level->setPosition(Vec2(rowSize.width - 20, rowSize.height / 2 + (banded ? 20 : 5)));
    when->setPosition(Vec2(20, rowSize.height / 2 + (banded ? 20 : 5)));
    row->addChild(level.get());
    // The band a test of this length typically carries, small under the level: the reply
    // holds the level alone.
    const std::string band = strength::RecordedLevelBandText(h.level);
    if (!band.empty() && strength::LevelText(h.level) != "-") {
      // At the readable minimum, under the date and the level.
      Poco::AutoPtr<Label> text = Label::createWithTTF(band, font, kMinReadableTextPoints);
      text->setTextColor(Color4B(255, 255, 255, 255));
      text->setAnchorPoint(Vec2(1, 0.5f));
      text->setPosition(Vec2(rowSize.width - 20, 16));
      FitLineWidth(text.get(), rowSize.width - 40);
      text->setName("his.band." + std::to_string(m_Rows.size()));
      row->addChild(text.get());
    }
    m_Rows.push_back(row.get());
    y -= pitch;
  }
  // The first row at the top.
  scroll->setContentOffset(Vec2(0, viewH - height));

  Poco::AutoPtr<ControlButton> close = ButtonOrStandIn("btn_close.png", {}, [this] {
    if (getParent()) removeFromParent();
  });
  close->setAnchorPoint(Vec2(1, 1));
  close->setPosition(Vec2(size.width - 20, size.height - 20));
  close->setName("his.close");
  bg->addChild(close.get());
}
