// Fitting a text into its room keeps it readable: a text that fits is left alone, a longer one
// shrinks to the readable minimum at most and is then cut with "…" so that it fits (one line
// by width, a wrapped text by height), whatever its script.
#include <gtest/gtest.h>

#include "platform/scene/FontMetrics.h"
#include "platform/scene/Readability.h"
#include "platform/scene/SceneTestKit.h"
#include "ui/TextFit.h"

using namespace varnok::scene;
namespace tk = varnok::scene::testkit;

namespace {

const char* kFont = "/usr/share/fonts/truetype/nanum/NanumBarunGothicBold.ttf";

TEST(TextFit, ALineShrinksToTheMinimumThenIsCut) {
  tk::Harness h;
  struct Case {
    const char* text;
    float width;
    bool cut;
  };
  const Case cases[] = {
      {"Baduk Class A", 400, false},                                 // fits as it is
      {"Saturday Juniors", 260, false},                              // shrinks a little
      {"Advanced Dan Group of the Saturday Morning Academy", 300, true},
      {"토요일 오전 고급 유단자 반 학생들의 모임", 300, true},
      {"土曜日午前の上級有段者クラスの生徒たち", 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto label = Label::createWithTTF(c.text, kFont, 36);
    EXPECT_EQ(FitLineWidth(label.get(), c.width), c.cut);
    EXPECT_LE(label->getContentSize().width * label->getScaleX(), c.width + 0.5f);
    EXPECT_GE(36 * label->getScaleY(), kMinReadableTextPoints - 0.01f);
    EXPECT_FLOAT_EQ(label->getScaleX(), label->getScaleY());
    const std::string shown = label->getString();
    if (c.cut) {
      EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
      EXPECT_EQ(std::string(c.text).rfind(shown.substr(0, shown.size() - 3), 0), 0u);
    } else {
      EXPECT_EQ(shown, c.text);
    }
  }
}

TEST(TextFit, AWrappedTextTakesASmallerFontThenIsCut) {
  tk::Harness h;
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "Your e-mail address is needed to recover a lost password. ";
  struct Case {
    std::string text;
    bool cut;
  };
  const Case cases[] = {{"A short notice.", false}, {longText.substr(0, 300), false}, {longText, true}};
  for (const Case& c : cases) {
    auto label = Label::createWithTTF(c.text, kFont, 44, Size(600, 0), TextHAlignment::Center,
                                      TextVAlignment::Center);
    EXPECT_EQ(FitWrappedText(label.get(), 400), c.cut) << c.text.size();
    EXPECT_LE(label->getTextSize().height, 400.f);
    EXPECT_GE(label->getFontSize(), kMinReadableTextPoints);
    if (c.cut) EXPECT_EQ(label->getString().substr(label->getString().size() - 3), "\u2026");
  }
}

}  // namespace
