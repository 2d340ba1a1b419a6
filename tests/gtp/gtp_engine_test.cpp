#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/core/Deployment.h"
#include "platform/core/Log.h"
#include "platform/gtp/GtpClient.h"
#include "platform/gtp/GtpEngine.h"
#include "tests/support/BuiltProgram.h"
#include "tests/support/Installed.h"

using namespace varnok::platform;
namespace fs = std::filesystem;

namespace {

const std::string kFake = std::string(VARNOK_BINARY_DIR) + "/tools/fake-gtp/varnok-fake-gtp";
const char kGnuGo[] = "/usr/games/gnugo";

const char kSetup[] =
    "> boardsize 9\n=\n"
    "> clear_board\n=\n"
    "> komi 0.5\n=\n"
    "> time_settings 0 1 1\n=\n";

// A temporary folder with a transcript for the fake engine and the log of what it received.
class Transcript {
 public:
  explicit Transcript(const std::string& text) {
    static int n = 0;
    dir_ = fs::temp_directory_path() / ("varnok-gtp-" + std::to_string(getpid()) + "-" + std::to_string(++n));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "transcript") << text;
  }
  ~Transcript() { fs::remove_all(dir_); }
  GtpEngineSettings Settings(int64_t timeoutMicros = 2000000) const {
    GtpEngineSettings s = GtpEngineSettings::Defaults();
    s.command = testsupport::BuiltArgv(kFake, {(dir_ / "transcript").string(), (dir_ / "log").string()});
    s.commandTimeoutMicros = timeoutMicros;
    // The transcripts check the engine's own values; the bound has a test of its own.
    s.worthBound = 0;
    return s;
  }
  std::string Log() const {
    std::ifstream in(dir_ / "log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  fs::path dir_;
};

// Collects the platform log while alive.
class LogCapture {
 public:
  LogCapture() {
    SetLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      text_ += line + "\n";
    });
  }
  ~LogCapture() { SetLogSink({}); }
  std::string Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

// Waits (bounded) for the evaluation to finish, as the test screen's feed tick does.
bool WaitIdle(AIEngineService& e) {
  for (int i = 0; i < 500; ++i) {
    if (e.PB_GetLastWorthFlag() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool Reaped(int pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

TEST(GtpEngine, FollowsTheCallingOrderAndPlaysTheEnginesMoveOnce) {
  Transcript t(std::string(kSetup) +
               // A stone with a listed value: worth is its value less the engine's choice.
               "> reg_genmove black\n= E5\n"
               "> all_move_values\n= E5 20.0\nC7 15.5\n"
               "> play black C7\n=\n"
               "> estimate_score\n= B+3.0 (upper bound: 5.0, lower: 1.0)\n"
               // The engine's move: chosen, committed once, then valued without a second play.
               "> reg_genmove white\n= D1\n"
               "> play white D1\n=\n"
               "> estimate_score\n= W+2.5\n"
               // A stone without a value: compare the estimates after it and after the choice.
               "> reg_genmove black\n= F4\n"
               "> all_move_values\n= F4 8.0\n"
               "> play black A9\n=\n"
               "> estimate_score\n= W+6.0\n"
               "> undo\n=\n"
               "> play black F4\n=\n"
               "> estimate_score\n= B+1.0\n"
               "> undo\n=\n"
               "> play black A9\n=\n"
               // The engine passes; a pass is never handed over.
               "> reg_genmove white\n= PASS\n"
               // The engine would pass and lists nothing (no closing blank line).
               "> reg_genmove black\n= pass\n"
               "> all_move_values\n=\n!noblank\n"
               "> play black J1\n=\n"
               "> estimate_score\n= W+1.0\n"
               "> undo\n=\n"
               "> play black pass\n=\n"
               "> estimate_score\n= B+0.5\n"
               "> undo\n=\n"
               "> play black J1\n=\n");
  GtpEngine e(t.Settings());
  ASSERT_TRUE(e.PB_InitGame(9, 0));

  ASSERT_TRUE(e.PB_PutStone2(0x0202, 1));  // column 2, engine row 2: C7
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(0), 30);
  EXPECT_EQ(e.PB_GetLastWorth2(1), -45);

  ASSERT_TRUE(e.PB_GetAIEnginePos(2));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x0803);  // D1: column 3, engine row 8, board row 0
  ASSERT_TRUE(e.PB_PutStone(0x0803, 2));
  EXPECT_EQ(e.PB_GetRet(), 1);
  ASSERT_TRUE(e.PB_PutStone2(0x0803, 2));
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(0), 25);
  EXPECT_EQ(e.PB_GetLastWorth2(1), 0);

  ASSERT_TRUE(e.PB_PutStone2(0x0000, 1));  // column 0, engine row 0: A9
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(0), -60);
  EXPECT_EQ(e.PB_GetLastWorth2(1), -70);

  ASSERT_TRUE(e.PB_GetAIEnginePos(2));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x2020);
  EXPECT_FALSE(e.PB_PutStone2(0x2020, 2));

