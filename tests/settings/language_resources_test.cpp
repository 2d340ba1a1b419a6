// Language-dependent folders, fonts and language groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/AppIni.h"
#include "settings/Language.h"

namespace {

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { AppIni::resetInstance(); }
  void TearDown() override { AppIni::resetInstance(); }
  static void Use(const std::string& code) { AppIni::getInstance()->SetLanguage(code); }
};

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

}  // namespace
