// The message catalogue over small catalogue files in a private asset folder.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Assets.h"
#include "settings/AppIni.h"
#include "settings/AppMsg.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using varnok::platform::Assets;

namespace {

// Fixture that points the process-wide Assets at a scratch folder with small English and Korean
// catalogues, and puts the old root and search paths back afterwards.
class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = varnok::testsupport::ScratchDir("varnok-catalog");
    // The old root and paths must be read before they are overwritten below, or TearDown would
    // have nothing to restore.
    savedRoot_ = Assets::Shared().Root();
    savedPaths_ = Assets::Shared().SearchPaths();
    Assets::Shared().SetRoot(dir_);
    Assets::Shared().SetSearchPaths({});
    // Drops any catalogue loaded from the earlier root, so that the next sharedAppMsg call reads
    // the files written here.
    AppMsg::release();
    AppIni::resetInstance();
    Write("en.messages.properties",
          "# English\n"
          "msg.username = Please enter your user name.\n"
          "only.en = English only\n"
          "msg.count : %d students\n"
          "! a comment of the other kind\n"
          "msg.long = first \\\n"
          "second\n"
          "msg.escaped = tab\\there\n");
    // Keys are "c" plus the negated code, so c-5 answers code 5 and c10431 answers -10431.
    Write("en.error.properties", "c10431 = Missing student data.\nc-5 = Five.\nc2147483648 = Smallest.\n");
    Write("ko.messages.properties", "msg.username = 아이디를 입력해 주세요.\n");
    Write("ko.error.properties", "c10431 = 학생 정보가 없습니다.\n");
  }
  void TearDown() override {
    AppMsg::release();
    AppIni::resetInstance();
    Assets::Shared().SetRoot(savedRoot_);
    Assets::Shared().SetSearchPaths(savedPaths_);
    // With an error_code, remove_all reports a failed delete through ec instead of throwing a
    // filesystem error out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Creates parent folders, so a name such as sub/x.messages.properties works. Binary mode keeps
  // line ends as given, and the temporary stream closes at the end of the statement, so the file
  // is complete on return.
  void Write(const std::string& name, const std::string& text) {
    fs::create_directories((fs::path(dir_) / name).parent_path());
    std::ofstream(fs::path(dir_) / name, std::ios::binary) << text;
  }
  // The order matters: the language is set first because the instance created after release
  // chooses its files by it.
  static AppMsg* Load(const std::string& language) {
    AppIni::getInstance()->SetLanguage(language);
    AppMsg::release();
    return AppMsg::sharedAppMsg();
  }

  std::string dir_;
  std::string savedRoot_;
  std::vector<std::string> savedPaths_;
};

TEST_F(CatalogTest, ALanguageWithoutFilesUsesTheEnglishCatalogues) {
  AppMsg* msg = Load("pt");
  EXPECT_EQ(msg->GetDataByKey("msg.username"), "Please enter your user name.");
  EXPECT_EQ(msg->GetErrMsg(-10431), "Missing student data.");
}

TEST_F(CatalogTest, ErrorKeysAreTheNegatedCode) {
  AppMsg* msg = Load("en");
  struct Case {
    // INT_MIN is the edge case: its negation, 2147483648, does not fit in a 32-bit int, so the key
    // has to be built in a wider type.
    int code;
    const char* text;
  } cases[] = {{-10431, "Missing student data."}, {5, "Five."}, {INT_MIN, "Smallest."}};
  for (const Case& c : cases) EXPECT_EQ(msg->GetErrMsg(c.code), c.text) << c.code;
}

TEST_F(CatalogTest, AMissingKeyShowsItselfInsteadOfThrowing) {
  AppMsg* msg = Load("en");
  std::string text = msg->GetDataByKey("msg.not.there");
  // rfind with position 0 can match only at the start, so this is a "starts with" test.
  EXPECT_EQ(text.rfind("Error:", 0), 0u) << text;
  const std::string tail = "[key:msg.not.there]";
  // Stops here if the text is too short; otherwise the unsigned subtraction below would wrap and
  // substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;

  std::string err = msg->GetErrMsg(-99999);
  EXPECT_EQ(err.rfind("Error:", 0), 0u) << err;
  // The text shows the code as the caller passed it, not the negated number used in the key.
  EXPECT_NE(err.find("[key:-99999] GetErrMsg"), std::string::npos) << err;
}

TEST_F(CatalogTest, TheMissingKeyTextIsCutTo127Bytes) {
  AppMsg* msg = Load("en");
  // The key alone is longer than the limit, so the cut falls inside it: the leading "Error:"
  // survives and the closing bracket is lost.
  std::string key(400, 'k');
  std::string text = msg->GetDataByKey(key);
  EXPECT_EQ(text.size(), 127u);
  EXPECT_EQ(text.rfind("Error:", 0), 0u);
}