  ASSERT_TRUE(e.PB_PutStone2(0x0808, 1));  // J1
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(0), -10);
  EXPECT_EQ(e.PB_GetLastWorth2(1), -15);
  EXPECT_TRUE(e.Healthy());

  const std::string log = t.Log();
  EXPECT_EQ(log.find("play white D1"), log.rfind("play white D1")) << log;
  EXPECT_NE(log.find("komi 0.5"), std::string::npos);
}

TEST(GtpEngine, ADyingEngineAnswersZeroAndComesBackAtTheNextBoard) {
  LogCapture capture;
  Transcript t(std::string(kSetup) + "> reg_genmove black\n!exit\n");
  GtpEngine e(t.Settings());
  ASSERT_TRUE(e.PB_InitGame(9, 0));
  const int pid = e.EnginePid();
  ASSERT_TRUE(e.PB_PutStone2(0x0404, 1));
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(0), 0);
  EXPECT_EQ(e.PB_GetLastWorth2(1), 0);
  EXPECT_FALSE(e.Healthy());
  EXPECT_TRUE(Reaped(pid));
  EXPECT_FALSE(e.PB_GetAIEnginePos(2));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0);
  EXPECT_FALSE(e.PB_PutStone(0x0404, 2));
  EXPECT_EQ(e.PB_GetRet(), 0);
  EXPECT_FALSE(e.PB_PutStone2(0x0405, 1));
  e.PB_GetLastWorthThread();
  EXPECT_EQ(e.PB_GetLastWorthFlag(), 0);
  EXPECT_NE(capture.Text().find("engine closed its output"), std::string::npos) << capture.Text();

  ASSERT_TRUE(e.PB_InitGame(9, 0));  // a new process, the transcript from its start
  EXPECT_TRUE(e.Healthy());
  EXPECT_NE(e.EnginePid(), pid);
}

TEST(GtpEngine, AHangingEngineIsKilledWithinTheCommandTimeout) {
  LogCapture capture;
  Transcript t(std::string(kSetup) + "> reg_genmove white\n!hang\n");
  GtpEngine e(t.Settings(1000000));
  ASSERT_TRUE(e.PB_InitGame(9, 0));
  const int pid = e.EnginePid();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(e.PB_GetAIEnginePos(2));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0);
  EXPECT_TRUE(Reaped(pid));
  EXPECT_NE(capture.Text().find("did not answer in time"), std::string::npos) << capture.Text();
}

