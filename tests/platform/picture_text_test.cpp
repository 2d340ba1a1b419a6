// Pictures measured from PNG headers, sprite sheets, nine-slices, frame animations and text
// measured with FreeType on a real font.
#include <gtest/gtest.h>

#include "PngFixture.h"
#include "platform/core/Log.h"
#include "platform/scene/Animation.h"
#include "platform/scene/FontMetrics.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scale9Sprite.h"
#include "platform/scene/SceneTestKit.h"

using namespace varnok::scene;

namespace {

TEST(Pictures, PngHeaderGivesTheSizeAndBrokenHeadersAreRefused) {
  auto ok = ReadImageHeader(scenetest::PngBytes(300, 120));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->width, 300);
  EXPECT_EQ(ok->height, 120);
  std::string bytes = scenetest::PngBytes(300, 120);
  // A PNG holds its width and height in bytes 16 to 23, counted from 0, so 23 bytes lack the last
  // byte of the height.
  EXPECT_FALSE(ReadImageHeader(bytes.substr(0, 23)));            // truncated
  EXPECT_FALSE(ReadImageHeader(scenetest::PngBytes(0, 10)));     // empty picture
  // The largest signed 32-bit width is refused even with a height of only 2.
  EXPECT_FALSE(ReadImageHeader(scenetest::PngBytes(0x7fffffff, 2)));
  // Spoils the second byte of the PNG signature, which is a P.
  bytes[1] = 'Q';
  EXPECT_FALSE(ReadImageHeader(bytes));
  EXPECT_FALSE(ReadImageHeader(""));
}

TEST(Pictures, SpriteSizeIsInPointsAndAMissingFileGivesNoSprite) {
  testkit::Harness h;
  scenetest::AssetDir assets;
  assets.png("images/large/btn.png", 200, 80);
  // The sprite below is asked for by its bare file name, so it is found by way of this search
  // path.
  varnok::platform::Assets::Shared().AddSearchPath("images/large");
  std::vector<std::string> lines;
  varnok::platform::SetLogSink([&](const std::string& l) { lines.push_back(l); });
  auto s = Sprite::create("btn.png");
  auto missing = Sprite::create("nothere.png");
  // The sink writes into the local lines, so it is taken off before the first ASSERT, which could
  // leave the test early with the sink still referring to a dead vector.
  varnok::platform::SetLogSink({});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->getContentSize(), Size(200, 80));
  EXPECT_FALSE(missing);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("nothere.png"), std::string::npos);
  h.director()->setContentScaleFactor(0.5f);  // small screens: half-size pictures, same points
  // Points are pixels divided by the scale factor: 200 / 0.5 = 400 and 80 / 0.5 = 160. The sprite
  // is made anew so that it is measured under the new factor.
  EXPECT_EQ(Sprite::create("btn.png")->getContentSize(), Size(400, 160));
}

TEST(Pictures, SheetFramesNineSlicesAndAnimations) {
  testkit::Harness h;
  scenetest::AssetDir assets;
  assets.png("sheet.png", 256, 256);
  assets.write("sheet.json", R"({"meta":{"image":"sheet.png"},"frames":{
      "ComWaitWhite01.png":{"frame":{"x":0,"y":0,"w":40,"h":40}},
      "ComWaitWhite02.png":{"frame":{"x":40,"y":0,"w":40,"h":42},"sourceSize":{"w":44,"h":44}},
      "bad.png":{"frame":{"x":0,"y":0,"w":0,"h":4}}}})");
  assets.write("broken.json", "{\"meta\":");
  // The result is the number of frames taken in. The frame of width 0 is skipped without spoiling
  // the other two, and a broken or absent sheet gives 0.
  EXPECT_EQ(SpriteFrameCache::Shared().addSpriteFramesWithFile("sheet.json"), 2);
  EXPECT_EQ(SpriteFrameCache::Shared().addSpriteFramesWithFile("broken.json"), 0);
  EXPECT_EQ(SpriteFrameCache::Shared().addSpriteFramesWithFile("none.json"), 0);
  auto s = Sprite::createWithSpriteFrameName("ComWaitWhite02.png");
  ASSERT_TRUE(s);
  // The frame covers 40 x 42 of the sheet, but the sprite takes the sourceSize of 44 x 44, the
  // size before trimming.
  EXPECT_EQ(s->getContentSize(), Size(44, 44));
  EXPECT_FALSE(Sprite::createWithSpriteFrameName("bad.png"));

  auto nine = Scale9Sprite::createWithSpriteFrameName("ComWaitWhite01.png");
  ASSERT_TRUE(nine);
  nine->setPreferredSize(Size(300, 50));
  EXPECT_EQ(nine->getContentSize(), Size(300, 50));
  // Stretching changes the content size only; the original size is still that of the 40 x 40
  // frame.
  EXPECT_EQ(nine->getOriginalSize(), Size(40, 40));
  auto copy = nine->clone();
  EXPECT_EQ(copy->getContentSize(), Size(300, 50));

  Scene* scene = h.runEmptyScene();
  auto sprite = Sprite::createWithSpriteFrameName("ComWaitWhite01.png");
  scene->addChild(sprite);
  // The frames run 02 and then 01, while the sprite starts on 01, so the first check below passes
  // only if the animation has really set a frame.
  std::vector<SpriteFramePtr> frames{
      SpriteFramePtr(SpriteFrameCache::Shared().getSpriteFrameByName("ComWaitWhite02.png"), true),
      SpriteFramePtr(SpriteFrameCache::Shared().getSpriteFrameByName("ComWaitWhite01.png"), true)};
  auto anim = Animate::create(Animation::create(frames, 0.1f));
  sprite->runAction(anim);
  h.advance(0.05f);
  EXPECT_EQ(sprite->getSpriteFrame(), frames[0].get());
  // Each frame lasts 0.1 s: the first check at 0.05 s falls in frame 0, and this step leads to
  // 0.15 s, in frame 1.
  h.advance(0.1f);
  EXPECT_EQ(sprite->getSpriteFrame(), frames[1].get());
}

