// Language-dependent folders, fonts and language groups.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/scene/FontMetrics.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrame.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"
#include "settings/Language.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using varnok::platform::Assets;

namespace {

// The functions under test take the language from the AppIni singleton, not from an argument. The
// fixture therefore resets that instance before and after each test, so that a language chosen by
// Use does not leak into the next one.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { AppIni::resetInstance(); }
  void TearDown() override { AppIni::resetInstance(); }
  static void Use(const std::string& code) { AppIni::getInstance()->SetLanguage(code); }
};

// The whole code has to match: "zh" and "kor" resemble supported codes but still get the "en"
// folder, as does an empty code.
TEST_F(LanguageTest, PictureFolders) {
  struct Case {
    const char* code;
    const char* folder;
  } cases[] = {{"ko", "ko"}, {"ja", "ja"},   {"zhrtw", "zhrtw"}, {"zhrcn", "zhrcn"}, {"en", "en"},
               {"pt", "en"}, {"th", "en"},   {"zh", "en"},       {"kor", "en"},      {"", "en"}};
  for (const Case& c : cases) {
    Use(c.code);
    EXPECT_EQ(GetResourceByLanguage(), c.folder) << c.code;
  }
}

TEST_F(LanguageTest, EastAsianLanguagesByTheirFirstTwoCharacters) {
  // Unlike the picture folders, only the start of the code counts here, so "jax" passes as "ja",
  // while "k" is too short to match.
  struct Case {
    const char* code;
    bool eastAsian;
  } cases[] = {{"ko", true}, {"ja", true},  {"zhrcn", true}, {"zhrtw", true}, {"en", false},
               {"th", false}, {"k", false}, {"", false},      {"jax", true}};
  for (const Case& c : cases) {
    Use(c.code);
    EXPECT_EQ(CheckEastAsiaLanguage(), c.eastAsian) << c.code;
  }
}

TEST_F(LanguageTest, DefaultFontByLanguage) {
  struct Case {
    const char* code;
    const char* font;
  } cases[] = {{"ko", "fonts/NanumBarunGothicBold.ttf"}, {"en", "fonts/NanumBarunGothicBold.ttf"},
               {"ja", "fonts/arial.ttf"},                {"zhrcn", "fonts/arial.ttf"},
               {"zhrtw", "fonts/arial.ttf"},             {"pt", "fonts/arial.ttf"}};
  for (const Case& c : cases) {
    // The language is passed directly here, so Use is not needed. The choice must be visible both
    // through the free function and through AppIni.
    SetDefaultFontNameByLanguage(c.code);
    EXPECT_EQ(GetDefaultFontName(), c.font) << c.code;
    EXPECT_EQ(AppIni::getInstance()->GetDefaultFontName(), c.font) << c.code;
  }
}

TEST_F(LanguageTest, BothFontsAreShipped) {
  for (const char* font : {"fonts/NanumBarunGothicBold.ttf", "fonts/arial.ttf"}) {
    std::filesystem::path path = std::filesystem::path(VARNOK_SOURCE_DIR) / "assets" / font;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path << " (run scripts/install-deps)";
  }
}