TEST(GtpEngine, AnEngineLostWhileValuingAStoneMidGameFreesTheFlagAndComesBack) {
  struct Case { const char* directive; const char* why; };
  const Case cases[] = {{"!hang", "did not answer in time"}, {"!exit", "engine closed its output"}};
  for (const auto& c : cases) {
    LogCapture capture;
    Transcript t(std::string(kSetup) +
                 "> reg_genmove black\n= E5\n"
                 "> all_move_values\n= E5 20.0\n"
                 "> play black E5\n=\n"
                 "> estimate_score\n= B+3.0\n"
                 "> reg_genmove white\n= C3\n"
                 "> play white C3\n=\n"
                 "> estimate_score\n= W+0.5\n"
                 "> reg_genmove black\n= D5\n"
                 "> all_move_values\n= D5 3.0\nD4 2.5\n"
                 "> play black D4\n=\n"
                 "> estimate_score\n" + c.directive + "\n");
    GtpEngine e(t.Settings(1000000));
    ASSERT_TRUE(e.PB_InitGame(9, 0)) << c.directive;
    const int pid = e.EnginePid();
    ASSERT_TRUE(e.PB_PutStone2(0x0404, 1));  // E5
    e.PB_GetLastWorthThread();
    ASSERT_TRUE(WaitIdle(e));
    EXPECT_EQ(e.PB_GetLastWorth2(0), 30) << c.directive;
    ASSERT_TRUE(e.PB_GetAIEnginePos(2));
    ASSERT_EQ(e.PB_GetAIEnginePos2(), 0x0602);  // C3
    ASSERT_TRUE(e.PB_PutStone(0x0602, 2));
    ASSERT_TRUE(e.PB_PutStone2(0x0602, 2));
    e.PB_GetLastWorthThread();
    ASSERT_TRUE(WaitIdle(e));
    EXPECT_EQ(e.PB_GetLastWorth2(0), 5) << c.directive;

    ASSERT_TRUE(e.PB_PutStone2(0x0503, 1));  // D4: the engine is lost while valuing it
    e.PB_GetLastWorthThread();
    ASSERT_TRUE(WaitIdle(e)) << c.directive;
    EXPECT_EQ(e.PB_GetLastWorth2(0), 0) << c.directive;
    EXPECT_EQ(e.PB_GetLastWorth2(1), 0) << c.directive;
    EXPECT_FALSE(e.Healthy()) << c.directive;
    EXPECT_TRUE(Reaped(pid)) << c.directive;
    EXPECT_FALSE(e.PB_GetAIEnginePos(2)) << c.directive;
    EXPECT_EQ(e.PB_GetAIEnginePos2(), 0) << c.directive;
    EXPECT_NE(capture.Text().find(c.why), std::string::npos) << capture.Text();

    ASSERT_TRUE(e.PB_InitGame(9, 0)) << c.directive;  // a new process for the next board
    EXPECT_TRUE(e.Healthy()) << c.directive;
    EXPECT_NE(e.EnginePid(), pid) << c.directive;
  }
}

TEST(GtpEngine, MalformedOutputIsTheEnginesFailure) {
  struct Case { const char* name; const char* reply; };
  const Case cases[] = {
      {"vertex off the board", "= Z99\n"},
      {"wrong id", "!raw =77 C3\n"},
      {"no reply head", "!raw C3\n"},
      {"control characters", "!raw =4 C\x01" "3\n"},
      {"error reply", "? cannot\n"},
      {"overlong line", nullptr},
  };
  for (const auto& c : cases) {
    LogCapture capture;
    const std::string reply = c.reply ? c.reply : "= " + std::string(70000, 'x') + "\n";
    Transcript t(std::string(kSetup) + "> reg_genmove white\n" + reply);
    GtpEngine e(t.Settings());
    ASSERT_TRUE(e.PB_InitGame(9, 0)) << c.name;
    EXPECT_FALSE(e.PB_GetAIEnginePos(2)) << c.name;
    EXPECT_EQ(e.PB_GetAIEnginePos2(), 0) << c.name;
    EXPECT_FALSE(e.Healthy()) << c.name;
    EXPECT_NE(capture.Text().find("engine failed"), std::string::npos) << c.name;
  }
}

TEST(GtpEngine, MalformedValuesAndScoresFailTheEvaluation) {
  const char* tails[] = {
      "> reg_genmove black\n= E5\n> all_move_values\n= E5 lots\n",
      "> reg_genmove black\n= E5\n> all_move_values\n= E5 1.0\n> play black E5\n=\n> estimate_score\n= banana\n",
      "> reg_genmove black\n= E5\n> all_move_values\n= E5 1.0\n> play black E5\n? illegal move\n",
  };
  for (const char* tail : tails) {
    Transcript t(std::string(kSetup) + tail);
    GtpEngine e(t.Settings());
    ASSERT_TRUE(e.PB_InitGame(9, 0));
    ASSERT_TRUE(e.PB_PutStone2(0x0404, 1));
    e.PB_GetLastWorthThread();
    ASSERT_TRUE(WaitIdle(e));
    EXPECT_EQ(e.PB_GetLastWorth2(0), 0) << tail;
    EXPECT_EQ(e.PB_GetLastWorth2(1), 0) << tail;
    EXPECT_FALSE(e.Healthy()) << tail;
  }
}

