// The banned-word filter: the core test, the normalised variants, the word-list files and the
// name check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "settings/WordBanClass.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using varnok::platform::Assets;

namespace {

// CheckBanWord3 looks at the text as given. It compares the number of banned words found with the
// number of pairs of a banned word and an allowed word that contains it, both present in the text.
// In "xabcdx" that is one word and one pair, so the name passes.
TEST(WordBan, TheCoreTestExcusesABannedWordOnlyThroughAnAllowedWordInTheText) {
  WordBanClass filter({"abc"}, {"abcd"});
  struct Case {
    const char* text;
    bool banned;
  } cases[] = {
      {"xabcdx", false},   // abc lies inside the allowed abcd that is present
      {"abc abcd", false}, // one excusing allowed word per banned word
      {"abc", true},
      {"xyz", false},
      {"", false},
  };
  // "abc abcd" passes although its first abc stands alone, because the count goes by word and not
  // by occurrence.
  for (const Case& c : cases) EXPECT_EQ(filter.CheckBanWord3(c.text), c.banned) << c.text;
}

TEST(WordBan, TwoAllowedWordsAroundOneBannedWordRefuseTheName) {
  // The pair count (2) then exceeds the number of banned words found (1).
  WordBanClass filter({"abc"}, {"abcd", "zabc"});
  // "zabcd" holds both abcd and zabc, which makes two pairs for the single banned word abc; the
  // counts differ, so the name is refused.
  EXPECT_TRUE(filter.CheckBanWord3("zabcd"));
  // Only abcd is present here, so one pair meets one banned word.
  EXPECT_FALSE(filter.CheckBanWord3("abcd"));
}

TEST(WordBan, DisguisedWordsAreFound) {
  // With no allowed words nothing can be excused, so a single hit in any variant refuses the text.
  WordBanClass filter({"abc", "나쁜말"}, {});
  struct Case {
    const char* text;
    bool banned;
  } cases[] = {
      {"a1b2c", true},          // digits removed (first variant)
      {"a.b-c", true},          // '-' is not in the symbol set; the third variant keeps "abc"
      {"a b\\c\"", true},       // blank, backslash and double quote are removed
      {"나x쁜y말", true},        // inserted Latin letters removed (second variant)
      {"나1쁜 말", true},
      {"a한b글c", true},         // only the Latin letters kept (third variant)
      {"ABC", false},           // nothing is lower-cased
      {"", false},
      {"좋은말", false},
  };
  // In "a.b-c" removing the symbols leaves "ab-c", which does not match; keeping just a to z gives
  // "abc", which does.
  for (const Case& c : cases) EXPECT_EQ(filter.CheckBanWord(c.text), c.banned) << c.text;
}

TEST(WordBan, TheSymbolSetHasFortyOneCharacters) {
  const std::string all = "0123456789`~ !@#$%^&*()_+][{}|';:/.,<>?\\\"";
  // Guards the literal above: the escaped backslash and the escaped quote count as one character
  // each.
  ASSERT_EQ(all.size(), 41u);
  // All 41 characters go and the tail stays, which shows that '-' and '=' lie outside the set.
  EXPECT_EQ(WordBanClass::RemoveSymbols(all + "-=x"), "-=x");
  EXPECT_EQ(WordBanClass::RemoveLowerLatin("aZb가c"), "Z가");
  EXPECT_EQ(WordBanClass::KeepLowerLatin("aZb가c1"), "abc");
  // Broken UTF-8 stays as it was apart from the ASCII bytes.
  EXPECT_EQ(WordBanClass::RemoveSymbols("\xE3" "1\x81"), "\xE3\x81");
}

// A newline ends an entry and whatever follows the last one is an entry too, so a list that ends
// in a newline gets an empty last word. Wholly empty text gives no entry, and a carriage return is
// dropped even in mid-line.
TEST(WordBan, WordListFilesSplitOnNewlinesWithoutCarriageReturns) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"abc\r\nde\r\n", {"abc", "de", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"x\ry\n", {"xy", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(WordBanClass::SplitWordList(c.text), c.words) << c.text;
  // Empty entries never match.
  WordBanClass filter({"", "bad"}, {""});
  // The empty string is part of every text, so counting an empty banned entry as a hit would
  // refuse "good".
  EXPECT_FALSE(filter.CheckBanWord3("good"));
  EXPECT_TRUE(filter.CheckBanWord3("bad"));
}

// Gives each test a scratch asset folder with tiny word lists and messages. The singletons are
// dropped on both sides of a test, so none carries words or a language over from another.
class WordBanFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = varnok::testsupport::ScratchDir("varnok-wordban");
    // The asset settings are shared by the whole process, so they are kept here and put back in
    // TearDown.
    savedRoot_ = Assets::Shared().Root();
    savedPaths_ = Assets::Shared().SearchPaths();
    Assets::Shared().SetRoot(dir_);
    Assets::Shared().SetSearchPaths({});
    // The banned list is chosen by language through the file name, while jd902.bwf holds the
    // allowed words for every language.
    Write("jd911_en.bwf", "abc\r\nfoo\r\n");
    Write("jd911_ko.bwf", "나쁜말\n");
    Write("jd902.bwf", "abcd\n");
    Write("en.messages.properties", "ban.user = Hidden name\n");
    Write("ko.messages.properties", "ban.user = 사용할 수 없는 이름\n");
    // Dropped only after the files are in place, so the next getInstance starts from them.
    AppIni::resetInstance();
    AppMsg::release();
    WordBanClass::removeInstance();
  }
  void TearDown() override {
    WordBanClass::removeInstance();
    AppMsg::release();
    AppIni::resetInstance();
    Assets::Shared().SetRoot(savedRoot_);
    Assets::Shared().SetSearchPaths(savedPaths_);
    std::error_code ec;
    // The overload with an error code does not throw when the folder cannot be removed.
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the carriage returns as written, and the temporary stream is closed at the
    // end of the statement, before anything reads the file.
    std::ofstream(fs::path(dir_) / name, std::ios::binary) << text;
  }
  std::string dir_;
  std::string savedRoot_;
  std::vector<std::string> savedPaths_;
};