// The smallest file the engine reads as a PNG of the given size (signature and IHDR).
std::string PngHeader(uint32_t w, uint32_t h) {
  // Lengths are given explicitly because the later pieces contain zero bytes, which would cut a
  // plain C string short. The 0x0d below is the IHDR data length: 4 bytes of width, 4 of height
  // and 5 of format fields make 13.
  std::string b("\x89PNG\r\n\x1a\n", 8);
  b += std::string("\0\0\0\x0d", 4) + "IHDR";
  for (uint32_t v : {w, h}) {
    // PNG stores numbers with the highest byte first, so a width of 120 becomes 00 00 00 78.
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  // The five bytes are bit depth 8, colour type 6 (RGBA) and zero for compression, filter and
  // interlace. Four zero bytes fill the place of the checksum.
  b += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
  return b;
}

// Replaces the asset root with a scratch tree of tiny pictures. Files that could be confused with
// each other have different widths, so the width of a sprite tells which file was picked.
class LanguagePictures : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    dir_ = varnok::testsupport::ScratchDir("varnok-langpics");
    // Root and search paths belong to the shared Assets object, so they are saved before being
    // changed and TearDown can put them back.
    savedRoot_ = Assets::Shared().Root();
    savedPaths_ = Assets::Shared().SearchPaths();
    Assets::Shared().SetRoot(dir_);
    Assets::Shared().SetSearchPaths({});
    // Pictures are cached across tests, so one loaded earlier under the same name could otherwise
    // answer in place of the files written below.
    varnok::scene::ImageCache::Shared().clear();
    Picture("btn_save.png", 100, 40);
    Picture("ko/btn_save.png", 120, 40);
    Picture("en/btn_ok.png", 90, 30);
    Picture("btn_ok.png", 80, 30);
    Picture("kr.png", 30, 20);
    Picture("tw.png", 31, 20);
    Picture("tw2.png", 32, 20);
    AppUserInfo::getInstance()->Country = "kr";
  }
  void TearDown() override {
    varnok::scene::ImageCache::Shared().clear();
    // Only one test adds this frame, but removing it here also covers the case where that test
    // stops early at a failed assertion.
    varnok::scene::SpriteFrameCache::Shared().removeSpriteFrameByName("ja/sheet_only.png");
    Assets::Shared().SetRoot(savedRoot_);
    Assets::Shared().SetSearchPaths(savedPaths_);
    AppUserInfo::getInstance()->Country.clear();
    std::error_code ec;
    // With the error_code overload, a folder that cannot be removed does not throw out of
    // TearDown.
    fs::remove_all(dir_, ec);
    LanguageTest::TearDown();
  }
  void Picture(const std::string& name, uint32_t w, uint32_t h) {
    // An output stream does not create folders, so "ko" and "en" must exist before their files are
    // opened.
    fs::create_directories((fs::path(dir_) / name).parent_path());
    std::ofstream(fs::path(dir_) / name, std::ios::binary) << PngHeader(w, h);
  }
  std::string dir_;
  std::string savedRoot_;
  std::vector<std::string> savedPaths_;
};

TEST_F(LanguagePictures, LanguagePicturesFallBackToTheCommonOne) {
  struct Case {
    const char* language;
    const char* name;
    const char* chosen;
    float width;
  } cases[] = {
      {"ko", "btn_save.png", "ko/btn_save.png", 120},
      {"ja", "btn_save.png", "btn_save.png", 100},
      {"pt", "btn_save.png", "btn_save.png", 100},  // "pt" uses the folder "en", which lacks it
      {"pt", "btn_ok.png", "en/btn_ok.png", 90},
      {"en", "btn_ok.png", "en/btn_ok.png", 90},
  };
  // Both the chosen name and the loaded sprite are checked. "btn_ok.png" exists in "en" at width
  // 90 and in the root at width 80, so 90 proves that the language folder is tried first.
  for (const Case& c : cases) {
    Use(c.language);
    EXPECT_EQ(GetImageNameByLang(c.name), c.chosen) << c.language << " " << c.name;
    varnok::scene::SpritePtr sprite = MakeSpriteByLang(c.name);
    ASSERT_FALSE(sprite.isNull()) << c.language << " " << c.name;
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, c.width) << c.language << " " << c.name;
  }
  Use("ko");
  // Neither the "ko" folder nor the root has this picture, so the fallback ends in a null sprite.
  EXPECT_TRUE(MakeSpriteByLang("missing.png").isNull());
}

TEST_F(LanguagePictures, ALanguageFrameOfASpriteSheetCounts) {
  varnok::scene::SpriteFramePtr frame = varnok::scene::SpriteFrameFromFile("btn_ok.png");
  ASSERT_FALSE(frame.isNull());
  // No file "ja/sheet_only.png" exists on disk. The name is known to the frame cache alone, so the
  // lookup has to ask that cache as well as the file system.
  varnok::scene::SpriteFrameCache::Shared().addSpriteFrame(frame.get(), "ja/sheet_only.png");
  Use("ja");
  EXPECT_EQ(GetImageNameByLang("sheet_only.png"), "ja/sheet_only.png");
  EXPECT_FALSE(MakeSpriteByLang("sheet_only.png").isNull());
}