TEST(GtpEngine, AMissingEngineAnswersZeroEverywhere) {
  LogCapture capture;
  GtpEngineSettings s = GtpEngineSettings::Defaults();
  s.command = {"/nonexistent/varnok-engine"};
  GtpEngine e(s);
  EXPECT_FALSE(e.PB_InitGame(9, 0));
  EXPECT_FALSE(e.PB_PutStone2(0x0404, 1));
  e.PB_GetLastWorthThread();
  EXPECT_EQ(e.PB_GetLastWorthFlag(), 0);
  EXPECT_EQ(e.PB_GetLastWorth2(0), 0);
  EXPECT_EQ(e.PB_GetLastWorth2(1), 0);
  EXPECT_FALSE(e.PB_GetAIEnginePos(1));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0);
  EXPECT_FALSE(e.PB_PutStone(0x0404, 1));
  EXPECT_EQ(e.PB_GetRet(), 0);
  EXPECT_NE(capture.Text().find("cannot start"), std::string::npos) << capture.Text();
}

TEST(GtpClient, FencedRepliesSurviveAMissingClosingBlankLine) {
  Transcript t("> all_move_values\n=\n!noblank\n> all_move_values\n= C3 1.5\nD4 1.0\n!noblank\n> name\n= Fake\n");
  GtpClient client(RealClock::Shared());
  const auto s = t.Settings();
  ASSERT_TRUE(client.Start(s.command));
  auto r = client.FencedCommand("all_move_values", 2000000);
  ASSERT_TRUE(r) << client.LastError();
  EXPECT_TRUE(r->success);
  EXPECT_EQ(r->text, "");
  r = client.FencedCommand("all_move_values", 2000000);
  ASSERT_TRUE(r) << client.LastError();
  EXPECT_EQ(r->text, "C3 1.5\nD4 1.0");
  r = client.Command("name", 2000000);
  ASSERT_TRUE(r) << client.LastError();
  EXPECT_EQ(r->text, "Fake");
  const int pid = client.Pid();
  client.Stop();
  EXPECT_TRUE(Reaped(pid));
}

// The real engine: a blunder is worth much less than the engine's own choice.
TEST(GtpEngineGnuGo, ValuesABlunderBelowTheEnginesChoice) {
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  GtpEngineSettings s = GtpEngineSettings::Defaults();
  s.command = {kGnuGo, "--mode", "gtp", "--level", "1", "--seed", "7"};
  // The engine's own values; the default bound would hold the blunder at -20.
  s.worthBound = 0;
  GtpEngine e(s);
  ASSERT_TRUE(e.PB_InitGame(9, 0));
  // Black takes the centre and the engine answers for white.
  ASSERT_TRUE(e.PB_PutStone2(0x0404, 1));
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_GE(e.PB_GetLastWorth2(1), -20);
  ASSERT_TRUE(e.PB_GetAIEnginePos(2));
  const int16_t reply = e.PB_GetAIEnginePos2();
  ASSERT_NE(reply, 0x2020);
  ASSERT_TRUE(e.PB_PutStone(reply, 2));
  ASSERT_EQ(e.PB_GetRet(), 1);
  ASSERT_TRUE(e.PB_PutStone2(reply, 2));
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(1), 0);
  // Black's first-line corner move in the opening.
  ASSERT_TRUE(e.PB_PutStone2(0x0000, 1));
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_LT(e.PB_GetLastWorth2(1), -30);
  EXPECT_TRUE(e.Healthy());
}

// The move time goes to the engine scaled by board area; an engine that keeps no time still
// plays.
TEST(GtpEngine, TheMoveTimeIsGivenToTheEngineWhichMayKeepNone) {
  LogCapture capture;
  Transcript t(
      "> boardsize 13\n=\n> clear_board\n=\n> komi 0.5\n=\n"
      "> time_settings 0 2 1\n? unknown command\n"
      "> reg_genmove white\n= C3\n"
      "> play white C3\n=\n");
  GtpEngine e(t.Settings());
  ASSERT_TRUE(e.PB_InitGame(13, 0));
  EXPECT_TRUE(e.PB_GetAIEnginePos(2));
  EXPECT_TRUE(e.Healthy());
}

// An engine that resigns has nothing to play: the bridge hears a pass and the engine goes on.
TEST(GtpEngine, AResignationIsAnsweredAsAPass) {
  Transcript t(std::string(kSetup) + "> reg_genmove white\n= resign\n> reg_genmove white\n= E5\n> play white E5\n=\n");
  GtpEngine e(t.Settings());
  ASSERT_TRUE(e.PB_InitGame(9, 0));
  ASSERT_TRUE(e.PB_GetAIEnginePos(2));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x2020);
  ASSERT_TRUE(e.PB_GetAIEnginePos(2));
  EXPECT_NE(e.PB_GetAIEnginePos2(), 0x2020);
  EXPECT_TRUE(e.Healthy());
}

