// The generated art against the code: every picture and sound name that the sources spell
// (read at test time, so a new screen's names are checked as soon as they are written) is
// found by the asset lookup the client uses, in the large and the small image set and in every
// language folder where the code asks for one; every line of assets/pictures.list was drawn at
// its size and is not blank.
#include <cairo.h>
#include <Poco/Checksum.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // libstdc++ regex under the sanitizers
#endif
#include <regex>
#include <sstream>

#include "NameScan.h"
#include "PictureList.h"
#include "platform/core/Assets.h"
#include "tests/support/BuiltProgram.h"

namespace fs = std::filesystem;
using varnok::platform::Assets;

namespace {

// Folder names inside an image set. A name marked per language must exist under each of the five.
const char* const kLanguages[] = {"ko", "ja", "zhrcn", "zhrtw", "en"};
const char* const kSets[] = {"large", "small"};

// Both roots come from compile definitions, so the tests do not depend on the working directory.
std::string Generated() { return std::string(VARNOK_BINARY_DIR) + "/assets-generated"; }
std::string SourceAssets() { return std::string(VARNOK_SOURCE_DIR) + "/assets"; }

// The search paths the client sets up for one image set.
std::vector<std::string> SearchPaths(const std::string& set) {
  // For "small" this gives imagefont, images, images/small, images/small/emoticon and flag,
  // relative to a root.
  return {"imagefont", "images", "images/" + set, "images/" + set + "/emoticon", "flag"};
}

// Points the shared Assets object at the source and generated folders for one test. The object
// outlives the test, so its roots and search paths are saved first and put back afterwards; a test
// using this fixture may change the search paths freely.
class AssetLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& a = Assets::Shared();
    savedRoot_ = a.Root();
    savedGenerated_ = a.GeneratedRoot();
    savedPaths_ = a.SearchPaths();
    a.SetRoot(SourceAssets());
    a.SetGeneratedRoot(Generated());
  }
  void TearDown() override {
    auto& a = Assets::Shared();
    a.SetRoot(savedRoot_);
    a.SetGeneratedRoot(savedGenerated_);
    a.SetSearchPaths(savedPaths_);
  }
  // Every file name the lookup can reach directly in the set, with "lang/" for folder copies.
  std::set<std::string> Reachable(const std::string& set) {
    // Lists names from both roots and from each search path under them. Files one folder down are
    // stored with that folder's name, as in "ko/btn_check.png", which is the form the per-language
    // patterns are matched against.
    std::set<std::string> out;
    std::vector<std::string> dirs;
    for (const std::string& root : {SourceAssets(), Generated()}) {
      dirs.push_back(root);
      for (const std::string& p : SearchPaths(set)) dirs.push_back(root + "/" + p);
    }
    for (const std::string& d : dirs) {
      // Not each search path exists under both roots, and a directory_iterator on a missing folder
      // would throw.
      if (!fs::is_directory(d)) continue;
      for (const auto& e : fs::directory_iterator(d)) {
        if (e.is_regular_file()) out.insert(e.path().filename().string());
        if (e.is_directory())
          for (const auto& f : fs::directory_iterator(e.path()))
            if (f.is_regular_file()) out.insert(e.path().filename().string() + "/" + f.path().filename().string());
      }
    }
    return out;
  }

 private:
  std::string savedRoot_, savedGenerated_;
  std::vector<std::string> savedPaths_;
};

// A printf pattern as a regular expression over file names.
std::regex PatternRegex(const std::string& pattern) {
  // For example "emoticon_bk%d_%02d.png" becomes "emoticon_bk *-?[0-9]+_[0-9]{2,}\.png". A
  // zero-padded width sets the least number of digits, since printf widens for larger values;
  // other numbers may have leading spaces or a minus sign. %s matches within one folder level
  // because it excludes '/'.
  std::string re;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%') {
      size_t j = i + 1;
      std::string width;
      while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) width += pattern[j++];
      if (j < pattern.size() && pattern[j] == 's') re += "[^/]+";
      else if (!width.empty() && width[0] == '0') re += "[0-9]{" + width.substr(1) + ",}";
      else re += " *-?[0-9]+";
      // Leaves i on the conversion letter, and the loop's own increment then moves past it.
      i = j;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '/') {
      re += c;
    } else {
      // Escapes punctuation, so the dot before the extension matches only a dot.
      re += std::string("\\") + c;
    }
  }
  return std::regex(re);
}