TEST_F(CatalogTest, LanguagesAreNotMerged) {
  AppMsg* msg = Load("ko");
  EXPECT_EQ(msg->GetDataByKey("msg.username"), "아이디를 입력해 주세요.");
  // The Korean file exists but lacks this key. The fallback to English is made for a whole missing
  // file, not for a single key.
  EXPECT_EQ(msg->GetDataByKey("only.en").rfind("Error:", 0), 0u) << "no lookup in the English file";
  EXPECT_EQ(msg->GetErrMsg(-5).rfind("Error:", 0), 0u);
}

TEST_F(CatalogTest, ReinitAfterALanguageChangeGivesTheNewTexts) {
  AppMsg* msg = Load("en");
  EXPECT_EQ(GetMessageString("msg.username"), "Please enter your user name.");
  AppIni::getInstance()->SetLanguage("ko");
  // Reloads in place, without release, so the free functions below see the Korean texts through
  // the same shared object.
  msg->Reinit();
  EXPECT_EQ(GetMessageString("msg.username"), "아이디를 입력해 주세요.");
  EXPECT_EQ(GetErrMsg(-10431), "학생 정보가 없습니다.");
}

TEST_F(CatalogTest, AnEmptyFileIsAnEmptyCatalogueWithoutFallback) {
  // Unlike pt, which has no files, ja has files with no entries. They count as found, so English
  // is not used and each lookup gives the error text.
  Write("ja.messages.properties", "");
  Write("ja.error.properties", "");
  AppMsg* msg = Load("ja");
  EXPECT_TRUE(msg->HasMessages());
  EXPECT_TRUE(msg->HasErrors());
  EXPECT_EQ(msg->GetDataByKey("msg.username").rfind("Error:", 0), 0u);
  EXPECT_EQ(msg->GetErrMsg(-10431).rfind("Error:", 0), 0u);
}

TEST_F(CatalogTest, PropertiesSyntaxOfTheFiles) {
  AppMsg* msg = Load("en");
  EXPECT_EQ(msg->GetDataByKey("msg.count"), "%d students") << "colon separator";
  EXPECT_EQ(msg->GetDataByKey("msg.long"), "first second") << "line continuation";
  // The file holds a backslash followed by t, which the parser turns into one tab character.
  EXPECT_EQ(msg->GetDataByKey("msg.escaped"), "tab\there");
  EXPECT_EQ(FormatMessageString("msg.count", {12}), "12 students");
  // Text cannot fill %d, so the pattern comes back unformatted with the argument in brackets.
  EXPECT_EQ(FormatMessageString("msg.count", {"x"}), "%d students [x]") << "wrong kind: visible fallback";
}

TEST_F(CatalogTest, WithoutAnyCatalogueLookupsStillAnswer) {
  // With the English files gone too, pt has nothing to fall back to, and lookups must still return
  // the error text.
  fs::remove(fs::path(dir_) / "en.messages.properties");
  fs::remove(fs::path(dir_) / "en.error.properties");
  AppMsg* msg = Load("pt");
  EXPECT_FALSE(msg->HasMessages());
  EXPECT_FALSE(msg->HasErrors());
  EXPECT_EQ(msg->GetDataByKey("msg.username").rfind("Error:", 0), 0u);
  EXPECT_EQ(msg->GetErrMsg(-3303).rfind("Error:", 0), 0u);
}

TEST_F(CatalogTest, ALanguageCodeThatIsAPathIsNotFollowed) {
  // A file the hostile code would reach if it were pasted into the name unchecked.
  Write("sub/x.messages.properties", "msg.username = from elsewhere\n");
  // The first code names a file that really exists, so following it would give "from elsewhere".
  // "ko\n" must not be trimmed to ko either, as that would give the Korean text. Each code is
  // expected to end at the English catalogue.
  for (const char* code : {"sub/x", "../sub/x", "..", "", "ko\n", "a b"}) {
    AppMsg* msg = Load(code);
    EXPECT_EQ(msg->GetDataByKey("msg.username"), "Please enter your user name.") << "code [" << code << "]";
  }
  EXPECT_TRUE(IsSafeLanguageCode("zhrtw"));
  EXPECT_TRUE(IsSafeLanguageCode("pt-BR"));
  EXPECT_FALSE(IsSafeLanguageCode(std::string(17, 'a')));
}

TEST_F(CatalogTest, SetConfPropertyGivesNothingForAMissingFile) {
  AppMsg* msg = Load("en");
  EXPECT_TRUE(msg->SetConfProperty("nope.messages.properties").isNull());
  // The file is chosen by name alone, so the Korean one loads while the language is en.
  AppMsg::Conf conf = msg->SetConfProperty("ko.messages.properties");
  // Ends the test on a null result, before the pointer is used below.
  ASSERT_FALSE(conf.isNull());
  EXPECT_EQ(conf->getRawString("msg.username"), "아이디를 입력해 주세요.");
}

}  // namespace