TEST(GtpEngineSettings, ReadFromTheDeploymentSettings) {
  Deployment& d = Deployment::Shared();
  d.Clear();
  auto s = GtpEngineSettings::FromDeployment();
  EXPECT_EQ(s.command, (std::vector<std::string>{"/usr/games/gnugo", "--mode", "gtp", "--level", "10"}));
  EXPECT_EQ(s.commandTimeoutMicros, 10000000);
  EXPECT_DOUBLE_EQ(s.komi, 0.5);
  EXPECT_EQ(s.moveSeconds, 1);
  EXPECT_EQ(s.worth, GtpWorth::kChoice);
  EXPECT_EQ(s.worthBound, 20);
  d.Set("gtp.command", "'/opt/my engine/bin/engine' --gtp");
  d.Set("gtp.move.seconds", "0");
  d.Set("gtp.timeout.ms", "250");
  d.Set("gtp.komi", "6.5");
  s = GtpEngineSettings::FromDeployment();
  EXPECT_EQ(s.command, (std::vector<std::string>{"/opt/my engine/bin/engine", "--gtp"}));
  EXPECT_EQ(s.commandTimeoutMicros, 250000);
  EXPECT_DOUBLE_EQ(s.komi, 6.5);
  EXPECT_EQ(s.moveSeconds, 0);
  d.Set("gtp.worth", "change");
  d.Set("gtp.worth.bound", "150");
  s = GtpEngineSettings::FromDeployment();
  EXPECT_EQ(s.worth, GtpWorth::kChange);
  EXPECT_EQ(s.worthBound, 150);
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"gtp.command", "'unclosed"}, {"gtp.command", "  "}, {"gtp.timeout.ms", "0"},
           {"gtp.timeout.ms", "soon"}, {"gtp.komi", "six"},
           {"gtp.move.seconds", "-1"}, {"gtp.move.seconds", "soon"}, {"gtp.worth", "best"},
           {"gtp.worth.bound", "-1"}, {"gtp.worth.bound", "40000"}}) {
    d.Clear();
    d.Set(key, value);
    EXPECT_THROW(GtpEngineSettings::FromDeployment(), DeploymentError) << key << "=" << value;
  }
  d.Clear();
}

TEST(GtpEngine, SwitchesLevelsBetweenValuingAndPlayingWhenConfigured) {
  Transcript t(std::string(kSetup) +
               "> level 12\n=\n"
               "> reg_genmove black\n= E5\n"
               "> all_move_values\n= E5 2.0\n"
               "> play black E5\n=\n"
               "> estimate_score\n= B+1.0\n"
               "> level 10\n=\n"
               "> reg_genmove white\n= C3\n"
               "> play white C3\n=\n"
               "> estimate_score\n= W+0.5\n"
               "> level 12\n=\n"
               "> reg_genmove black\n= D4\n"
               "> all_move_values\n= D4 3.0\nD5 2.5\n"
               "> play black D5\n=\n"
               "> estimate_score\n= B+1.5\n");
  GtpEngineSettings s = t.Settings();
  s.evaluationLevel = 12;
  s.playLevel = 10;
  GtpEngine e(s);
  ASSERT_TRUE(e.PB_InitGame(9, 0));
  ASSERT_TRUE(e.PB_PutStone2(0x0404, 1));
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(1), 0);
  ASSERT_TRUE(e.PB_GetAIEnginePos(2));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x0602);  // C3: column 2, engine row 6
  ASSERT_TRUE(e.PB_PutStone(0x0602, 2));
  ASSERT_TRUE(e.PB_PutStone2(0x0602, 2));
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  ASSERT_TRUE(e.PB_PutStone2(0x0403, 1));  // D5
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(1), -5);
  EXPECT_TRUE(e.Healthy()) << t.Log();
}