TEST(Text, WidthsComeFromTheFontFile) {
  testkit::Harness h;
  auto font = OpenTrueTypeFont(scenetest::kSystemFont, 40);
  ASSERT_TRUE(font) << "fonts-nanum is needed";
  const float a = font->advance(U'A');
  const float i = font->advance(U'i');
  EXPECT_GT(a, 10.f);
  EXPECT_LT(i, a);  // a proportional font
  auto label = Label::createWithTTF("AAAA", scenetest::kSystemFont, 40);
  EXPECT_NEAR(label->getContentSize().width, font->lineWidth(U"AAAA"), 1e-3);
  EXPECT_NEAR(label->getContentSize().height, font->lineHeight(), 1e-3);
  auto big = Label::createWithTTF("AAAA", scenetest::kSystemFont, 80);
  // Twice the font size gives about twice the width; the margin leaves room for advances that do
  // not scale exactly.
  EXPECT_NEAR(big->getContentSize().width / label->getContentSize().width, 2.0, 0.1);
  auto hangul = Label::createWithTTF("\xEA\xB0\x80\xEB\x82\x98", scenetest::kSystemFont, 40);
  EXPECT_GT(hangul->getContentSize().width, 40.f);
}

TEST(Text, WrapsInAWidthAndAlignsInTheBox) {
  testkit::Harness h;
  const std::string text = "one two three four five six seven eight nine ten";
  auto wide = Label::createWithTTF(text, scenetest::kSystemFont, 30);
  // A height of 0 leaves the box open: the width of 300 wraps the text, and the height follows
  // from the number of lines.
  auto boxed = Label::createWithTTF(text, scenetest::kSystemFont, 30, Size(300, 0),
                                    TextHAlignment::Center);
  ASSERT_EQ(wide->getStringNumLines(), 1);
  EXPECT_GT(boxed->getStringNumLines(), 1);
  EXPECT_EQ(boxed->getContentSize().width, 300.f);
  EXPECT_NEAR(boxed->getContentSize().height,
              boxed->getLineHeight() * static_cast<float>(boxed->getStringNumLines()), 1e-3);
  for (const auto& line : boxed->getLines()) {
    EXPECT_LE(line.width, 300.f) << line.text;
    EXPECT_NEAR(line.x, (300.f - line.width) / 2, 1e-3);
    EXPECT_NE(line.text.back(), ' ');
  }
  // A word wider than the box is cut by characters; a newline always breaks.
  auto cut = Label::createWithTTF("WWWWWWWWWWWWWWWWWWWW\nx", scenetest::kSystemFont, 30, Size(100, 0));
  // The newline accounts for one break only, so a third line shows that the run of W was itself
  // cut.
  EXPECT_GT(cut->getStringNumLines(), 2);
  for (const auto& line : cut->getLines()) EXPECT_LE(line.width, 100.f);
  // A fixed box keeps its size; the text block is measured apart.
  auto fixed = Label::createWithTTF(text, scenetest::kSystemFont, 30, Size(600, 400));
  EXPECT_EQ(fixed->getContentSize(), Size(600, 400));
  EXPECT_LT(fixed->getTextSize().height, 400.f);
}

