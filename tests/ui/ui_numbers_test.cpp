// Number sprites: the pictures chosen and their layout.
#include "ui/DigitalClockSprite.h"
#include "ui/ImageNumSprite.h"
#include "ui/TimeNumSprite.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Checks which pictures the number and time sprites pick for a value, and how they are placed side
// by side. The constructor writes digit pictures whose widths differ by digit, so a total width
// also gives away a wrong digit. Shown() turns the list of picture names back into short text that
// can be compared with the expected display. Most tests build a sprite, read its names and then
// its children or size.
class Numbers : public UiTest {
 protected:
  Numbers() {
    for (int d = 0; d <= 9; ++d) {
      char n[64];
      std::snprintf(n, sizeof n, "typo_%02d.png", d);
      // A digit's picture is 20 points plus the digit wide, so 7 is 27; the three-digit names
      // below are all 11 wide.
      Png(n, 20 + static_cast<uint32_t>(d), 30);
      std::snprintf(n, sizeof n, "typo_%03d.png", d);
      Png(n, 11, 30);
      std::snprintf(n, sizeof n, "mp_restmode_number_%02d.png", d);
      Png(n, 10, 16);
    }
    Png("comma.png", 5, 10);
    Png("minus.png", 8, 12);
    Png("plus.png", 9, 12);
    Png("colon.png", 6, 28);
    Png("mp_restmode_colon.png", 4, 16);
  }
};

// Picture names with the typo_ prefix and extension dropped: "07", ",", "-", ":".
std::string Shown(const std::vector<std::string>& names) {
  // The comma, signs and colons are matched by full name first. An apostrophe marks a digit from
  // the three-digit pattern: typo_001.png gives "1'", while typo_01.png gives "1". The length test
  // is needed because both names begin with typo_0.
  std::string out;
  for (const auto& n : names) {
    if (n == "comma.png") out += ",";
    else if (n == "minus.png") out += "-";
    else if (n == "plus.png") out += "+";
    else if (n == "colon.png" || n == "mp_restmode_colon.png") out += ":";
    else if (n.rfind("typo_0", 0) == 0 && n.size() == std::string("typo_000.png").size()) out += n.substr(7, 1) + "'";
    else out += n.substr(n.size() - 5, 1);
  }
  return out;
}

TEST_F(Numbers, ImageNumSpriteSignsAndThousands) {
  // An empty picture name leaves that mark out, so -5 without a minus picture shows as 5. Zero has
  // no sign, and commas part groups of three from the right: none in 100, two in 1234567.
  struct Case {
    int64_t value;
    const char* comma;
    const char* minus;
    const char* shown;
  } cases[] = {
      {-5, "", "minus.png", "-5"},      {-5, "", "", "5"},
      {1000, "comma.png", "", "1,000"}, {100, "comma.png", "", "100"},
      {1234567, "comma.png", "", "1,234,567"}, {0, "comma.png", "minus.png", "0"},
      {-1000, "comma.png", "minus.png", "-1,000"},
  };
  for (const Case& c : cases) {
    auto s = ImageNumSprite::create(c.value, "typo_%02d.png", c.comma, c.minus);
    EXPECT_EQ(Shown(s->GetPictureNames()), c.shown) << c.value;
  }
  auto plus = ImageNumSprite::create(0, "typo_%02d.png", "");
  // The plus picture is not a create() argument and takes effect when the content is made again; 3
  // gets the sign and 0 does not.
  plus->SetPlusPicture("plus.png");
  plus->MakeContent(3);
  EXPECT_EQ(Shown(plus->GetPictureNames()), "+3");
  plus->MakeContent(0);
  EXPECT_EQ(Shown(plus->GetPictureNames()), "0");
}

TEST_F(Numbers, ImageNumSpriteLaysOutLeftToRight) {
  auto s = ImageNumSprite::create(-1070, "typo_%02d.png", "comma.png", "minus.png");
  // - 1 , 0 7 0  ->  8 + 21 + 5 + 20 + 27 + 20
  EXPECT_EQ(s->getContentSize(), sc::Size(101, 30));
  const auto& kids = s->getChildren();
  ASSERT_EQ(kids.size(), 6u);
  // The running sum says where the next picture must start, so a gap or an overlap fails at the
  // picture where it occurs.
  float x = 0;
  for (const auto& k : kids) {
    EXPECT_EQ(k->getPositionX(), x);
    EXPECT_EQ(k->getAnchorPoint(), sc::Vec2(0, 0));
    x += k->getContentSize().width;
  }
  // Six children but four digits: the minus and the comma are not counted as digit sprites.
  EXPECT_EQ(s->GetDigitSprites().size(), 4u);
  // New content replaces the old children and shrinks the size to the single 7, 27 wide.
  s->MakeContent(7);
  EXPECT_EQ(s->getChildrenCount(), 1u);
  EXPECT_EQ(s->getContentSize(), sc::Size(27, 30));
}