TEST_F(WordBanFiles, TheNameCheckShortensOrReplacesTheName) {
  AppIni::getInstance()->SetLanguage("en");
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"abcdefghijkl", "abcdefghij"},        // 12 allowed characters -> the first 10
      {"가나다라마바사아자차카타", "가나다라마바사아자차"},  // counted in characters, not bytes
      {"xabcdx", "xabcdx"},                  // excused by the allowed word
      {"a1b2c", "Hidden name"},
      {"f o o", "Hidden name"},
  };
  // "f o o" matches foo once the blanks are removed, and the replacement comes from ban.user in
  // the English messages.
  for (const Case& c : cases) EXPECT_EQ(GetNickNameByCheck(c.name), c.shown) << c.name;
}

TEST_F(WordBanFiles, ListsFollowTheLanguageAfterRemoveInstance) {
  AppIni::getInstance()->SetLanguage("en");
  EXPECT_TRUE(WordBanClass::getInstance()->CheckBanWord("abc"));
  EXPECT_FALSE(WordBanClass::getInstance()->CheckBanWord("나쁜말"));
  AppIni::getInstance()->SetLanguage("ko");
  // Reloads the messages alone; the filter built for English keeps its words, as the next check
  // shows.
  AppMsg::sharedAppMsg()->Reinit();
  EXPECT_TRUE(WordBanClass::getInstance()->CheckBanWord("abc")) << "kept until removed";
  WordBanClass::removeInstance();
  EXPECT_TRUE(WordBanClass::getInstance()->CheckBanWord("나쁜말"));
  EXPECT_FALSE(WordBanClass::getInstance()->CheckBanWord("abc"));
  EXPECT_EQ(GetNickNameByCheck("나쁜말"), "사용할 수 없는 이름");
  // The allowed list is the same under Korean; its empty last word comes from the newline at the
  // end of the file.
  EXPECT_EQ(WordBanClass::getInstance()->AllowedWords(), std::vector<std::string>({"abcd", ""}));
}

TEST_F(WordBanFiles, MissingListsOrAHostileLanguageLeaveTheListsEmpty) {
  // The first code has no list file and the other two carry path parts; none of them may lead to a
  // banned list, not even to the English one that exists.
  for (const char* code : {"pt", "../jd911_en", "en/../en"}) {
    AppIni::getInstance()->SetLanguage(code);
    // A filter built directly reads the lists for the language just set, so the shared instance
    // need not be removed between rounds.
    WordBanClass filter;
    EXPECT_TRUE(filter.BannedWords().empty()) << code;
    EXPECT_FALSE(filter.CheckBanWord("abc")) << code;
  }
  // Without the allowed list the banned one still loads, so the abc inside "xabcdx" now counts.
  fs::remove(fs::path(dir_) / "jd902.bwf");
  AppIni::getInstance()->SetLanguage("en");
  WordBanClass filter;
  EXPECT_TRUE(filter.AllowedWords().empty());
  EXPECT_TRUE(filter.CheckBanWord("xabcdx")) << "no allowed word excuses it any more";
}

TEST(WordBanShipped, TheShippedListsCatchAndExcuseRealWords) {
  std::string savedRoot = Assets::Shared().Root();
  std::vector<std::string> savedPaths = Assets::Shared().SearchPaths();
  Assets::Shared().SetRoot(std::string(VARNOK_SOURCE_DIR) + "/assets");
  Assets::Shared().SetSearchPaths({});
  struct Case {
    const char* language;
    const char* name;
    bool banned;
  } cases[] = {
      {"en", "admin", true},      {"en", "a.d.m.i.n", true}, {"en", "badminton", false},
      {"en", "scunthorpe", false}, {"en", "kim", false},      {"ko", "운영자", true},
      {"ko", "운1영2자", true},    {"ko", "시발점", false},     {"ko", "김철수", false},
      {"ko", "admin", true},      {"ja", "管理者", true},      {"ja", "たなか", false},
      {"zhrcn", "管理员", true},   {"zhrcn", "小明", false},     {"zhrtw", "管理員", true},
      {"zhrtw", "小明", false},
  };
  for (const Case& c : cases) {
    AppIni::getInstance()->SetLanguage(c.language);
    WordBanClass filter;
    // Without this check a list that failed to load would let every case that expects false pass.
    EXPECT_FALSE(filter.BannedWords().empty()) << c.language;
    EXPECT_EQ(filter.CheckBanWord(c.name), c.banned) << c.language << " " << c.name;
  }
  // Keeps the last language of the table from reaching later tests.
  AppIni::resetInstance();
  Assets::Shared().SetRoot(savedRoot);
  Assets::Shared().SetSearchPaths(savedPaths);
}

}  // namespace