// Japanese and Chinese lines never begin with a mark that cannot start a line (ー, small kana,
// closing punctuation) nor end with an opening bracket; Latin words stay whole.
TEST(Text, CjkLinesKeepTheLineBreakingProhibitions) {
  testkit::Harness h;
  const std::u32string noStart =
      U"ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ。、，．・：；？！」』）】〕〉》";
  const std::u32string noEnd = U"「『（【〔〈《";
  // One CJK character is 10 wide, a Latin one 5.
  auto font = EstimatedFont(10);
  const std::u32string texts[] = {
      U"新しいメールが届きました。確認してください。",
      U"次は「メール」です。チェックインしてから、「ショップ」へ行ってください！",
      U"你好，世界。請稍候（約三分）再試一次：好嗎？",
      U"Send mail ログインしてください。OK? (yes) 『テスト』ゲーム",
  };
  for (const auto& text : texts) {
    // From 40 on every glued run (「ショッ) fits a line; narrower boxes cut such runs by characters.
    for (float width = 40; width <= 120; width += 10) {
      const auto lines = WrapText(text, *font, width);
      std::u32string joined;
      for (size_t i = 0; i < lines.size(); ++i) {
        const std::string shown = EncodeUtf8(lines[i]) + " (width " + std::to_string(int(width)) + ")";
        // An ASSERT rather than an EXPECT, because front() and back() below are undefined on an
        // empty string.
        ASSERT_FALSE(lines[i].empty()) << shown;
        EXPECT_LE(font->lineWidth(lines[i]), width) << shown;
        // The first line is exempt here, and the last line from the check on endings, since no
        // break was made at those places.
        if (i > 0) {
          EXPECT_EQ(noStart.find(lines[i].front()), std::u32string::npos) << "starts: " << shown;
        }
        if (i + 1 < lines.size()) {
          EXPECT_EQ(noEnd.find(lines[i].back()), std::u32string::npos) << "ends: " << shown;
        }
        joined += lines[i];
      }
      // Wrapping may drop blanks at a break, so both texts are compared without them; any other
      // character lost, doubled or moved still shows.
      std::u32string compact;
      for (char32_t c : text)
        if (c != U' ') compact += c;
      std::u32string joinedCompact;
      for (char32_t c : joined)
        if (c != U' ') joinedCompact += c;
      EXPECT_EQ(EncodeUtf8(joinedCompact), EncodeUtf8(compact));
      // The longest of these, (yes), is 5 characters of width 5, 25 in all, so it fits even the
      // narrowest box of 40 and need not be cut.
      for (const char* word : {"Send", "mail", "OK?", "(yes)"}) {
        if (EncodeUtf8(text).find(word) == std::string::npos) continue;
        bool whole = false;
        for (const auto& line : lines) whole = whole || EncodeUtf8(line).find(word) != std::string::npos;
        EXPECT_TRUE(whole) << word << " was cut at width " << width;
      }
    }
  }
  // What a person reads in a label on the real font: "メール" is never split as "メ|ール".
  const std::string wide = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  auto real = OpenTrueTypeFont(wide, 30);
  ASSERT_TRUE(real) << "fonts-wqy-microhei is needed";
  // Room for four characters and a little more. Filling the line would leave ー to start the next
  // one, so メ moves down with it and the first line keeps three characters.
  const float room = real->lineWidth(U"新しいメ") + 1;
  auto label = Label::createWithTTF("新しいメール", wide, 30, Size(room, 0));
  ASSERT_EQ(label->getStringNumLines(), 2);
  EXPECT_EQ(label->getLines()[0].text, "新しい");
  EXPECT_EQ(label->getLines()[1].text, "メール");
  auto dot = Label::createWithTTF("確認しました。次へ", wide, 30, Size(real->lineWidth(U"確認しました") + 1, 0));
  ASSERT_GE(dot->getStringNumLines(), 2);
  // The room ends just before the full stop, which may not start a line, so the た in front of it
  // moves down too. Calling rfind with position 0 tests only the beginning of the line.
  EXPECT_EQ(dot->getLines()[1].text.rfind("た。", 0), 0u) << dot->getLines()[1].text;
  // The cache is shared, so the fonts opened here are dropped instead of being left to later
  // tests.
  FontCache::Shared().clear();
}

TEST(Text, BitmapFontsAndMissingFontsAreMeasured) {
  testkit::Harness h;
  scenetest::AssetDir assets;
  assets.write("imagefont/num.fnt",
               "info face=\"num\" size=32\ncommon lineHeight=40 base=30 scaleW=256 scaleH=256\n"
               "char id=48 x=0 y=0 width=20 height=30 xoffset=0 yoffset=0 xadvance=22\n"
               "char id=49 x=20 y=0 width=10 height=30 xoffset=0 yoffset=0 xadvance=12\n"
               "kerning first=49 second=48 amount=-2\n");
  auto label = Label::createWithBMFont("imagefont/num.fnt", "100");
  // The xadvance values are summed, not the glyph widths: the 1 gives 12, kerning between 1 and 0
  // takes back 2, and each 0 gives 22, which makes 54. The height is the lineHeight of 40.
  EXPECT_EQ(label->getContentSize(), Size(12 - 2 + 22 + 22, 40));
  std::vector<std::string> lines;
  varnok::platform::SetLogSink([&](const std::string& l) { lines.push_back(l); });
  auto missing = Label::createWithTTF("abc", "fonts/none.ttf", 20);
  varnok::platform::SetLogSink({});
  EXPECT_GT(missing->getContentSize().width, 0.f);
  // The label is still made and has a width, and the absent font is reported exactly once.
  EXPECT_EQ(lines.size(), 1u);
  FontCache::Shared().clear();
}

}  // namespace
