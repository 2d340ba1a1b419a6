// The floors of the code: the tree's includes and link dependencies against cmake/floors.txt,
// and the check itself on small trees that break the table in each way it knows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FloorsCheck.h"

namespace fs = std::filesystem;
using varnok::floors::Check;
using varnok::floors::Report;
using varnok::floors::Table;

namespace {

const std::vector<std::string> kChecked = {"src", "platform", "territory", "server", "tools", "apps"};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(Floors, TheTreeKeepsTheFloorTable) {
  const fs::path root = VARNOK_SOURCE_DIR;
  const std::string text = ReadFile(root / "cmake/floors.txt");
  ASSERT_FALSE(text.empty()) << "cmake/floors.txt is missing";
  Report report = Check(root, Table(text), kChecked);
  // The debt the table still allows, in the test's output for everyone to see.
  std::cout << "known debt (" << report.debt.size() << "):\n" << Lines(report.debt);
  std::cout << report.includes << " includes and " << report.links << " link dependencies read\n";
  EXPECT_TRUE(report.findings.empty()) << Lines(report.findings);
  // A check that read nothing would pass too.
  EXPECT_GT(report.includes, 1000u);
  EXPECT_GT(report.links, 40u);
}

// A small tree made for one case, removed afterwards.
class Tree {
 public:
  Tree() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("floors-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_);
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void Put(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

const char* const kTable =
    "floor 0 low\n"
    "floor 1 mid/core mid/a mid/b\n"
    "floor 2 high\n"
    "top apps\n"
    "beside srv uses mid/core\n"
    "only mid/window from apps\n"
    "floor 1 mid/window\n";

TEST(Floors, TheCheckNamesTheLineThatBreaksTheTable) {
  struct File {
    std::string path, text;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::string table;     // appended to kTable
    std::string expected;  // a finding holding this text; empty: no finding at all
  } cases[] = {
      {"a sound tree", {{"low/e.h", ""}, {"mid/a/x.cpp", "#include \"low/e.h\"\n"},
                        {"high/s.cpp", "#include \"mid/a/x.h\"\n#include \"low/e.h\"\n"}, {"mid/a/x.h", ""},
                        {"apps/main.cpp", "#include \"mid/window/w.h\"\n#include \"high/s.h\"\n"},
                        {"mid/window/w.h", ""}, {"high/s.h", ""}},
       "", ""},
      {"an upward include",
       {{"low/e.cpp", "// first\n#include \"high/s.h\"\n"}, {"high/s.h", ""}},
       "", "low/e.cpp:2: #include \"high/s.h\": low (floor 0) reaches up to high (floor 2)"},
      {"an include found through the source folder",
       {{"low/e.cpp", "#include \"up/s.h\"\n"}, {"src/up/s.h", ""}},
       "floor 3 src/up\n", "low/e.cpp:1: #include \"up/s.h\": low (floor 0) reaches up to src/up (floor 3)"},
      {"a ring on one floor",
       {{"mid/a/x.cpp", "#include \"mid/b/y.h\"\n"}, {"mid/b/y.h", ""},
        {"mid/b/y.cpp", "#include \"mid/a/x.h\"\n"}, {"mid/a/x.h", ""}},
       "", "a ring on one floor:\n  mid/a -> mid/b (mid/a/x.cpp:1: #include \"mid/b/y.h\")"},
      {"the same ring as known debt",
       {{"mid/a/x.cpp", "#include \"mid/b/y.h\"\n"}, {"mid/b/y.h", ""},
        {"mid/b/y.cpp", "#include \"mid/a/x.h\"\n"}, {"mid/a/x.h", ""}},
       "known mid/b -> mid/a\n", ""},
      {"known debt that is paid", {{"mid/a/x.cpp", ""}}, "known mid/b -> mid/a\n",
       "known mid/b -> mid/a is no longer there"},
      {"a screen choosing the window",
       {{"high/s.cpp", "#include \"mid/window/w.h\"\n"}, {"mid/window/w.h", ""}},
       "", "high/s.cpp:1: #include \"mid/window/w.h\": mid/window is used only from apps"},
      {"the program beside including more than it may",
       {{"srv/main.cpp", "#include \"mid/core/log.h\"\n#include \"mid/a/x.h\"\n"}, {"mid/core/log.h", ""},
        {"mid/a/x.h", ""}},
       "", "srv/main.cpp:2: #include \"mid/a/x.h\": srv uses only mid/core"},
      {"the program beside linking more than it may",
       {{"srv/CMakeLists.txt", "# the server\nvarnok_library(srv_core\n  DEPS core_lib # the core\n  scene_lib)\n"},
        {"mid/core/CMakeLists.txt", "varnok_library(core_lib)\n"},
        {"mid/a/CMakeLists.txt", "set(deps low_lib)\nlist(APPEND deps core_lib)\nvarnok_library(scene_lib DEPS ${deps})\n"},
        {"low/CMakeLists.txt", "add_library(low_lib STATIC e.cpp)\n"}},
       "", "srv/CMakeLists.txt:2: varnok_library(srv_core ...) links scene_lib: srv uses only mid/core"},
      {"a link that reaches up",
       {{"low/CMakeLists.txt", "add_library(low_lib STATIC e.cpp)\ntarget_link_libraries(low_lib PRIVATE high_lib Poco::Net)\n"},
        {"high/CMakeLists.txt", "add_library(high_lib STATIC s.cpp)\n"}},
       "", "low/CMakeLists.txt:2: target_link_libraries(low_lib ...) links high_lib: low (floor 0) reaches up to high"},
      {"a folder the table does not know", {{"other/z.cpp", ""}}, "", "other/z.cpp: in no folder of the floors table"},
      {"an include of a missing file", {{"low/e.cpp", "#include \"gone.h\"\n"}}, "",
       "low/e.cpp:1: #include \"gone.h\": the included file is not found"},
      {"a malformed table line", {}, "flor 3 x\n", "floors table line 8: 'flor 3 x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    for (const auto& f : c.files) tree.Put(f.path, f.text);
    Report report = Check(tree.Root(), Table(std::string(kTable) + c.table), {"low", "mid", "high", "apps", "srv", "other"});
    if (c.expected.empty()) {
      EXPECT_TRUE(report.findings.empty()) << Lines(report.findings);
      continue;
    }
    bool found = false;
    for (const auto& f : report.findings) found = found || f.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << "expected: " << c.expected << "\nfound:\n" << Lines(report.findings);
  }
}

}  // namespace