TEST_F(Numbers, TimeNumSpriteModesAndTheHourBoundary) {
  // The digit 1 comes from the second, three-digit pattern and other digits from the first, so 75
  // s reads 01':1'5. Mode 0 shows seconds alone below a minute, mode 1 starts with minutes and
  // adds hours from 3600 s, and mode 2 shows hours even at zero. Negative times count as zero.
  struct Case {
    int64_t seconds;
    int mode;
    const char* shown;
  } cases[] = {
      {3599, 1, "59:59"}, {3600, 1, "01':00:00"}, {75, 1, "01':1'5"}, {0, 1, "00:00"},
      {3725, 1, "01':02:05"}, {5, 0, "05"}, {0, 0, "00"}, {75, 0, "01':1'5"},
      {0, 2, "00:00:00"}, {-4, 1, "00:00"}, {360000, 1, "1'00:00:00"},
  };
  for (const Case& c : cases) {
    auto s = TimeNumSprite::create(c.seconds, c.mode, "typo_%02d.png", "typo_%03d.png", "colon.png");
    EXPECT_EQ(Shown(s->GetPictureNames()), c.shown) << c.seconds << " mode " << c.mode;
  }
  auto s = TimeNumSprite::create(3599, 1, "typo_%02d.png", "typo_%03d.png", "colon.png");
  // 59:59 has no digit 1, so its width is the wide digits plus the colon: 25 + 29 + 6 + 25 + 29 =
  // 114.
  EXPECT_EQ(s->getContentSize(), sc::Size(25 + 29 + 6 + 25 + 29, 30));
}

TEST_F(Numbers, DigitalClockSpriteClampsAndShowsHours) {
  // Negative time is clamped to zero; the flag forces the hours to be shown even when they are
  // zero.
  auto c = DigitalClockSprite::create(-3, false);
  EXPECT_EQ(Shown(c->GetPictureNames()), "00:00");
  c = DigitalClockSprite::create(-3, true);
  EXPECT_EQ(Shown(c->GetPictureNames()), "00:00:00");
  c->Refresh(3 * 3600 + 61);
  EXPECT_EQ(Shown(c->GetPictureNames()), "03:01:01");
  // Without the flag the hours still appear once they are needed, and they grow to three digits at
  // 100.
  c = DigitalClockSprite::create(100 * 3600, false);
  EXPECT_EQ(Shown(c->GetPictureNames()), "100:00:00");
  c = DigitalClockSprite::create(65, false);
  // 65 s shows 01:05, four digits of 10 and a colon of 4, and every picture is centred on half the
  // height of 16.
  EXPECT_EQ(c->getContentSize(), sc::Size(4 * 10 + 4, 16));
  for (const auto& k : c->getChildren()) {
    EXPECT_EQ(k->getAnchorPoint(), sc::Vec2(0, 0.5f));
    EXPECT_EQ(k->getPositionY(), 8);
  }
}

TEST_F(Numbers, BadPatternsNameNoPicture) {
  // A pattern must hold exactly one integer conversion, and %% stands for a plain percent sign.
  // Other patterns give an empty name, which keeps a bad pattern away from the formatter.
  EXPECT_EQ(FormatDigitPicture("typo_%02d.png", 7), "typo_07.png");
  EXPECT_EQ(FormatDigitPicture("100%%_%d.png", 3), "100%_3.png");
  EXPECT_EQ(FormatDigitPicture("typo_%s.png", 7), "");
  EXPECT_EQ(FormatDigitPicture("typo_%d_%d.png", 7), "");
  EXPECT_EQ(FormatDigitPicture("typo.png", 7), "");
  auto s = ImageNumSprite::create(42, "typo_%s.png", "");
  // With no usable picture name the sprite is created all the same, but stays empty.
  EXPECT_EQ(s->getChildrenCount(), 0u);
}

}  // namespace
