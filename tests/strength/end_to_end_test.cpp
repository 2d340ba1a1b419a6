// The strength test end to end, headless, against the reference server program on loopback
// and GNU Go (level 1, 9 x 9, two boards): a manager logs in, keeps a group of three
// students, requests their tests and starts one; the robot student plays every board
// through taps; each board ends by two passes, is counted, graded, stamped and stored; the
// end screen shows every stamp; the server's rows hold the moves, sums, status 2 and level of
// every board; the group's tests are then closed. Then the same test interrupted: the client
// killed mid board 2 and started again, the server killed and restarted mid board, and a
// lossy link for a whole test.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "board/BKDolData.h"
#include "board/GameSgf.h"

#include "server/SqliteStorage.h"
#include "tests/strength/TestRig.h"
#include "tests/support/Installed.h"

using namespace varnok::server;
using namespace varnok::server::testkit;

namespace {

constexpr int kBoards = 2;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
    UseTestSecret();
    ASSERT_TRUE(server.Start());
  }
  rig::ClientOptions Options(bool first) const {
    rig::ClientOptions o;
    o.serverPort = server.MainPort();
    o.workDir = dir.Path();
    o.registerManager = first;
    return o;
  }
  std::string File(const std::string& name) const { return dir.Path(name); }
  // What the client noted, for a failure's message (its folder goes with the test).
  std::string ClientLog() const {
    std::ifstream in(File("client.log"));
    std::ostringstream text;
    text << in.rdbuf();
    return "the client's log:\n" + text.str();
  }
  // The server's rows of the first student's test. The server holds its database alone
  // while it runs, so it is stopped first (SIGKILL: what it answered is durable).
  std::vector<BoardRecord> Rows() {
    server.Kill();
    SqliteStorage db(server.DatabasePath());
    auto groups = db.ListGroups(1, GroupListKind::History, 0, 10);
    auto current = db.ListGroups(1, GroupListKind::Current, 0, 10);
    groups.insert(groups.end(), current.begin(), current.end());
    if (groups.empty()) return {};
    auto students = db.ListStudents(1, groups[0].groupKey);
    if (students.empty()) return {};
    return db.ListBoards(1, groups[0].groupKey, students[0].studentNo);
  }
  // Every board ended, stamped, stored with its moves and sums, equal on both sides.
  void ExpectFinished(const std::map<std::string, std::string>& end) {
    ASSERT_EQ(end.at("boards"), std::to_string(kBoards));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(kBoards));
    for (int k = 0; k < kBoards; ++k) {
      const std::string p = "board." + std::to_string(k) + ".";
      const BoardRecord& row = rows[static_cast<size_t>(k)];
      EXPECT_EQ(row.status, 2) << k;
      EXPECT_EQ(end.at(p + "stampVisible"), "1") << k;
      const bool ok = end.at(p + "stamp").find(".ok.") != std::string::npos;
      EXPECT_EQ(end.at(p + "indicatorStamp"), ok ? "ok" : "fail") << k;
      EXPECT_EQ(ok, 15 >= row.level) << k;  // try level 15
      EXPECT_EQ(std::to_string(row.level), end.at(p + "level")) << k;
      EXPECT_EQ(std::to_string(row.studentWorth), end.at(p + "studentWorth")) << k;
      EXPECT_EQ(std::to_string(row.computerWorth), end.at(p + "computerWorth")) << k;
      EXPECT_EQ(std::to_string(row.studentMoves), end.at(p + "studentMoves")) << k;
      EXPECT_GT(row.studentMoves, 0) << k;
      EXPECT_GT(row.moves.size(), 20u) << k;
      // Two passes end every stored board.
      const size_t n = row.moves.size();
      ASSERT_GE(n, 4u);
      EXPECT_EQ(row.moves[n - 1] & 0x80, 0) << k;
      EXPECT_EQ(row.moves[n - 3] & 0x80, 0) << k;
    }
    EXPECT_EQ(end.at("studentTestStatus"), "2");
  }

  TempDir dir;
  rig::ServerProcess server{dir, kBoards};
};

TEST_F(EndToEnd, AManagerRunsAStudentsTestToItsEndAndClosesTheGroupsTests) {
  rig::ClientProcess client(Options(true));
  ASSERT_EQ(client.Wait(240), 0) << ClientLog();
  ExpectFinished(rig::ReadKeyValues(File("end")));
  EXPECT_EQ(rig::ReadKeyValues(File("closed"))["groupStatus"], "3");
}