// The change worth: the estimate after the stone less the estimate before it, from the side
// of the stone's colour, one estimate per stone and no move generation; bounded when set.
TEST(GtpEngine, TheChangeWorthIsTheEstimateChangeAcrossTheStone) {
  Transcript t(std::string(kSetup) +
               "> play black C7\n=\n"
               "> estimate_score\n= B+3.0\n"
               "> reg_genmove white\n= D1\n"
               "> play white D1\n=\n"
               "> estimate_score\n= W+2.5\n"
               "> play black A9\n=\n"
               "> estimate_score\n= W+9.0\n");
  GtpEngineSettings s = t.Settings();
  s.worth = GtpWorth::kChange;
  s.worthBound = 50;
  GtpEngine e(s);
  ASSERT_TRUE(e.PB_InitGame(9, 0));
  ASSERT_TRUE(e.PB_PutStone2(0x0202, 1));  // C7: from -0.5 (komi) to +3.0 for black
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(0), 30);
  EXPECT_EQ(e.PB_GetLastWorth2(1), 35);
  ASSERT_TRUE(e.PB_GetAIEnginePos(2));
  ASSERT_TRUE(e.PB_PutStone(0x0803, 2));
  ASSERT_TRUE(e.PB_PutStone2(0x0803, 2));  // the engine's own D1: -3.0 to +2.5 for white
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(0), 25);
  EXPECT_EQ(e.PB_GetLastWorth2(1), 50);  // 55, bounded
  ASSERT_TRUE(e.PB_PutStone2(0x0000, 1));  // A9: -2.5 to -9.0 for black
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(0), -90);
  EXPECT_EQ(e.PB_GetLastWorth2(1), -50);  // -65, bounded
  const auto m = e.LastMeasures();
  EXPECT_EQ(m.change, -65);
  EXPECT_EQ(m.score, -90);
  EXPECT_FALSE(m.choiceKnown);
  EXPECT_TRUE(e.Healthy()) << t.Log();
}

// In choice mode the engine measures the change as well, for calibration; the default bound
// holds a stone's worth to 2 points short of the engine's choice.
TEST(GtpEngine, TheChoiceWorthIsBoundedByDefaultAndAlsoReportsTheChange) {
  Transcript t(std::string(kSetup) +
               "> reg_genmove black\n= E5\n"
               "> all_move_values\n= E5 20.0\nC7 15.5\n"
               "> play black C7\n=\n"
               "> estimate_score\n= B+3.0\n");
  GtpEngineSettings s = t.Settings();
  s.worthBound = GtpEngineSettings::Defaults().worthBound;
  EXPECT_EQ(s.worthBound, 20);
  GtpEngine e(s);
  ASSERT_TRUE(e.PB_InitGame(9, 0));
  ASSERT_TRUE(e.PB_PutStone2(0x0202, 1));
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(1), -20);
  const auto m = e.LastMeasures();
  EXPECT_TRUE(m.choiceKnown);
  EXPECT_EQ(m.choiceWorth, -45);
  EXPECT_EQ(m.change, 35);
}

TEST(GtpEngine, AStoneCommittedInsteadOfTheEnginesChoiceIsValuedLikeAnyOther) {
  Transcript t(std::string(kSetup) +
               "> reg_genmove white\n= D1\n"
               "> play white E5\n=\n"
               "> undo\n=\n"
               "> reg_genmove white\n= D1\n"
               "> all_move_values\n= D1 9.0\nE5 7.5\n"
               "> play white E5\n=\n"
               "> estimate_score\n= W+4.0\n");
  GtpEngine e(t.Settings());
  ASSERT_TRUE(e.PB_InitGame(9, 0));
  ASSERT_TRUE(e.PB_GetAIEnginePos(2));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x0803);
  ASSERT_TRUE(e.PB_PutStone(0x0404, 2));
  ASSERT_TRUE(e.PB_PutStone2(0x0404, 2));
  e.PB_GetLastWorthThread();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetLastWorth2(0), 40);
  EXPECT_EQ(e.PB_GetLastWorth2(1), -15);
  EXPECT_TRUE(e.Healthy()) << t.Log();
}

// The computer's move is chosen on the adapter's thread: the call returns at once, the busy
// flag stands while the engine thinks, and the move is read once it falls.
TEST(GtpEngine, TheMoveIsChosenOnTheAdaptersThreadAndPolled) {
  Transcript t(std::string(kSetup) + "> reg_genmove white\n= C3\n> reg_genmove white\n!hang\n");
  GtpEngine e(t.Settings(20000000));
  ASSERT_TRUE(e.PB_InitGame(9, 0));
  EXPECT_TRUE(e.PB_IsReady());
  e.PB_GetAIEnginePosThread(2);
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x0602);
  EXPECT_TRUE(e.PB_IsReady());

  // An engine that never answers: the call still returns at once and the flag stands...
  const int pid = e.EnginePid();
  const auto start = std::chrono::steady_clock::now();
  e.PB_GetAIEnginePosThread(2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(e.PB_GetLastWorthFlag(), 0);
  // ...until it is stopped, long before its 20 s command time-out; the next board starts it again.
  e.PB_Abort();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(e.PB_IsReady());
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0);
  EXPECT_TRUE(Reaped(pid));
}