// The pattern is used as the printf format itself, so it must hold a single integer conversion:
// "typo_%02d.png" with 7 gives "typo_07.png".
std::string FillDigit(const std::string& pattern, int digit) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern.c_str(), digit);
  return buf;
}

// Runs Scan on small snippets and compares all four sets, so a name that lands in an extra set
// fails as surely as one that is lost.
TEST(NameScan, ReadsNamesTheWaysTheCodeSpellsThem) {
  struct Case {
    const char* file;
    const char* source;
    std::set<std::string> plain, perLang, patterns;
    std::set<std::vector<std::string>> digitSets;
  };
  // The file name is part of the input: the same FormatDigitPicture call yields a digit set in
  // DigitalClockSprite.cpp but an ordinary pattern in NodeHelpers.cpp, as neither statement
  // mentions NumSprite.
  const Case cases[] = {
      {"x.cpp", R"(auto s = createSprite("board_big.png");)", {"board_big.png"}, {}, {}, {}},
      {"x.cpp", R"(// createSprite("in_a_comment.png")
          /* "also_a_comment.png" */ const char* url = "http://x/y";)", {}, {}, {}, {}},
      {"x.cpp", R"(MakeControlButtonByLang2("btn_login.png"))", {"btn_login.png"}, {"btn_login.png"}, {}, {}},
      {"x.cpp", R"(snprintf(buf, 128, "%s/btn_check.png", folder);)", {}, {"btn_check.png"}, {}, {}},
      {"x.cpp", R"(snprintf(buf, 128, "%s/btn_top_test_%02d.png", folder, 1);)", {}, {}, {"%s/btn_top_test_%02d.png"}, {}},
      {"x.cpp", R"(name = Format("emoticon_bk%d_%02d.png", v, k);)", {}, {}, {"emoticon_bk%d_%02d.png"}, {}},
      {"x.cpp", R"(auto n = ImageNumSprite::create(v, "typo_measure_large_%02d.png", "typo_measure_yl_comma.png");)",
       {"typo_measure_yl_comma.png"}, {}, {}, {{"typo_measure_large_%02d.png"}}},
      {"x.cpp", R"(TimeNumSprite::create(s, 1, "typo_measure_or_%02d.png", "typo_measure_or_%03d.png", "c.png");)",
       {"c.png"}, {}, {}, {{"typo_measure_or_%02d.png", "typo_measure_or_%03d.png"}}},
      {"DigitalClockSprite.cpp", R"(m_Names.push_back(FormatDigitPicture("mp_restmode_number_%02d.png", c - '0'));)",
       {}, {}, {}, {{"mp_restmode_number_%02d.png"}}},
      {"NodeHelpers.cpp", R"(const std::string name = FormatDigitPicture("ComWaitWhite%02d.png", i);)",
       {}, {}, {"ComWaitWhite%02d.png"}, {}},
      {"x.cpp", R"(Audio().playEffect("sound/02.ogg", false, 1, 0, 1);)", {"sound/02.ogg"}, {}, {}, {}},
      {"x.cpp", R"(frame.save("shots/%s_%s.png");  // not an asset: the screenshot written)", {}, {}, {}, {}},
      {"x.cpp", R"(std::string flag = code + ".png"; std::string s = "a \" quoted.png";)", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    assetscan::Names n;
    assetscan::Scan(c.source, n, c.file);
    EXPECT_EQ(n.plain, c.plain) << c.source;
    EXPECT_EQ(n.perLang, c.perLang) << c.source;
    EXPECT_EQ(n.patterns, c.patterns) << c.source;
    EXPECT_EQ(n.digitSets, c.digitSets) << c.source;
  }
}

