// The class report, read the way a trainer reads it: varnok-report run on a real database
// (SQLite, or PostgreSQL when $VARNOK_TEST_STORAGE says so), the page rendered by headless
// Chromium, its DOM checked for every student and test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "ClassReport.h"
#include "ServerTestKit.h"
#include "tests/support/BuiltProgram.h"
#include "tests/support/HeadlessChromium.h"

namespace fs = std::filesystem;
using namespace varnok::server;
using namespace varnok::server::testkit;

namespace {

// A file that can't be opened gives an empty string, so a missing report shows up in the caller's
// checks on the content.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using headless::FindChromium;
using headless::Shell;

// Times are in microseconds since 1970. The LL suffix keeps the product in 64 bits, as a day is
// 86,400,000,000.
constexpr int64_t kDay = 86400LL * 1000000;
constexpr int64_t kDec1 = 1764547200LL * 1000000;  // 2025-12-01

// A database with two managers, so that leaks between them show. The tests report on the first
// manager's group of three students; the second manager's group, student and test must never
// appear. The folder also holds the configuration, the reports and the browser profile, and goes
// with the object.
struct Fixture {
  fs::path dir;
  uint32_t owner = 0;
  int64_t groupKey = 7001;

  Fixture() {
    // The process id keeps test programs running at the same time apart. Fixtures within one
    // process share the path, so only one may exist at a time.
    dir = fs::temp_directory_path() / ("varnok_report_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ServerConfig config = ServerConfig::Defaults();
    config.databasePath = (dir / "varnok.db").string();
    if (OnPostgres()) {
      config.storageBackend = "postgresql";
      config.postgresConnection = FreshPostgresDatabase();
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // report program reads it.
    std::ofstream(dir / "server.properties") << "storage.backend = " << config.storageBackend << "\n"
                                              << "storage.path = " << config.databasePath << "\n"
                                              << "storage.postgresql = " << config.postgresConnection << "\n";
    // The storage handle ends with the constructor; the report program, a separate process, opens
    // the database by itself through the configuration file.
    auto opened = OpenStorage(config);
    Storage& db = *opened;
    AccountRecord manager;
    manager.name = "coach.lee";
    manager.passwordHash = "x";
    // AddTest falls back on this member, so it must be set before the first test is added.
    owner = db.InsertAccount(manager);
    AccountRecord other;
    other.name = "coach.park";
    other.passwordHash = "x";
    const uint32_t otherOwner = db.InsertAccount(other);

    GroupRecord g;
    g.owner = owner;
    g.groupKey = groupKey;
    // The angle brackets check that the page escapes group names as well as student names.
    g.name = "Saturday <juniors>";
    g.managerName = "Lee";
    db.PutGroup(g);
    GroupRecord foreign = g;
    foreign.owner = otherOwner;
    foreign.groupKey = 9009;
    foreign.name = "Not ours";
    db.PutGroup(foreign);

    // A plain name, one with a comma that the CSV must quote, and one that would run as a script
    // if the page didn't escape it.
    const char* names[] = {"Kim Min-jun", "Sato, Yui", "<script>alert(1)</script>"};
    const int16_t levels[] = {14, 18, 22};
    for (int i = 0; i < 3; ++i) {
      StudentRecord s;
      s.owner = owner;
      s.groupKey = groupKey;
      s.name = names[i];
      s.currentLevel = levels[i];
      // Lower numbers are stronger, so each student tries for one level above the current one: 14
      // tries 13.
      s.tryLevel = static_cast<int16_t>(levels[i] - 1);
      db.PutStudent(s);
    }
    // The indexes below rely on the list coming back in the order the students were stored: 0 is
    // Kim, 1 is Sato.
    const auto students = db.ListStudents(owner, groupKey);
    // Kim: three tests, improving; Sato: one failed test; the third student none.
    const int16_t kimLevels[] = {15, 14, 12};
    // The tests fall 30 days apart, on 2025-12-01, 2025-12-31 and 2026-01-30. Against a try level
    // of 13, results 15 and 14 fail and 12 passes.
    for (int i = 0; i < 3; ++i) AddTest(db, students[0].studentNo, 13, kimLevels[i], kDec1 + i * 30 * kDay);
    AddTest(db, students[1].studentNo, 17, 26, kDec1 + 5 * kDay);
    StudentRecord theirs;
    theirs.owner = otherOwner;
    theirs.groupKey = 9009;
    theirs.name = "Foreign student";
    db.PutStudent(theirs);
    AddTest(db, theirs.studentNo, 10, 9, kDec1, otherOwner, 9009);
  }
  ~Fixture() { fs::remove_all(dir); }

  // Stores one test that ended at `when`. A testOwner or group of 0 stands for the fixture's own
  // manager or group, so only the foreign test passes them.
  void AddTest(Storage& db, uint32_t studentNo, int16_t tryLevel, int16_t result, int64_t when,
               uint32_t testOwner = 0, int64_t group = 0) {
    TestRecord t;
    t.owner = testOwner ? testOwner : owner;
    t.groupKey = group ? group : groupKey;
    t.studentNo = studentNo;
    t.tryLevel = tryLevel;
    t.state = 2;
    t.resultLevel = result;
    // A result at or below the try level is a pass, because lower is stronger: 13 >= 12 gives 1,
    // 13 >= 15 gives 0.
    t.result = tryLevel >= result ? 1 : 0;
    t.started = when - 3600LL * 1000000;
    t.finished = when;
    db.PutTest(t);
  }
};

// Runs the report program on the fixture's group and returns what it printed, with its error
// output merged in so that messages can be searched. `extra` goes into the shell command unquoted:
// several options may be given, but a value with spaces would be split.
std::string Report(const Fixture& f, const std::string& extra, int* status) {
  return Shell(testsupport::BuiltShell(VARNOK_REPORT_TOOL) + " --config " + (f.dir / "server.properties").string() + " --group " +
                 std::to_string(f.groupKey) + " --out " + (f.dir / "out").string() + " " + extra + " 2>&1",
             status);
}

}  // namespace

TEST(ClassReport, LevelNamesFollowTheStepTable) {
  const auto steps = ServerConfig::Defaults().steps;
  // With the default steps a kyu grade is the level minus 7 (25 is 18 kyu) and a dan grade is 8
  // minus the level (1 is 7 dan).
  EXPECT_EQ(varnok::report::LevelName(25, steps), "18 kyu");
  EXPECT_EQ(varnok::report::LevelName(8, steps), "1 kyu");
  EXPECT_EQ(varnok::report::LevelName(7, steps), "1 dan");
  EXPECT_EQ(varnok::report::LevelName(1, steps), "7 dan");
  // A board graded past the weakest row gets the greatest AStep + 1.
  EXPECT_EQ(varnok::report::LevelName(26, steps), "under 18 kyu");
  EXPECT_EQ(varnok::report::LevelName(0, steps), "level 0");
}

TEST(ClassReport, CsvHasOneRowPerFinishedTestOfTheGroup) {
  Fixture f;
  int status = 0;
  const std::string said = Report(f, "--manager coach.lee", &status);
  ASSERT_EQ(status, 0) << said;
  const std::string csv = Slurp(f.dir / "out" / "report.csv");
  std::istringstream lines(csv);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // This has to stop the test on failure, since the checks below index the rows directly.
  ASSERT_EQ(rows.size(), 5u) << csv;  // header, Kim x3, Sato x1; the other manager's test is absent
  EXPECT_EQ(rows[0], "student_no,name,test_id,finished,try_level,result_level,passed");
  EXPECT_NE(rows[1].find("Kim Min-jun"), std::string::npos);
  // Try level 13 reads as 6 kyu and result 15 as 8 kyu, a fail. Rows go by student and then by
  // date, so row 3 is Kim's last test and row 4 is Sato's.
  EXPECT_NE(rows[1].find(",2025-12-01,6 kyu,8 kyu,0"), std::string::npos) << rows[1];
  EXPECT_NE(rows[3].find(",2026-01-30,6 kyu,5 kyu,1"), std::string::npos) << rows[3];
  EXPECT_NE(rows[4].find("\"Sato, Yui\""), std::string::npos) << rows[4];
  EXPECT_EQ(csv.find("Foreign"), std::string::npos);
}

TEST(ClassReport, BadInvocationsSayWhatIsWrong) {
  Fixture f;
  int status = 0;
  struct Case {
    std::string args;
    std::string says;
  } cases[] = {
      {"--manager nobody", "no manager named nobody"},
      {"--owner 12x", "--owner 12x is not a user number"},
      {"", "give one of --manager and --owner"},
      {"--manager coach.lee --colour red", "--colour is not an option"},
  };
  // Each case must both fail and name its cause, so a run that fails for some other reason doesn't
  // count.
  for (const auto& c : cases) {
    const std::string said = Report(f, c.args, &status);
    EXPECT_NE(status, 0) << c.args;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.args << " -> " << said;
  }
  const std::string said = Shell(testsupport::BuiltShell(VARNOK_REPORT_TOOL) + " --db /nonexistent/x.db --group 1 --owner 1 --out /tmp 2>&1", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(said.find("no database file at /nonexistent/x.db"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists("/nonexistent/x.db"));
  // Group 9009 does exist but belongs to the other manager, so the refusal shows that the lookup
  // goes by owner and not by group key alone.
  const std::string other = Shell(testsupport::BuiltShell(VARNOK_REPORT_TOOL) + " --config " + (f.dir / "server.properties").string() +
                                    " --group 9009 --manager coach.lee --out " + (f.dir / "o2").string() + " 2>&1",
                                &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(other.find("has no group 9009"), std::string::npos) << other;
}

TEST(ClassReport, ChromiumRendersEveryStudentAndTestWithItsLevel) {
  const std::string chromium = FindChromium();
  ASSERT_FALSE(chromium.empty()) << "headless Chromium is needed (scripts/install-deps installs it)";
  Fixture f;
  int status = 0;
  // The --sgf option turns the student names into links to games/<number>/, which the row pattern
  // below expects.
  const std::string said = Report(f, "--manager coach.lee --sgf games", &status);
  ASSERT_EQ(status, 0) << said;
  const fs::path page = f.dir / "out" / "report.html";
  // The browser profile lies in the fixture's folder, so every run starts with a new one and it is
  // removed afterwards.
  const std::string flags = headless::ChromiumFlags((f.dir / "profile").string());
  // --dump-dom prints the page after the browser has parsed it. The browser's own messages are
  // discarded so that they can't mix with the markup.
  const std::string dom = Shell(chromium + " " + flags + " --dump-dom file://" + page.string() + " 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(dom.find("<table id=\"results\">"), std::string::npos) << dom.substr(0, 400);
  // The names are text of the page, never markup: the third student's name stays a string.
  EXPECT_NE(dom.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(dom.find("<script>alert"), std::string::npos);
  EXPECT_NE(dom.find("Saturday &lt;juniors&gt;"), std::string::npos);

  // The printed DOM keeps text escaped, so [^<]* takes in a whole name, and the third one is
  // expected in its &lt; form.
  const std::regex row("<tr class=\"student\" data-student=\"(\\d+)\"><td class=\"name\"><a href=\"games/\\d+/\">([^<]*)</a>");
  std::vector<std::string> names;
  for (std::sregex_iterator it(dom.begin(), dom.end(), row), end; it != end; ++it) names.push_back((*it)[2]);
  EXPECT_EQ(names, (std::vector<std::string>{"Kim Min-jun", "Sato, Yui", "&lt;script&gt;alert(1)&lt;/script&gt;"}));

  // Group 3 is the visible text up to the line break; the other groups only require a pass or fail
  // class and a numeric level.
  const std::regex cell("<td class=\"test (pass|fail)\" data-test=\"\\d+\" data-level=\"(\\d+)\">([^<]*)<br>");
  std::vector<std::string> cells;
  for (std::sregex_iterator it(dom.begin(), dom.end(), cell), end; it != end; ++it) cells.push_back((*it)[3]);
  // Kim's results 15, 14 and 12 come first in date order, then Sato's 26, which lies past the
  // weakest grade. The third student adds no cell.
  EXPECT_EQ(cells, (std::vector<std::string>{"8 kyu failed", "7 kyu failed", "5 kyu passed", "under 18 kyu failed"}));
  EXPECT_EQ(dom.find("Foreign student"), std::string::npos);
  // Three charts, one per student, drawn inline.
  size_t charts = 0;
  // Searching again from p + 1 counts each chart once. The student without tests has one too.
  for (size_t p = dom.find("<svg class=\"chart\""); p != std::string::npos; p = dom.find("<svg class=\"chart\"", p + 1)) ++charts;
  EXPECT_EQ(charts, 3u);

  // The picture goes to the build folder, outside the fixture's, so it can still be looked at
  // after the test.
  const fs::path shots = fs::path(VARNOK_BINARY_DIR) / "screenshots";
  fs::create_directories(shots);
  const fs::path shot = shots / "class_report.png";
  // A picture left by an earlier run would otherwise satisfy the check below even if the browser
  // drew nothing.
  fs::remove(shot);
  Shell(chromium + " " + flags + " --window-size=1300,560 --screenshot=" + shot.string() + " file://" + page.string() +
          " >/dev/null 2>&1",
      &status);
  // The picture itself decides, not the exit status; the size limit rules out an empty or cut-off
  // file.
  EXPECT_TRUE(fs::exists(shot) && fs::file_size(shot) > 1000) << shot;
}
