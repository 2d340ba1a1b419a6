/*
 * Shows a number of seconds as a row of digit and colon pictures. MakeContent lists the picture
 * names, loads and measures them, then replaces the children. create stores the hours flag before
 * its first call, because MakeContent reads it.
 */
#include "ui/DigitalClockSprite.h"

#include "ui/ImageNumSprite.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

Poco::AutoPtr<DigitalClockSprite> DigitalClockSprite::create(int64_t seconds, bool alwaysShowHours) {
  auto s = Adopt(new DigitalClockSprite());
  s->m_AlwaysShowHours = alwaysShowHours;
  s->MakeContent(seconds);
  return s;
}

void DigitalClockSprite::MakeContent(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // 3725 gives 1, 2 and 5, shown as 01:02:05; 125 gives 02:05 unless hours are always shown.
  const int64_t h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
  m_Names.clear();
  auto two = [&](int64_t v) {
    std::string digits = std::to_string(v);
    if (digits.size() < 2) digits.insert(digits.begin(), '0');
    // Each picture shows one digit 0-9, so hours of 100 and more simply get more pictures.
    for (char c : digits) m_Names.push_back(FormatDigitPicture("mp_restmode_number_%02d.png", c - '0'));
  };
  if (m_AlwaysShowHours || h > 0) {
    two(h);
    m_Names.push_back("mp_restmode_colon.png");
  }
  two(m);
  m_Names.push_back("mp_restmode_colon.png");
  two(s);

  std::vector<SpritePtr> pictures;
  float width = 0, lastHeight = 0;
  for (const auto& name : m_Names) {
    auto p = createSprite(name);
    // A missing picture leaves no gap in the row, but its name stays in m_Names.
    if (!p) continue;
    width += p->getContentSize().width;
    lastHeight = p->getContentSize().height;
    pictures.push_back(p);
  }
  setContentSize(Size(width, lastHeight));
  removeAllChildren();
  float x = 0;
  for (auto& p : pictures) {
    p->setAnchorPoint(Vec2(0, 0.5f));
    p->setPosition(Vec2(x, lastHeight / 2));
    addChild(p);
    x += p->getContentSize().width;
  }
}
