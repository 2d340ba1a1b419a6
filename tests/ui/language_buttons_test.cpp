// The language variants of the button factories choose the language folder's picture when
// it exists, else the common one, and otherwise build the same buttons as the factories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/scene/ImageCache.h"
#include "platform/scene/ScrollView.h"
#include "settings/AppIni.h"
#include "ui/LanguageButtons.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using varnok::platform::Assets;

namespace {

// The tests write tiny PNG files of different widths into a scratch asset folder, and the width of
// the button that comes back tells which file was chosen. This function builds just the signature
// and the IHDR chunk, with a zero checksum and no image data, so the files serve to state a size
// and not to be drawn.
std::string PngHeader(uint32_t w, uint32_t h) {
  std::string b("\x89PNG\r\n\x1a\n", 8);
  // The explicit lengths are needed because a plain C string would end at the first zero byte.
  b += std::string("\0\0\0\x0d", 4) + "IHDR";
  for (uint32_t v : {w, h}) {
    // PNG stores sizes with the highest byte first: 300 becomes 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  b += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
  return b;
}

class LanguageButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = varnok::testsupport::ScratchDir("varnok-langbtn");
    savedRoot_ = Assets::Shared().Root();
    savedPaths_ = Assets::Shared().SearchPaths();
    Assets::Shared().SetRoot(dir_);
    Assets::Shared().SetSearchPaths({});
    // The cache is shared by the whole process, so sizes remembered from other files of the same
    // name must not carry over, here or after the test.
    varnok::scene::ImageCache::Shared().clear();
    AppIni::resetInstance();
    Picture("btn_save.png", 100, 40);
    Picture("ko/btn_save.png", 120, 44);
    Picture("en/btn_save.png", 110, 42);
  }
  void TearDown() override {
    varnok::scene::ImageCache::Shared().clear();
    Assets::Shared().SetRoot(savedRoot_);
    Assets::Shared().SetSearchPaths(savedPaths_);
    AppIni::resetInstance();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Picture(const std::string& name, uint32_t w, uint32_t h) {
    // Names such as "ko/btn_save.png" need their folder made first, as the stream does not create
    // it.
    fs::create_directories((fs::path(dir_) / name).parent_path());
    std::ofstream(fs::path(dir_) / name, std::ios::binary) << PngHeader(w, h);
  }
  std::string dir_;
  std::string savedRoot_;
  std::vector<std::string> savedPaths_;
};

TEST_F(LanguageButtons, EachVariantUsesTheLanguagePictureOrTheCommonOne) {
  // Width 120 is the Korean picture, 110 the English one and 100 the common one. "pt" has no
  // picture of its own and takes the English one, while "ja" and "zhrcn" fall back to the common
  // one.
  struct Case {
    const char* language;
    float width;
  } cases[] = {{"ko", 120}, {"pt", 110}, {"en", 110}, {"ja", 100}, {"zhrcn", 100}};
  auto view = varnok::scene::ScrollView::create(varnok::scene::Size(500, 500));
  for (const Case& c : cases) {
    AppIni::getInstance()->SetLanguage(c.language);
    auto a = MakeControlButtonByLang2("btn_save.png");
    auto b = MakeScrollButtonByLang("btn_save.png", view.get());
    auto d = MakeScrollButtonByLang2("btn_save.png", view.get());
    ASSERT_FALSE(a.isNull() || b.isNull() || d.isNull()) << c.language;
    EXPECT_FLOAT_EQ(a->getPreferredSize().width, c.width) << c.language;
    EXPECT_FLOAT_EQ(b->getPreferredSize().width, c.width) << c.language;
    EXPECT_FLOAT_EQ(d->getPreferredSize().width, c.width) << c.language;
    EXPECT_EQ(b->GetScrollView(), view.get());
    EXPECT_EQ(d->GetScrollView(), view.get());
  }
  AppIni::getInstance()->SetLanguage("ko");
  // Neither the language folder nor the common place has this name, so the result is null and not
  // an empty button.
  EXPECT_TRUE(MakeControlButtonByLang2("missing.png").isNull());
  EXPECT_TRUE(MakeScrollButtonByLang("missing.png", nullptr).isNull());
}

}  // namespace