// Checks the four groups of names in order of how much is known about them: fixed names and digits
// are asked of the lookup directly, while open patterns are matched against a listing of the
// folders.
TEST_F(AssetLookup, EveryPictureAndSoundTheCodeNamesIsFound) {
  // The tests folder is not scanned, so fixture names like those in the cases above are not
  // demanded as real pictures.
  const assetscan::Names names = assetscan::ScanTree(VARNOK_SOURCE_DIR, {"src", "platform"});
  // With no names the loops below would run zero times and the test would pass without checking
  // anything.
  ASSERT_FALSE(names.plain.empty()) << "the scan found no names at all";
  auto& a = Assets::Shared();
  for (const char* set : kSets) {
    // Exists depends on the shared search paths, so they have to be switched before the checks for
    // this set.
    a.SetSearchPaths(SearchPaths(set));
    for (const std::string& name : names.plain)
      EXPECT_TRUE(a.Exists(name)) << name << " (images/" << set << ") is named in the code but not drawn: "
                                  << "add a line to assets/pictures.list";
    for (const std::string& name : names.perLang)
      for (const char* lang : kLanguages)
        EXPECT_TRUE(a.Exists(std::string(lang) + "/" + name))
            << lang << "/" << name << " (images/" << set << ") is missing: mark its line in assets/pictures.list lang";
    // A group is checked both ways. First each digit needs a picture under at least one pattern:
    // for "typo_%02d.png" and "typo_%03d.png", digit 3 is satisfied by typo_03.png or
    // typo_003.png.
    for (const std::vector<std::string>& group : names.digitSets) {
      for (int d = 0; d <= 9; ++d) {
        bool any = false;
        for (const std::string& pattern : group) any = any || a.Exists(FillDigit(pattern, d));
        EXPECT_TRUE(any) << FillDigit(group.front(), d) << " (images/" << set
                         << ") is a digit of a number sprite and is missing";
      }
      // Then each pattern needs at least one digit of its own, or a misspelt second pattern would
      // hide behind a complete first one.
      for (const std::string& pattern : group) {
        bool any = false;
        for (int d = 0; d <= 9; ++d) any = any || a.Exists(FillDigit(pattern, d));
        EXPECT_TRUE(any) << "no digit of " << pattern << " (images/" << set << ")";
      }
    }
    // The values that fill these patterns are known only at run time, so there is no single name
    // to ask Exists for.
    const std::set<std::string> reachable = Reachable(set);
    for (const std::string& pattern : names.patterns) {
      const bool perLang = pattern.rfind("%s/", 0) == 0;
      // A pattern without a language gets one empty folder name, so the loop below still runs once
      // for it.
      const std::vector<std::string> folders =
          perLang ? std::vector<std::string>(std::begin(kLanguages), std::end(kLanguages)) : std::vector<std::string>{""};
      for (const std::string& folder : folders) {
        // The leading "%s/" is replaced by the real folder, so "%s/btn_top_test_%02d.png" is tried
        // as "ko/btn_top_test_%02d.png" and a picture in another language cannot satisfy it.
        const std::regex re = PatternRegex(perLang ? folder + "/" + pattern.substr(3) : pattern);
        bool any = false;
        for (const std::string& f : reachable) any = any || std::regex_match(f, re);
        EXPECT_TRUE(any) << "no picture matches " << pattern << (perLang ? " in " + folder : "") << " (images/" << set
                         << ")";
      }
    }
  }
}

// Reads a PNG; fails the test when it is not one.
struct Png {
  int width = 0, height = 0;
  bool visible = false;  // some pixel is not fully transparent
};
// A file cairo cannot load comes back as 0x0 and not visible, which the callers' expectations then
// report with the path.
Png ReadPng(const std::string& path) {
  Png out;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // On failure cairo returns a surface in an error state, not a null pointer, so the destroy call
  // below is right on both paths.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    out.width = cairo_image_surface_get_width(s);
    out.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Only ARGB32 has a meaningful alpha byte. In a picture without alpha the pixels are opaque,
    // so its first pixel already makes it visible.
    const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    for (int y = 0; y < out.height && !out.visible; ++y) {
      // Rows are stride bytes apart, which may be more than the width needs. Each ARGB32 pixel is
      // a native-endian 32-bit value with alpha in the top 8 bits.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < out.width; ++x) {
        if (!alpha || (row[x] >> 24) != 0) {
          out.visible = true;
          break;
        }
      }
    }
  }
  cairo_surface_destroy(s);
  return out;
}

std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  // Cuts the buffer to what was really read: a short file gives fewer than n bytes and a file that
  // cannot be opened gives an empty string.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Works from the list to the files, the opposite direction to the lookup test, so pictures that
