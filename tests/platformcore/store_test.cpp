/*
 * Tests the key-value store, the log, the asset lookup, the deployment settings and the clocks,
 * using real files in scratch folders wherever files matter. Store tests reopen a path with a
 * second store or compare the file's bytes, so that results come from the disk and not from
 * memory. Asset tests put different texts under the same file name, and the text read back tells
 * which folder won. Assets::Shared() and the log sink outlast a single test, so a test that
 * changes them has to set what it needs first and detach or restore what must not leak into the
 * next one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Assets.h"
#include "platform/core/Clock.h"
#include "platform/core/Deployment.h"
#include "platform/core/KeyValueStore.h"
#include "platform/core/Log.h"
#include "tests/support/TempDir.h"

using namespace varnok::platform;

namespace {

// A fresh folder, removed when the test ends.
std::string MakeTempDir() { return varnok::testsupport::ScratchDir("varnok-store"); }

// Gives an empty text for a file that is missing as well as for one that is empty, so a comparison
// of two results cannot tell these apart.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(KeyValueStore, ValuesSurviveAReopenIncludingAwkwardTexts) {
  std::string path = MakeTempDir() + "/store";
  {
    // The inner block destroys the first store before the second opens the path. There is no Flush
    // call, so the values must reach the file without one.
    KeyValueStore store;
    ASSERT_TRUE(store.Open(path));
    store.SetBool("Setting.Music", true);
    store.SetInt("UserNo", -42);
    // Tab, newline and backslash have a meaning in the file itself, as field separator, line end
    // and escape, so each must be escaped on writing and restored on reading, in keys as well as
    // in values.
    store.SetText("NickName", "tab\there\nnew line \\ back 한글");
    store.SetText("key with\ttab", "v");
  }
  KeyValueStore again;
  ASSERT_TRUE(again.Open(path));
  EXPECT_TRUE(again.GetBool("Setting.Music"));
  EXPECT_EQ(again.GetInt("UserNo"), -42);
  EXPECT_EQ(again.GetText("NickName"), "tab\there\nnew line \\ back 한글");
  EXPECT_EQ(again.GetText("key with\ttab"), "v");

  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask keeps just the permission bits; 0600 lets the owner read and write and gives group
  // and others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the store holds the password digest";
  EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0) << "no temporary file is left behind";
}

TEST(KeyValueStore, DefaultsApplyOnlyToKeysNeverSet) {
  KeyValueStore store;
  store.SetDefaultInt("SystemSettingDate", 20160318);
  store.SetDefaultText("Language", "ko");
  EXPECT_EQ(store.GetInt("SystemSettingDate"), 20160318);
  EXPECT_EQ(store.GetText("Language"), "ko");
  // A default answers Get but does not count as a stored value. The 7 further down is a third
  // level: the caller's fallback for a key with neither a value nor a default.
  EXPECT_FALSE(store.Has("Language"));
  store.SetText("Language", "");
  EXPECT_EQ(store.GetText("Language"), "") << "an empty text that was set is not the default";
  EXPECT_EQ(store.GetInt("missing", 7), 7);
}

TEST(KeyValueStore, MalformedLinesAreSkippedAndTheRestIsKept) {
  std::string path = MakeTempDir() + "/store";
  // Of the five lines, the second has no tabs, the third an unknown kind and the fourth ends in a
  // backslash with nothing to escape. The good line after them shows that reading goes on past a
  // bad one. The temporary stream closes at the end of the statement, so the file is complete
  // before Open.
  std::ofstream(path) << "t\tGood\tvalue\ngarbage line\nx\tBad\tkind\nt\tBroken\tend\\\ni\tNum\t5\n";
  KeyValueStore store;
  ASSERT_TRUE(store.Open(path));
  EXPECT_EQ(store.GetText("Good"), "value");
  EXPECT_EQ(store.GetInt("Num"), 5);
  EXPECT_FALSE(store.Has("Bad"));
  EXPECT_FALSE(store.Has("Broken"));
}

TEST(KeyValueStore, AFailedFlushKeepsTheOldFile) {
  std::string dir = MakeTempDir();
  std::string path = dir + "/store";
  KeyValueStore store;
  ASSERT_TRUE(store.Open(path));
  store.SetText("A", "old");
  // Taken before the write is blocked, as the exact bytes that must remain.
  std::string before = ReadFile(path);
  // A directory where the temporary file must go makes the write fail.
  ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
  store.SetText("A", "new");
  // The new contents go to the temporary file first, and the store's own file is replaced only
  // once that has worked. A failure therefore has to be reported without a byte of the old file
  // changing.
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(ReadFile(path), before);
}

// A store that exists but cannot be read is never replaced by this run's values alone.
// /proc/self/mem opens but fails on the first read (EIO), even for root.
TEST(KeyValueStore, AStoreThatCannotBeReadIsNeverOverwritten) {
  KeyValueStore store;
  // After a failed Open the store still works, but without a file. That is why Flush reports
  // success here, while the blocked write in the test above reports failure.
  EXPECT_FALSE(store.Open("/proc/self/mem"));
  store.SetText("A", "new");
  EXPECT_TRUE(store.Flush());  // kept in memory; no file is written
  EXPECT_EQ(store.GetText("A"), "new");
}

TEST(Log, LinesCarryTheQualifiedFunctionNameAndMaskSecrets) {
  // The return type, the word static, the parameters and a trailing const must all fall away. In
  // the vector case, the blank inside <int, 2> must not be taken for the gap between return type
  // and name.
  EXPECT_EQ(QualifiedFunctionName("void JDMainLayer::onEnter()"), "JDMainLayer::onEnter");
  EXPECT_EQ(QualifiedFunctionName("static AppIni* AppIni::getInstance()"), "AppIni::getInstance");
  EXPECT_EQ(QualifiedFunctionName("std::vector<int> ns::Foo<int, 2>::bar(int) const"), "ns::Foo<int, 2>::bar");
  EXPECT_EQ(QualifiedFunctionName("int main(int, char**)"), "main");

  std::string captured;
  // Every line gets its own line end, so the searches below can put one before and after the
  // expected text and match a whole line, with nothing in front of it.
  SetLogSink([&](const std::string& line) { captured += line + "\n"; });
  RegisterLogSecret("s3cr3t-value");
  LogLine("AppMsg::init", "%s", "");
  LogLine("Fn", "key=%s", "s3cr3t-value");
  LogLine("AppIni::SetLanguage", "AppIni::SetLanguage %s %s", "ko", "ja");
  LogLine("determinResolution", "determinResolution start");
  // The message begins with the last two parts of the qualified name, and that is enough to leave
  // the prefix out. In the next call the message starts with onEnter but the word goes on, so
  // there the prefix stays.
  LogLine("varnok::scene::Director::end", "Director::end now");
  LogLine("JDMainLayer::onEnter", "onEnterX");
  // The sink refers to the local text above, so it must be taken out before the test returns, or
  // later log lines would write to a dead object.
  SetLogSink({});
  EXPECT_NE(captured.find("AppMsg::init\n"), std::string::npos) << "no blank after a bare name";
  EXPECT_EQ(captured.find("s3cr3t-value"), std::string::npos);
  EXPECT_NE(captured.find("Fn key=***"), std::string::npos);
  EXPECT_NE(captured.find("\nAppIni::SetLanguage ko ja\n"), std::string::npos) << "a line naming its function keeps it once";
  EXPECT_NE(captured.find("\ndeterminResolution start\n"), std::string::npos);
  EXPECT_NE(captured.find("\nDirector::end now\n"), std::string::npos);
  EXPECT_NE(captured.find("\nJDMainLayer::onEnter onEnterX\n"), std::string::npos) << "only a whole word counts";
}

TEST(Assets, SearchPathsAreTriedInOrderThenTheRoot) {
  std::string root = MakeTempDir();
  mkdir((root + "/images").c_str(), 0700);
  mkdir((root + "/images/large").c_str(), 0700);
  std::ofstream(root + "/images/large/a.png") << "large";
  std::ofstream(root + "/images/a.png") << "common";
  std::ofstream(root + "/b.txt") << "root";

  Assets& assets = Assets::Shared();
  assets.SetRoot(root);
  assets.SetSearchPaths({"images/large", "images"});
  EXPECT_EQ(*assets.ReadAll("a.png"), "large");
  // This file lies in neither search path, so it is found only by the last step, the root itself.
  EXPECT_EQ(*assets.ReadAll("b.txt"), "root");
  EXPECT_FALSE(assets.Exists("missing.png"));
  EXPECT_FALSE(assets.ReadAll("missing.png").has_value());
  EXPECT_FALSE(assets.Exists("images")) << "a directory is not a file";
  // Only the order changes. The same name must now give the other file, so an earlier lookup may
  // not be remembered across a change of paths.
  assets.SetSearchPaths({"images", "images/large"});
  EXPECT_EQ(*assets.ReadAll("a.png"), "common");

  // The path is set without a final slash and comes back with one, so callers can append a file
  // name directly. The folder did not exist before and must be there once the path has been asked
  // for.
  assets.SetWritablePath(root + "/data");
  std::string writable = assets.WritablePath();
  EXPECT_EQ(writable, root + "/data/");
  struct stat st {};
  EXPECT_EQ(stat(writable.c_str(), &st), 0);
}

// The generated tree is searched after the root at every search path: a hand-made file of
// the root wins at its level, a generated one is found where the root has none, and a
// generated file at an earlier search path beats a root file at a later one.
TEST(Assets, TheGeneratedTreeIsSearchedAfterTheRootAtEachPath) {
  const std::string root = MakeTempDir(), generated = MakeTempDir();
  // Both trees get the same folders, so a difference in the results comes from the files alone.
  for (const std::string& d : {root, generated}) {
    mkdir((d + "/images").c_str(), 0700);
    mkdir((d + "/images/large").c_str(), 0700);
    mkdir((d + "/images/large/ko").c_str(), 0700);
  }
  std::ofstream(root + "/images/large/mine.png") << "hand-made";
  std::ofstream(generated + "/images/large/mine.png") << "drawn";
  std::ofstream(generated + "/images/large/board.png") << "drawn board";
  std::ofstream(generated + "/images/large/ko/btn.png") << "drawn ko";
  std::ofstream(root + "/images/btn_late.png") << "root, later path";
  std::ofstream(generated + "/images/large/btn_late.png") << "drawn, earlier path";
  std::ofstream(generated + "/sound.wav") << "drawn sound";

  Assets& assets = Assets::Shared();
  // Kept because the shared object outlives this test; it is put back at the end.
  const std::string savedGenerated = assets.GeneratedRoot();
  assets.SetRoot(root);
  assets.SetGeneratedRoot(generated);
  assets.SetSearchPaths({"images/large", "images"});
  EXPECT_EQ(*assets.ReadAll("mine.png"), "hand-made");
  EXPECT_EQ(*assets.ReadAll("board.png"), "drawn board");
  EXPECT_EQ(*assets.ReadAll("ko/btn.png"), "drawn ko");
  EXPECT_EQ(*assets.ReadAll("btn_late.png"), "drawn, earlier path");
  EXPECT_EQ(*assets.ReadAll("sound.wav"), "drawn sound");
  EXPECT_EQ(assets.FullPath("board.png"), generated + "/images/large/board.png");
  // Without the generated tree, board.png is gone because it exists nowhere else, while mine.png
  // still comes from the root.
  assets.SetGeneratedRoot("");
  EXPECT_FALSE(assets.Exists("board.png"));
  EXPECT_EQ(*assets.ReadAll("mine.png"), "hand-made");
  assets.SetGeneratedRoot(savedGenerated);
  assets.SetSearchPaths({});
}

TEST(Deployment, ErrorsNameTheKey) {
  Deployment d;
  // Loading checks only that each line has a separator. The types are checked when a value is
  // read, so 21x and maybe get through here and fail later, and only in the call that asks for
  // them.
  d.LoadText("# comment\nserver.service.port = 21001\nbad.port = 21x\nflag = maybe\n");
  EXPECT_EQ(d.Int("server.service.port"), 21001);
  // A try block and not EXPECT_THROW, because the message is examined too; FAIL ends the test if
  // nothing is thrown.
  try {
    d.Text("secret.digest");
    FAIL();
  } catch (const DeploymentError& e) {
    EXPECT_NE(std::string(e.what()).find("secret.digest"), std::string::npos);
  }
  try {
    // The leading digits must not be accepted as 21: the whole value has to be a number.
    d.Int("bad.port");
    FAIL();
  } catch (const DeploymentError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.port"), std::string::npos);
  }
  // A default stands in for an absent key only, as the 9 below shows. A value that is present but
  // unreadable throws even though a default is given.
  EXPECT_THROW(d.Bool("flag", false), DeploymentError);
  EXPECT_EQ(d.Int("absent", 9), 9);
  EXPECT_THROW(d.LoadText("no separator here\n"), DeploymentError);
}

namespace {

// "# key = value" with a lowercase dotted key: a setting shown commented out. Gives the line
// without its "# ", else nothing.
std::string UncommentedSetting(const std::string& line) {
  // Searching backwards from position 0 can match only at the start of the line, so this is a
  // prefix test.
  if (line.rfind("# ", 0) != 0) return "";
  size_t key = line.find_first_not_of(' ', 1);
  if (key == std::string::npos || line[key] < 'a' || line[key] > 'z') return "";
  // Finds the end of the key, then the next character that is not a blank, which must be the
  // equals sign. In "# http.port = 52273" the key starts at 2 and ends before 11, and the sign is
  // at 12. Prose such as "# the port = 1" is refused, because a p follows the first word.
  size_t after = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._", key);
  // If the key runs to the end of the line, the not-found value is passed on, and the next check
  // refuses both cases.
  size_t sep = after == std::string::npos ? after : line.find_first_not_of(' ', after);
  if (sep == std::string::npos || line[sep] != '=') return "";
  return line.substr(key);
}

}  // namespace

// The documented example is copied and edited by hand: each commented setting, once its "#"
// is taken away, must read as the value shown, with no explanation glued to it.
TEST(Deployment, TheExampleSettingsReadAsShownOnceUncommented) {
  std::ifstream in(std::string(VARNOK_SOURCE_DIR) + "/config/varnok.properties.example");
  ASSERT_TRUE(in.good());
  std::string text, line;
  int uncommented = 0;
  while (std::getline(in, line)) {
    std::string setting = UncommentedSetting(line);
    if (!setting.empty()) ++uncommented;
    // Lines that are not commented settings go in unchanged, so LoadText sees the whole example
    // with its real comments.
    text += (setting.empty() ? line : setting) + "\n";
  }
  // Guards the test itself: if the helper stopped recognising settings, the text would load
  // without trouble and prove nothing.
  ASSERT_GT(uncommented, 10);
  Deployment d;
  ASSERT_NO_THROW(d.LoadText(text));
  for (const char* key : {"device.language", "device.country", "device.edition", "device.online", "data.dir",
                          "gtp.command", "http.port", "server.router.host"}) {
    ASSERT_TRUE(d.Has(key)) << key;
    EXPECT_EQ(d.Text(key).find('#'), std::string::npos) << key << " = " << d.Text(key);
  }
  EXPECT_EQ(d.Text("device.language"), "ko");
  EXPECT_EQ(d.Text("device.country"), "kr");
  EXPECT_EQ(d.Int("device.edition"), 1);
  EXPECT_TRUE(d.Bool("device.online", false));
  EXPECT_EQ(d.Int("http.port"), 52273);
}

TEST(Clock, ManualClockMovesOnlyForward) {
  // 100 + 50 = 150; the step of -10 is ignored; sleeping adds 5 without waiting and gives 155.
  // Setting 120 would go back, so it has no effect either.
  ManualClock clock(100);
  clock.Advance(50);
  clock.Advance(-10);
  clock.SleepMicros(5);
  EXPECT_EQ(clock.NowMicros(), 155);
  clock.SetMicros(120);
  EXPECT_EQ(clock.NowMicros(), 155);
  RealClock real;
  int64_t a = real.NowMicros();
  real.SleepMicros(1000);
  // Only a lower bound is checked, since a real sleep may last longer than asked.
  EXPECT_GE(real.NowMicros() - a, 1000);
}