TEST_F(LanguagePictures, TheTaiwanFlagForUsersInChina) {
  struct Case {
    const char* country;
    const char* code;
    float width;
  } cases[] = {{"kr", "tw", 31}, {"cn", "tw", 32}, {"cn", "kr", 30}, {"tw", "tw", 31}};
  for (const Case& c : cases) {
    AppUserInfo::getInstance()->Country = c.country;
    varnok::scene::SpritePtr flag = GetNationFlagSprite(std::string(c.code));
    ASSERT_FALSE(flag.isNull()) << c.country << " " << c.code;
    EXPECT_FLOAT_EQ(flag->getContentSize().width, c.width) << c.country << " " << c.code;
    // The same answer is expected whether the code comes as std::string, const char* or, from
    // data() below, char*.
    EXPECT_FLOAT_EQ(GetNationFlagSprite(c.code)->getContentSize().width, c.width);
    std::string copy = c.code;
    EXPECT_FLOAT_EQ(GetNationFlagSprite(copy.data())->getContentSize().width, c.width);
  }
  EXPECT_TRUE(GetNationFlagSprite("xx").isNull());
  // The code itself is checked, not just whether a file exists: "en/../kr" would otherwise lead to
  // the kr.png in the root, since the "en" folder is there.
  for (const char* bad : {"../kr", "en/../kr", "", "k r"}) EXPECT_TRUE(GetNationFlagSprite(bad).isNull()) << bad;
  // The cast selects the pointer form explicitly. A null code gives a null sprite.
  EXPECT_TRUE(GetNationFlagSprite(static_cast<const char*>(nullptr)).isNull());
}

TEST_F(LanguageTest, WideNodesShrinkToTheirRoom) {
  struct Case {
    float width, height, limit;
    float scaleByWidth, scaleByHeight;
  } cases[] = {
      {400, 100, 300, 0.75f, 1.0f},  // a label 400 wide limited to 300
      {200, 100, 300, 1.0f, 1.0f},   // narrower: keeps its scale
      {300, 600, 300, 1.0f, 0.5f},   // exactly at the limit counts
      {0, 0, 300, 1.0f, 1.0f},
      {400, 400, 0, 1.0f, 1.0f},     // no room given: nothing to fit
  };
  // The scale is limit / size once the size reaches the limit, and is applied to both axes: 300 /
  // 400 gives 0.75 and 300 / 600 gives 0.5. Width and height are tried on separate nodes so that
  // the first scale cannot affect the second result.
  for (const Case& c : cases) {
    Poco::AutoPtr<varnok::scene::Node> a = varnok::scene::Node::create();
    a->setContentSize(varnok::scene::Size(c.width, c.height));
    SetRatioWidthByLanguage(a.get(), c.limit);
    EXPECT_FLOAT_EQ(a->getScaleX(), c.scaleByWidth) << c.width << " / " << c.limit;
    EXPECT_FLOAT_EQ(a->getScaleY(), c.scaleByWidth) << "uniform";
    Poco::AutoPtr<varnok::scene::Node> b = varnok::scene::Node::create();
    b->setContentSize(varnok::scene::Size(c.width, c.height));
    SetRatioHeightByLanguage(b.get(), c.limit);
    EXPECT_FLOAT_EQ(b->getScaleY(), c.scaleByHeight) << c.height << " / " << c.limit;
    EXPECT_FLOAT_EQ(b->getScaleX(), c.scaleByHeight) << "uniform";
  }
  // A null node must be accepted and ignored; reaching the end without a crash is the check.
  SetRatioWidthByLanguage(nullptr, 100);
  SetRatioHeightByLanguage(nullptr, 100);
}

TEST_F(LanguageTest, ATranslatedLabelIsMeasuredAndShrunk) {
  // The real font and the real texts: a long label limited to 300 points.
  SetDefaultFontNameByLanguage("ja");
  auto label = varnok::scene::Label::createWithTTF("メンテナンスのためサービスを停止しています", GetDefaultFontName(), 40);
  ASSERT_FALSE(label.isNull());
  // Makes sure the text really is too wide; otherwise the label would keep its scale and the next
  // check would say nothing about shrinking.
  EXPECT_GT(label->getContentSize().width, 300.0f);
  SetRatioWidthByLanguage(label.get(), 300);
  // The content size stays unscaled, so it is multiplied by the scale to get the width on screen.
  EXPECT_NEAR(label->getContentSize().width * label->getScale(), 300.0f, 0.01f);
}

