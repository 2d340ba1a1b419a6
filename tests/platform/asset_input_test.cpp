// Asset files are outside input: broken or hostile pictures, font descriptions, sheets and
// texts give a clear refusal, never a crash or a read outside the bytes.
#include <gtest/gtest.h>

#include <random>

#include "PngFixture.h"
#include "platform/scene/FontMetrics.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneTestKit.h"
#include "platform/scene/Sprite.h"

using namespace varnok::scene;

namespace {

std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(byte(rng));
  return s;
}

TEST(AssetInput, EveryPrefixAndMutationOfAnImageHeaderIsSafe) {
  const std::string png = scenetest::PngBytes(64, 32);
  for (size_t n = 0; n < png.size(); ++n) {
    auto r = ReadImageHeader(png.substr(0, n));
    if (n < 24) {
      EXPECT_FALSE(r) << n;
    }
  }
  // A JPEG whose markers run off the end, and one with a zero-length segment.
  EXPECT_FALSE(ReadImageHeader(std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)));
  EXPECT_FALSE(ReadImageHeader(std::string("\xFF\xD8\xFF\xE0\x00\x00\x00\x00\x00\x00\x00\x00", 12)));
  const std::string jpeg("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x20\x00\x40\x03\x01\x22\x00", 15);
  auto j = ReadImageHeader(jpeg);
  ASSERT_TRUE(j);
  EXPECT_EQ(j->width, 64);
  EXPECT_EQ(j->height, 32);
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string m = i % 2 ? png : jpeg;
    for (int k = 0; k < 3; ++k) m[rng() % m.size()] = static_cast<char>(rng());
    auto r = ReadImageHeader(m);
    if (r) {
      EXPECT_GT(r->width, 0);
      EXPECT_GT(r->height, 0);
    }
    ReadImageHeader(RandomBytes(rng, rng() % 64));
  }
}

TEST(AssetInput, BrokenFontsSheetsAndTextsAreRefused) {
  testkit::Harness h;
  scenetest::AssetDir assets;
  std::mt19937 rng(11);
  assets.write("fonts/garbage.ttf", RandomBytes(rng, 4096));
  assets.write("imagefont/garbage.fnt", RandomBytes(rng, 4096));
  assets.write("imagefont/huge.fnt",
               "common lineHeight=40\nchar id=99999999 xadvance=5\nchar id=-4 xadvance=5\n"
               "char id=65 xadvance=12\nkerning first=65 second=99999999999 amount=3\n");
  assets.png("sheet.png", 128, 128);
  assets.write("typed.json", R"({"meta":{"image":"sheet.png"},"frames":{"a":{"frame":"x"},
      "b":{"frame":{"x":"1","y":0,"w":4,"h":4}},"c":{"frame":{"x":0,"y":0,"w":8,"h":8}}}})");
  assets.write("noimage.json", R"({"meta":{"image":"missing.png"},"frames":{}})");
  assets.write("array.json", "[1,2,3]");
  assets.png("fake.png", 1, 1);
  assets.write("fake.png", "not a picture at all");

  EXPECT_FALSE(OpenTrueTypeFont(assets.path() + "/fonts/garbage.ttf", 20));
  EXPECT_FALSE(OpenBitmapFont(assets.path() + "/imagefont/garbage.fnt", 1));
  auto label = Label::createWithTTF("text", "fonts/garbage.ttf", 20);
  EXPECT_GT(label->getContentSize().width, 0);  // estimated, with a log line
  auto big = Label::createWithBMFont("imagefont/huge.fnt", "AA");
  EXPECT_EQ(big->getContentSize(), Size(24, 40));
  EXPECT_LE(SpriteFrameCache::Shared().addSpriteFramesWithFile("typed.json"), 2);
  EXPECT_EQ(SpriteFrameCache::Shared().addSpriteFramesWithFile("noimage.json"), 0);
  EXPECT_EQ(SpriteFrameCache::Shared().addSpriteFramesWithFile("array.json"), 0);
  EXPECT_FALSE(Sprite::create("fake.png"));

  for (int i = 0; i < 300; ++i) {
    const std::string text = RandomBytes(rng, rng() % 40);
    const std::u32string cps = DecodeUtf8(text);
    EXPECT_LE(cps.size(), text.size());
    auto l = Label::createWithTTF(text, scenetest::kSystemFont, 24, Size(80, 0));
    for (const auto& line : l->getLines()) EXPECT_LE(line.width, 80.f + 24.f);
  }
  FontCache::Shared().clear();
}

TEST(AssetInput, ASheetThatFailsPartWayAddsNoFrame) {
  testkit::Harness h;
  scenetest::AssetDir assets;
  assets.png("sheet.png", 128, 128);
  const std::string good = R"("a":{"frame":{"x":0,"y":0,"w":4,"h":4}})";
  // Each sheet holds a good frame "a" before a broken one.
  const char* broken[] = {
      R"("b":{"frame":{"x":0,"w":4,"h":4}})",                                  // no y
      R"("b":{"frame":{"x":0,"y":0,"w":{},"h":4}})",                            // w not a number
      R"("b":{"frame":{"x":0,"y":0,"w":4,"h":4},"sourceSize":{"w":4}})",        // no source h
      R"("b":{"frame":{"x":"left","y":0,"w":4,"h":4}})",                       // x not a number
  };
  auto& cache = SpriteFrameCache::Shared();
  for (const char* b : broken) {
    cache.removeSpriteFrames();
    assets.write("part.json", std::string(R"({"meta":{"image":"sheet.png"},"frames":{)") + good +
                                  "," + b + "}}");
    EXPECT_EQ(cache.addSpriteFramesWithFile("part.json"), 0) << b;
    EXPECT_EQ(cache.size(), 0u) << b;
    EXPECT_EQ(cache.getSpriteFrameByName("a"), nullptr) << b;
  }
  assets.write("whole.json", std::string(R"({"meta":{"image":"sheet.png"},"frames":{)") + good + "}}");
  EXPECT_EQ(cache.addSpriteFramesWithFile("whole.json"), 1);
  EXPECT_NE(cache.getSpriteFrameByName("a"), nullptr);
  cache.removeSpriteFrames();
}

}  // namespace

// Broken UTF-8 from outside: each broken sequence is one replacement character and the text
// after it survives.
TEST(AssetInput, BrokenUtf8KeepsTheTextAfterIt) {
  const struct {
    const char* bytes;
    std::u32string want;
  } cases[] = {
      {"\xE3" "a", U"\uFFFD" "a"},               // lead byte of three, cut by an ASCII byte
      {"a\xE3\x81", U"a\uFFFD"},                 // cut by the end of the text
      {"\xF0\x9F\x98" "b", U"\uFFFD" "b"},       // four-byte lead with two of three following
      {"\x80" "c", U"\uFFFD" "c"},               // a stray continuation byte
      {"\xED\x95\x9C" "\xEA\xB8\x80", U"\uD55C\uAE00"},  // whole Hangul stays whole
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.want) << c.bytes;
}