// the code does not name are checked too.
TEST(PictureList, EveryLineIsDrawnAtItsSizeAndIsNotBlank) {
  std::ifstream in(SourceAssets() + "/pictures.list", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<artgen::Picture> pictures = artgen::ParseList(text.str());
  // Guards against a list that parses to little or nothing, which would leave the loop below with
  // no work.
  ASSERT_GT(pictures.size(), 100u);
  const std::string out = Generated();
  int checked = 0;
  for (const artgen::Picture& p : pictures) {
    if (p.kind == "sound") {
      // One sound line yields two files, so the extension in the list is dropped and both .wav and
      // .ogg are looked for.
      const std::string stem = out + "/" + p.name.substr(0, p.name.rfind('.'));
      // Twelve bytes cover the RIFF tag, the four-byte length, which is not compared, and the WAVE
      // tag.
      const std::string wav = Head(stem + ".wav", 12), ogg = Head(stem + ".ogg", 4);
      EXPECT_TRUE(wav.size() == 12 && wav.compare(0, 4, "RIFF") == 0 && wav.compare(8, 4, "WAVE") == 0) << stem << ".wav";
      EXPECT_EQ(ogg, "OggS") << stem << ".ogg";
      // Expects more than a 44-byte header plus 90 percent of the samples at 44100 per second and
      // two bytes each. For a one-second sound that is 44 + 2 * 39690 = 79424 bytes.
      EXPECT_GT(fs::file_size(stem + ".wav"), 44u + 2u * static_cast<unsigned>(p.seconds * 44100 * 0.9)) << stem;
      continue;
    }
    // A font is a text description plus a picture page with the same stem. 48 is the character
    // code of '0', and the space after it keeps the search from matching 480.
    if (p.kind == "bmfont") {
      const std::string fnt = out + "/" + p.dir + "/" + p.name;
      std::ifstream f(fnt);
      std::stringstream body;
      body << f.rdbuf();
      EXPECT_NE(body.str().find("char id=48 "), std::string::npos) << fnt << " has no digit 0";
      const std::string page = out + "/" + p.dir + "/" + p.name.substr(0, p.name.rfind('.')) + ".png";
      EXPECT_NE(body.str().find("file=\"" + fs::path(page).filename().string() + "\""), std::string::npos) << fnt;
      EXPECT_TRUE(ReadPng(page).visible) << page;
      continue;
    }
    std::vector<std::pair<std::string, double>> files;  // path, scale
    // Pictures outside "images" exist once at full size. The others exist in both sets, and a lang
    // line adds five copies per set: 2 * (1 + 5) = 12 files.
    if (p.dir != "images") {
      files.push_back({out + "/" + p.dir + "/" + p.name, 1.0});
    } else {
      for (const char* set : kSets) {
        const double scale = std::string(set) == "large" ? 1.0 : 0.5;
        files.push_back({out + "/images/" + set + "/" + p.name, scale});
        if (p.lang)
          for (const char* lang : kLanguages) files.push_back({out + "/images/" + set + "/" + lang + "/" + p.name, scale});
      }
    }
    for (const auto& [path, scale] : files) {
      const Png png = ReadPng(path);
      // Odd sizes round up when halved: a width of 45 gives 22.5, so the small picture must be 23
      // wide.
      EXPECT_EQ(png.width, static_cast<int>(std::ceil(p.width * scale))) << path << " (list line " << p.line << ")";
      EXPECT_EQ(png.height, static_cast<int>(std::ceil(p.height * scale))) << path << " (list line " << p.line << ")";
      EXPECT_TRUE(png.visible) << path << " is blank";
      ++checked;
    }
  }
  // Counts picture files, not list lines; sounds and fonts leave the loop before the counter.
  EXPECT_GT(checked, 500);
}

// The generator on a small list of every family of kinds, twice: the same bytes both times.
// Pictures drawn without text and the plain sounds come out byte for byte the same on every
// CPU the core is built for (the ARM64 build runs this under emulation): the art of the build
// tree, pinned by size and CRC-32 (as zlib computes it). Pictures with captions and the
// Vorbis sounds are left out: FreeType/cairo and the Vorbis encoder round a few values
// differently on ARM64 (a few pixels by 1 to 43 levels of 255), which no eye sees.
TEST(Generator, ArtWithoutTextIsTheseBytes) {
  const struct {
    const char* file;
    size_t size;
    uint32_t crc;
  } pins[] = {
      {"images/large/board_big.png", 614763, 0x761ed1d0}, {"images/large/stone_bk.png", 9977, 0x1aefa96f},
      {"images/large/stone_wh.png", 12985, 0x5c4bbaa5},   {"images/large/input_box.png", 2940, 0x4b0695ce},
      {"images/large/main_bg.png", 126524, 0x18f7ada9},   {"sound/01.wav", 10628, 0x0b35db64},
  };
  for (const auto& pin : pins) {
    std::ifstream in(Generated() + "/" + pin.file, std::ios::binary);
    ASSERT_TRUE(in) << pin.file;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
    crc.update(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(bytes.size(), pin.size) << pin.file;
    EXPECT_EQ(crc.checksum(), pin.crc) << pin.file;
  }
}

TEST(Generator, DrawsTheSameFilesEveryTime) {
  const fs::path dir = fs::temp_directory_path() / ("artgen_test_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream list(dir / "pictures.list");
    list << "board_small.png board 540x540\n"
            "stone_wh_b.png stone 180x180 fill=white style=shaded\n"
            "btn_check.png button 240x100 caption=pic.check fill=teal lang\n"
            "d_%02d.png digit 40x60 n=0-9 style=orange\n"
            "%s.png flag 96x64 dir=flag codes=kr,tw2\n"
            "num.fnt bmfont 60x60 dir=imagefont\n"
            "sound/02.ogg sound 0.1s style=click\n";
  }
  auto run = [&](const std::string& out) {
    const std::string cmd = testsupport::BuiltShell(VARNOK_ARTGEN) + " --assets " + SourceAssets() + " --list " +
                            (dir / "pictures.list").string() + " --out " + (dir / out).string() + " > /dev/null";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(run("a"), 0);
  ASSERT_EQ(run("b"), 0);
  std::ifstream manifest(dir / "a" / "manifest.txt");
  int files = 0;
  for (std::string rel; std::getline(manifest, rel); ++files) {
    std::ifstream a(dir / "a" / rel, std::ios::binary), b(dir / "b" / rel, std::ios::binary);
    std::stringstream ta, tb;
    ta << a.rdbuf();
    tb << b.rdbuf();
    EXPECT_FALSE(ta.str().empty()) << rel;
    EXPECT_TRUE(ta.str() == tb.str()) << rel << " differs between two runs";
  }
  // 2 sets x (board, stone, 6 buttons, 10 digits) + 2 flags + font and page + wav and ogg.
  EXPECT_EQ(files, 2 * (1 + 1 + 6 + 10) + 2 + 2 + 2);
  fs::remove_all(dir);
}

// Every caption the generator draws, in every language and both sets, keeps its ink inside
// the picture with a margin: each captioned line is drawn once as listed and once without its
// caption, and the pixels that differ must stay clear of the edges (of the rounded ends on
// buttons, tabs and pills).
TEST(Generator, EveryCaptionStaysInsideItsPicture) {
  const fs::path dir = fs::temp_directory_path() / ("artgen_captions_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ifstream in(SourceAssets() + "/pictures.list", std::ios::binary);
  ASSERT_TRUE(in.good());
  {
    std::ofstream with(dir / "with.list"), bare(dir / "bare.list");
    const std::regex text(R"((^|\s)(caption|text)=\S*)");
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#' || !std::regex_search(line, text)) continue;
      if (line.find(" text=") != std::string::npos && line.find(" caption=") == std::string::npos) continue;
      with << line << "\n";
      bare << std::regex_replace(line, text, "$1") << "\n";
      ++lines;
    }
    ASSERT_GT(lines, 30);
  }
  for (const char* which : {"with", "bare"}) {
    const std::string cmd = testsupport::BuiltShell(VARNOK_ARTGEN) + " --assets " + SourceAssets() + " --list " +
                            (dir / (std::string(which) + ".list")).string() + " --out " + (dir / which).string() +
                            " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << which;
  }
  std::map<std::string, std::string> kinds;  // file name -> kind
  {
    std::ifstream list(dir / "with.list");
    std::stringstream body;
    body << list.rdbuf();
    for (const artgen::Picture& p : artgen::ParseList(body.str())) kinds[p.name] = p.kind;
  }
  std::ifstream manifest(dir / "with" / "manifest.txt");
  int checked = 0;
  for (std::string rel; std::getline(manifest, rel);) {
    if (rel.size() < 4 || rel.compare(rel.size() - 4, 4, ".png") != 0) continue;
    cairo_surface_t* a = cairo_image_surface_create_from_png((dir / "with" / rel).c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png((dir / "bare" / rel).c_str());
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    ASSERT_TRUE(cairo_surface_status(a) == CAIRO_STATUS_SUCCESS && cairo_surface_status(b) == CAIRO_STATUS_SUCCESS &&
                w == cairo_image_surface_get_width(b) && h == cairo_image_surface_get_height(b))
        << rel;
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char* ca = pa + y * stride + 4 * x;
        const unsigned char* cb = pb + y * stride + 4 * x;
        int d = 0;
        for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(ca[k] - cb[k]));
        if (d > 40) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
      }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    if (x1 < 0) continue;  // a caption that draws nothing (a blank text)
    // Pressable pictures have rounded ends the caption must keep clear of; a glyph picture
    // (a unit sign beside digits) may nearly fill its square.
    const std::string name = fs::path(rel).filename().string();
    const bool rounded = kinds.count(name) && (kinds[name] == "button" || kinds[name] == "bigbutton" ||
                                               kinds[name] == "tab" || kinds[name] == "label");
    const int side = std::min(w, h);
    const int mx = rounded ? std::max(3, static_cast<int>(std::lround(0.25 * side)))
                           : std::max(1, static_cast<int>(std::lround(0.02 * side)));
    const int my = std::max(1, static_cast<int>(std::lround(0.08 * std::min(side, 110))));
    EXPECT_TRUE(x0 >= mx && x1 < w - mx && y0 >= my && y1 < h - my)
        << rel << ": caption ink spans x " << x0 << ".." << x1 << ", y " << y0 << ".." << y1 << " of " << w << "x"
        << h << " (margins " << mx << ", " << my << ")";
    ++checked;
  }
  EXPECT_GT(checked, 300);
  fs::remove_all(dir);
}

// A wrong line stops the build with the line named, never a silently missing picture.
TEST(PictureList, AFaultyLineIsRefusedWithItsNumber) {
  const char* const faulty[] = {
      "board.png board\n",                      // no size
      "board.png board 10x\n",                  // bad size
      "board.png board 9000x10\n",              // too large
      "a_%02d.png digit 40x60\n",               // a pattern without its range
      "a_%02d.png digit 40x60 n=5-2\n",         // a backward range
      "a_%s.png flag 96x64 dir=flag\n",         // %s without codes
      "a.png button 10x10 dir=elsewhere\n",     // an unknown folder
      "sub/a.png button 10x10\n",               // a folder in the name
      "a.png button 10x10 fill\n",              // not key=value
      "a.png stone 10x10\na.png stone 10x10\n",  // twice
      "s.ogg sound 20s\n",                      // too long a sound
      "s.ogg sound longs\n",                    // not a length
      "sound/../../x.ogg sound 1s\n",           // out of the tree
      "%s.png flag 96x64 dir=flag codes=kr,../x\n",  // a code that is a path
  };
  for (const char* text : faulty) {
    try {
      artgen::ParseList(std::string("# header\n") + text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const artgen::ListError& e) {
      // Looks for the word "line " in the message; the number after it is not compared.
      EXPECT_NE(std::string(e.what()).find("line "), std::string::npos) << e.what();
    }
  }
  // Three values of n times four of m give 12 pictures, from e_bk0_01 to e_bk2_04. The comment at
  // the end of the line must not become part of the fill value.
  const auto ok = artgen::ParseList("e_bk%d_%02d.png emoticon 128x128 n=0-2 m=1-4 fill=black  # a comment\n");
  ASSERT_EQ(ok.size(), 12u);
  EXPECT_EQ(ok.front().name, "e_bk0_01.png");
  EXPECT_EQ(ok.back().name, "e_bk2_04.png");
  EXPECT_EQ(ok.back().Param("fill"), "black");
}

}  // namespace