// The stones of a move list as (col, row, colour, stone) in order, whatever their flags.
std::vector<std::array<int, 4>> Stones(const std::vector<uint8_t>& moves) {
  std::vector<std::array<int, 4>> out;
  for (size_t i = 0; i + 1 < moves.size(); i += 2) {
    Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(moves[i], moves[i + 1], 0));
    out.push_back({d->col, d->row, d->color, d->isStone});
  }
  return out;
}

// The game file the client left for a board (the one file of that name under data/games).
std::optional<SgfGame> GameFile(const std::string& workDir, int boardNo) {
  namespace fs = std::filesystem;
  const std::string name = "board" + std::to_string(boardNo + 1) + ".sgf";
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(workDir + "/data/games", ec)) {
    if (e.path().filename() != name) continue;
    std::ifstream in(e.path());
    std::ostringstream text;
    text << in.rdbuf();
    SgfGame game;
    std::string error;
    if (!ReadSgf(text.str(), &game, &error)) return std::nullopt;
    return game;
  }
  return std::nullopt;
}

std::vector<uint8_t> Unhex(const std::string& s) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
  return out;
}

TEST_F(EndToEnd, AClientKilledMidBoardTwoResumesOnItWithTheSameStonesAndSums) {
  auto o = Options(true);
  o.markBoard = 1;
  o.markStones = 3;
  rig::ClientProcess first(o);
  ASSERT_TRUE(rig::WaitForFile(File("marker"), 120)) << ClientLog();
  first.Kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // saves still on the way land
  const auto before = Rows();
  ASSERT_EQ(before.size(), static_cast<size_t>(kBoards));
  ASSERT_EQ(before[0].status, 2);
  ASSERT_NE(before[1].status, 2);
  EXPECT_GT(before[1].moves.size(), 20u);  // played stones beyond the ten it started from
  ASSERT_TRUE(server.Start());

  rig::ClientProcess second(Options(false));
  ASSERT_EQ(second.Wait(240), 0) << ClientLog();
  // The test came back on board 2, from what the server held of it.
  const auto started = rig::ReadKeyValues(File("started"));
  EXPECT_EQ(started.at("board"), "1");
  EXPECT_EQ(Unhex(started.at("moves")), before[1].moves);
  EXPECT_EQ(Stones(Unhex(started.at("record"))), Stones(before[1].moves));
  EXPECT_EQ(started.at("studentWorth"), std::to_string(before[1].studentWorth));
  EXPECT_EQ(started.at("computerWorth"), std::to_string(before[1].computerWorth));
  EXPECT_EQ(started.at("studentMoves"), std::to_string(before[1].studentMoves));
  ExpectFinished(rig::ReadKeyValues(File("end")));
  // Board 1 kept its result.
  const auto after = Rows();
  EXPECT_EQ(after[0].moves, before[0].moves);
  EXPECT_EQ(after[0].level, before[0].level);
  EXPECT_EQ(after[0].studentWorth, before[0].studentWorth);
  EXPECT_EQ(after[0].computerWorth, before[0].computerWorth);
  // The resumed board went on from its stored moves.
  ASSERT_GE(after[1].moves.size(), before[1].moves.size());
  EXPECT_TRUE(std::equal(before[1].moves.begin(), before[1].moves.end(), after[1].moves.begin()));
  // Its game file holds every stone, but worths only for the moves measured after the
  // resume; board 1's file, written by the first run, has all of them.
  for (int k = 0; k < 2; ++k) {
    const auto game = GameFile(dir.Path(), k);
    ASSERT_TRUE(game) << k;
    std::string error;
    Poco::AutoPtr<BKPanData> record = RecordFromSgf(*game, &error);
    ASSERT_TRUE(record) << error;
    auto placed = [](const std::vector<uint8_t>& moves) {
      auto all = Stones(moves);
      std::erase_if(all, [](const auto& s) { return s[3] == 0; });
      std::sort(all.begin(), all.end());
      return all;
    };
    EXPECT_EQ(placed(record->MoveBytes()), placed(after[static_cast<size_t>(k)].moves)) << k;
    int sum = 0, measured = 0;
    for (const auto& m : game->moves)
      if (m.color == 0 && m.worth) sum += *m.worth * m.stageWeight, ++measured;
    if (k == 0) {
      EXPECT_EQ(sum, after[0].studentWorth);
      EXPECT_EQ(measured, after[0].studentMoves);
    } else {
      EXPECT_GT(measured, 0);
      EXPECT_LT(measured, after[1].studentMoves);
      EXPECT_EQ(measured, after[1].studentMoves - before[1].studentMoves);
    }
  }
}