// Each shipped font has the glyphs of the languages that use it.
TEST(LanguageFonts, TheFontsCoverTheirLanguages) {
  struct Case {
    const char* font;
    // The arial.ttf row mixes kana with different forms of Chinese characters, such as U+56FD and
    // U+570B, because Japanese and both Chinese catalogues draw with that font. A row must not be
    // empty, since its last entry is also measured below.
    std::vector<char32_t> codepoints;
  } cases[] = {
      {"fonts/NanumBarunGothicBold.ttf", {U'A', U'z', U'0', U'\uD55C', U'\uAE00'}},  // Latin, Hangul
      {"fonts/arial.ttf", {U'A', U'\u3042', U'\u30AB', U'\u4E2D', U'\u56FD', U'\u9AD4', U'\u570B'}},
  };
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const Case& c : cases) {
    fs::path path = fs::path(VARNOK_SOURCE_DIR) / "assets" / c.font;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
    for (char32_t cp : c.codepoints) {
      // FreeType returns glyph index 0 for a character the font does not map, so any other index
      // means a glyph exists.
      EXPECT_NE(FT_Get_Char_Index(face, cp), 0u) << c.font << " lacks U+" << std::hex << static_cast<uint32_t>(cp);
    }
    // A face belongs to its library and has to be released before the library is closed.
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  // The engine's own font loader opens them too.
  for (const Case& c : cases) {
    // Having a glyph in FreeType is not enough: the scene's loader must also open the file and
    // give the row's last character a positive advance.
    auto metrics = varnok::scene::OpenTrueTypeFont((fs::path(VARNOK_SOURCE_DIR) / "assets" / c.font).string(), 40);
    ASSERT_TRUE(metrics) << c.font;
    EXPECT_TRUE(metrics->isReal()) << c.font;
    EXPECT_GT(metrics->advance(c.codepoints.back()), 0.0f) << c.font;
  }
}

// Every character of every shipped text has a glyph in the font its language draws with, so
// no text shows an empty box where a character should be.
TEST(LanguageFonts, EveryCatalogueTextHasItsGlyphs) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const char* lang : {"ko", "ja", "zhrcn", "zhrtw", "en"}) {
    // The font is chosen by the same function that the settings code offers, so a changed
    // language-to-font mapping is followed here without editing the test.
    SetDefaultFontNameByLanguage(lang);
    const fs::path font = fs::path(VARNOK_SOURCE_DIR) / "assets" / GetDefaultFontName();
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, font.c_str(), 0, &face), 0) << font;
    for (const char* kind : {"messages", "error"}) {
      const fs::path file = fs::path(VARNOK_SOURCE_DIR) / "assets" / (std::string(lang) + "." + kind + ".properties");
      std::ifstream in(file);
      ASSERT_TRUE(in) << file;
      std::string line;
      while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        // Blank lines, comments and lines without an equals sign carry no text to draw.
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        // The key ends at the first blank or equals sign and only serves the failure message. The
        // text is everything after the first equals sign, so further ones inside it are kept and
        // checked too.
        const std::string key = line.substr(0, line.find_first_of(" =")), text = line.substr(eq + 1);
        for (size_t i = 0; i < text.size();) {
          // UTF-8 decoding of the catalogue's own (valid) text.
          const unsigned char b = static_cast<unsigned char>(text[i]);
          // The first byte tells the length of the sequence: below 0x80 one byte, below 0xE0 two,
          // below 0xF0 three, otherwise four.
          const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
          // The mask drops the length bits of the first byte, and each following byte adds six
          // bits. For E3 81 82, n is 3 and the mask 0x0F, which leaves 3; adding 1 gives 0xC1 and
          // adding 2 gives U+3042.
          char32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
          for (int k = 1; k < n && i + static_cast<size_t>(k) < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
          i += static_cast<size_t>(n);
          // Control characters such as a tab or a carriage return at the line end are not drawn
          // and need no glyph.
          if (cp < 0x20) continue;
          EXPECT_NE(FT_Get_Char_Index(face, cp), 0u)
              << lang << " " << key << ": U+" << std::hex << static_cast<uint32_t>(cp) << " is not in " << GetDefaultFontName();
        }
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

}  // namespace
