/*
 * Draws an integer as a row of pictures with optional sign and grouping pictures. MakeContent
 * lists the names from left to right, using FormatDigitPicture for the digits, and
 * LayoutPictureRow turns the list into children. A list of flags runs parallel to the names, so
 * that the digit sprites can be picked out of the result afterwards.
 */
#include "ui/ImageNumSprite.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "ui/SpriteFactory.h"

using namespace varnok::scene;

// The pattern is checked before it reaches snprintf, where a conversion such as %s would misread
// the integer. With digit 7, "typo_%02d.png" gives "typo_07.png".
std::string FormatDigitPicture(const std::string& pattern, int digit) {
  int conversions = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
    // j - i counts the % and the digits after it, so at most three digits pass: %02d gives 3,
    // while %1234d gives 5 and is refused.
    if (j >= pattern.size() || pattern[j] != 'd' || j - i > 4) {
      VLOG("refused picture pattern %s", pattern.c_str());
      return "";
    }
    ++conversions;
    i = j;
  }
  if (conversions != 1) {
    VLOG("refused picture pattern %s", pattern.c_str());
    return "";
  }
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, pattern.c_str(), digit);
  return buffer;
}

// The returned pointers own nothing: the sprites belong to the parent, and the next call for the
// same parent removes them.
std::vector<Sprite*> LayoutPictureRow(Sprite* parent, const std::vector<std::string>& names) {
  parent->removeAllChildren();
  std::vector<Sprite*> made;
  float x = 0, lastHeight = 0;
  for (const std::string& name : names) {
    auto s = name.empty() ? Poco::AutoPtr<Sprite>() : createSprite(name);
    if (!s) {
      // A null entry keeps the result index for index with the names, which MakeContent relies on
      // to match its flags.
      made.push_back(nullptr);
      continue;
    }
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(Vec2(x, 0));
    parent->addChild(s);
    x += s->getContentSize().width;
    lastHeight = s->getContentSize().height;
    made.push_back(s.get());
  }
  parent->setContentSize(Size(x, lastHeight));
  return made;
}

Poco::AutoPtr<ImageNumSprite> ImageNumSprite::create(int64_t value, const std::string& digitPattern,
                                                     const std::string& commaPicture) {
  return create(value, digitPattern, commaPicture, "");
}

Poco::AutoPtr<ImageNumSprite> ImageNumSprite::create(int64_t value, const std::string& digitPattern,
                                                     const std::string& commaPicture,
                                                     const std::string& minusPicture) {
  auto s = Adopt(new ImageNumSprite());
  s->m_DigitPattern = digitPattern;
  s->m_CommaPicture = commaPicture;
  s->m_MinusPicture = minusPicture;
  s->MakeContent(value);
  return s;
}

void ImageNumSprite::MakeContent(int64_t value) {
  // The old digit pointers are dropped before the layout removes the sprites they point to.
  m_Digits.clear();
  m_Names.clear();
  // The magnitude as decimal digits, most significant first (unsigned: the lowest value too).
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::vector<bool> isDigit;
  // Without a minus picture a negative value shows its magnitude alone, and zero never gets a
  // sign.
  if (!m_MinusPicture.empty() && value < 0) {
    m_Names.push_back(m_MinusPicture);
    isDigit.push_back(false);
  } else if (!m_PlusPicture.empty() && value >= 1) {
    m_Names.push_back(m_PlusPicture);
    isDigit.push_back(false);
  }
  for (size_t i = 0; i < digits.size(); ++i) {
    m_Names.push_back(FormatDigitPicture(m_DigitPattern, digits[i] - '0'));
    isDigit.push_back(true);
    // For 1234567, 6 digits remain after the 1 and 3 after the 4, giving 1,234,567; the check for
    // more than 0 prevents a comma after the last digit.
    const size_t remaining = digits.size() - i - 1;
    if (!m_CommaPicture.empty() && remaining > 0 && remaining % 3 == 0) {
      m_Names.push_back(m_CommaPicture);
      isDigit.push_back(false);
    }
  }
  std::vector<Sprite*> made = LayoutPictureRow(this, m_Names);
  for (size_t i = 0; i < made.size(); ++i)
    if (isDigit[i] && made[i]) m_Digits.push_back(made[i]);
}