// A seed makes the engine's choice depend on the position alone: it is set before every move
// the engine generates; an engine without the command plays on unseeded.
TEST(GtpEngine, ASeedIsSetBeforeEveryGeneratedMove) {
  Transcript t(std::string(kSetup) + "> set_random_seed 7\n=\n> reg_genmove white\n= C3\n"
                                      "> set_random_seed 7\n? unknown command\n> reg_genmove white\n= D4\n"
                                      "> reg_genmove white\n= E5\n");
  GtpEngineSettings s = t.Settings();
  s.randomSeed = 7;
  GtpEngine e(s);
  ASSERT_TRUE(e.PB_InitGame(9, 0));
  ASSERT_TRUE(e.PB_GetAIEnginePos(2));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x0602);
  ASSERT_TRUE(e.PB_GetAIEnginePos(2));
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x0503);
  ASSERT_TRUE(e.PB_GetAIEnginePos(2));  // refused once: not asked again
  EXPECT_EQ(e.PB_GetAIEnginePos2(), 0x0404);
  EXPECT_TRUE(e.Healthy());
}

// The computer's move chosen on the second process while the first values the student's
// stone: the choice is the one the first process makes in the same position (seeded), and the
// engine's own stone, committed while the valuation still runs, enters the first process's
// position after the student's stone and is valued as its own choice (worth 0).
TEST(GtpEngine, AChoiceOnTheSecondProcessMatchesTheFirstAndTheOwnStoneKeepsItsPlace) {
  GtpEngineSettings s = GtpEngineSettings::Defaults();
  s.command = {kGnuGo, "--mode", "gtp", "--level", "1"};
  s.moveSeconds = 0;
  s.randomSeed = 3;
  const std::vector<GoMove> start = {GoMove::Stone(2, 2, 0), GoMove::Stone(6, 6, 1), GoMove::Stone(4, 4, 0)};
  // The first process alone: the stones valued, then its own choice.
  GtpEngine serial(s);
  ASSERT_TRUE(serial.NewBoard(9));
  for (const auto& m : start) {
    ASSERT_TRUE(serial.HandOver(m));
    serial.StartValuation();
    ASSERT_TRUE(WaitIdle(serial));
  }
  ASSERT_TRUE(serial.Choose(1));
  const GoMove alone = serial.Chosen();
  ASSERT_TRUE(alone.IsStone());

  GtpEngine e(s);
  ASSERT_TRUE(e.CanChooseAside());
  ASSERT_TRUE(e.NewBoard(9));
  for (size_t i = 0; i + 1 < start.size(); ++i) {
    ASSERT_TRUE(e.HandOver(start[i]));
    e.StartValuation();
    ASSERT_TRUE(WaitIdle(e));
  }
  // The student's stone is valued while the move is chosen aside in the position with it.
  ASSERT_TRUE(e.HandOver(start.back()));
  e.StartValuation();
  e.StartChoiceAside(1, start);
  for (int i = 0; i < 500 && e.ChoosingAside(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(e.ChoosingAside());
  const GoMove chosen = e.Chosen();
  EXPECT_EQ(chosen, alone);
  EXPECT_TRUE(e.PlayOwn(chosen));  // never waits for the valuation
  ASSERT_TRUE(WaitIdle(e));
  ASSERT_TRUE(e.HandOver(chosen));
  e.StartValuation();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_TRUE(e.IsReady());
  EXPECT_EQ(e.LastValue().worth, 0);
  // And the game goes on in step: a further stone (on a free point) is taken and valued.
  GoMove next = GoMove::Stone(2, 6, 0);
  if (next.col == chosen.col && next.row == chosen.row) next = GoMove::Stone(6, 2, 0);
  ASSERT_TRUE(e.HandOver(next));
  e.StartValuation();
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_TRUE(e.IsReady());
}