TEST_F(EndToEnd, AServerKilledMidBoardAndRestartedLosesNothing) {
  auto o = Options(true);
  o.markBoard = 0;
  o.markStones = 3;
  rig::ClientProcess client(o);
  ASSERT_TRUE(rig::WaitForFile(File("marker"), 120)) << ClientLog();
  server.Kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(client.Wait(240), 0) << ClientLog();
  ExpectFinished(rig::ReadKeyValues(File("end")));
  EXPECT_EQ(rig::ReadKeyValues(File("closed"))["groupStatus"], "3");
}

TEST_F(EndToEnd, ALossyLinkLosesNothingAndCountsNothingTwice) {
  auto o = Options(true);
  o.loss = 0.1;
  o.dup = 0.1;
  o.reorder = 0.1;
  o.seed = 7;
  rig::ClientProcess client(o);
  ASSERT_EQ(client.Wait(240), 0) << ClientLog();
  ExpectFinished(rig::ReadKeyValues(File("end")));
  server.Kill();
  SqliteStorage db(server.DatabasePath());
  int finished = 0;
  for (const auto& h : db.ListHistory(1, 100)) finished += h.event.find("finished") != std::string::npos;
  EXPECT_EQ(finished, 1);
}

}  // namespace

namespace {

// One whole test on a fresh server whose boards all start from the same stones; the client
// killed mid board 2 and started again when kill is set. The end file's lines.
std::map<std::string, std::string> PlayFixedTest(bool kill, bool randomStudent = false) {
  TempDir dir;
  rig::ServerProcess server(dir, kBoards, true);
  if (!server.Start()) return {};
  rig::ClientOptions o;
  o.serverPort = server.MainPort();
  o.workDir = dir.Path();
  o.closeGroupTests = false;
  o.seeded = true;
  o.randomStudent = randomStudent;
  if (randomStudent) o.seed = 5;
  if (kill) {
    o.markBoard = 1;
    o.markStones = 2;
    rig::ClientProcess first(o);
    if (!rig::WaitForFile(dir.Path("marker"), 120)) return {};
    first.Kill();
    o.registerManager = false;
    o.markBoard = -1;
  }
  if (rig::ClientProcess(o).Wait(240) != 0) return {};
  return rig::ReadKeyValues(dir.Path("end"));
}

}  // namespace

// GNU Go seeded before every move chooses the same moves in the same positions, so a test
// resumed after a kill ends as one played straight through: the same moves, sums and levels.
TEST(EndToEndReplay, AResumedTestEndsAsOnePlayedWithoutTheKill) {
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  UseTestSecret();
  const auto straight = PlayFixedTest(false);
  const auto resumed = PlayFixedTest(true);
  ASSERT_FALSE(straight.empty());
  ASSERT_FALSE(resumed.empty());
  for (int k = 0; k < kBoards; ++k) {
    for (const char* field : {"moves", "studentWorth", "computerWorth", "studentMoves", "level", "stamp"}) {
      const std::string key = "board." + std::to_string(k) + "." + field;
      EXPECT_EQ(straight.at(key), resumed.at(key)) << key;
    }
  }
}

// A whole seeded test plays as it did when its fixture was recorded: the same moves, sums
// and levels on every board. The fixture holds what the test gave before the test's logic
// left its screen and the computer stopped waiting on timers (its levels re-recorded once
// since, when the grading became the one rule shared with the server: moves and sums stayed);
// VARNOK_RECORD_FIXTURES=1 writes it anew (after a deliberate change of the moves or the
// grading).
TEST(EndToEndReplay, ASeededTestPlaysAsItsFixtureRecorded) {
  VARNOK_REQUIRE(varnok::testsupport::MissingGnuGo());
  UseTestSecret();
  const auto played = PlayFixedTest(false, true);
  ASSERT_FALSE(played.empty());
  const std::string path = std::string(VARNOK_SOURCE_DIR) + "/tests/strength/fixtures/seeded-test.txt";
  std::vector<std::string> keys;
  for (int k = 0; k < kBoards; ++k) {
    for (const char* field : {"moves", "studentWorth", "computerWorth", "studentMoves", "level"}) {
      keys.push_back("board." + std::to_string(k) + "." + field);
    }
  }
  if (const char* record = std::getenv("VARNOK_RECORD_FIXTURES"); record && std::string(record) == "1") {
    std::ofstream out(path);
    for (const auto& key : keys) out << key << " = " << played.at(key) << "\n";
  }
  const auto recorded = rig::ReadKeyValues(path);
  ASSERT_FALSE(recorded.empty()) << path;
  for (const auto& key : keys) EXPECT_EQ(played.at(key), recorded.at(key)) << key;
}
