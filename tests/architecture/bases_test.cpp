// A base class knows nothing of the classes built on it: the header and the source of a base
// never include the header of a class derived from it (directly or further down). Such an
// include is a circle the link order cannot show, since both sit in one library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every class defined in a header below the folders, with its public, protected or private
// bases by name, and the header that defines it (relative to root, as includes name it).
struct Classes {
  std::map<std::string, std::string> headerOf;               // class -> "ui/ModalLayer.h"
  std::map<std::string, std::vector<std::string>> basesOf;   // class -> its direct bases
};

Classes ReadClasses(const fs::path& root, const std::vector<std::string>& folders) {
  Classes out;
  static const std::regex kClass(R"((?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{)");
  static const std::regex kBase(R"((?:public|protected|private)?\s*(?:virtual\s+)?([\w:]+)(?:<[^>]*>)?\s*$)");
  for (const auto& folder : folders) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (entry.path().extension() != ".h") continue;
      const std::string text = ReadFile(entry.path());
      const std::string header = fs::relative(entry.path(), root / folder).generic_string();
      for (std::sregex_iterator m(text.begin(), text.end(), kClass), end; m != end; ++m) {
        const std::string name = (*m)[1];
        out.headerOf.emplace(name, header);
        std::stringstream bases((*m)[2].str());
        for (std::string one; std::getline(bases, one, ',');) {
          std::smatch b;
          if (std::regex_search(one, b, kBase)) {
            std::string base = b[1];
            if (auto colon = base.rfind("::"); colon != std::string::npos) base = base.substr(colon + 2);
            out.basesOf[name].push_back(base);
          }
        }
      }
    }
  }
  return out;
}

// The lines "<base file>:<line>: #include "<header>": <Derived> is built on <Base>" for every
// base whose .h or .cpp includes a header that defines a class derived from it.
std::vector<std::string> BaseIncludes(const fs::path& root, const std::vector<std::string>& folders) {
  const Classes classes = ReadClasses(root, folders);
  // Derived classes by header, and for each class the set of all its bases further up.
  std::map<std::string, std::vector<std::string>> definedIn;
  for (const auto& [name, header] : classes.headerOf) definedIn[header].push_back(name);
  std::map<std::string, std::set<std::string>> ancestors;
  for (const auto& [name, unused] : classes.headerOf) {
    std::vector<std::string> todo = {name};
    std::set<std::string>& up = ancestors[name];
    while (!todo.empty()) {
      const std::string at = todo.back();
      todo.pop_back();
      auto it = classes.basesOf.find(at);
      if (it == classes.basesOf.end()) continue;
      for (const auto& base : it->second)
        if (up.insert(base).second) todo.push_back(base);
    }
  }
  std::vector<std::string> findings;
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (const auto& [base, header] : classes.headerOf) {
    for (const std::string& file : {header, fs::path(header).replace_extension(".cpp").generic_string()}) {
      for (const auto& folder : folders) {
        const fs::path path = root / folder / file;
        if (!fs::exists(path)) continue;
        std::ifstream in(path);
        int lineNo = 0;
        for (std::string line; std::getline(in, line);) {
          ++lineNo;
          std::smatch inc;
          if (!std::regex_search(line, inc, kInclude)) continue;
          auto defined = definedIn.find(inc[1]);
          if (defined == definedIn.end()) continue;
          for (const auto& derived : defined->second)
            if (ancestors[derived].count(base))
              findings.push_back(folder + "/" + file + ":" + std::to_string(lineNo) + ": #include \"" +
                                 inc[1].str() + "\": " + derived + " is built on " + base);
        }
      }
    }
  }
  return findings;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(Bases, NoBaseInTheTreeIncludesAClassBuiltOnIt) {
  const fs::path root = VARNOK_SOURCE_DIR;
  const std::vector<std::string> folders = {"src", "platform", "server"};
  EXPECT_EQ(BaseIncludes(root, folders), std::vector<std::string>{}) << Lines(BaseIncludes(root, folders));
  // A check that found no classes would pass too: the dialog base and its boxes must be seen.
  const Classes classes = ReadClasses(root, folders);
  ASSERT_EQ(classes.headerOf.count("MessageBoxLayer"), 1u);
  EXPECT_EQ(classes.basesOf.at("MessageBoxLayer"), std::vector<std::string>{"ModalLayer"});
  EXPECT_EQ(classes.headerOf.at("ModalLayer"), "ui/ModalLayer.h");
}

// A small tree for the check itself, removed afterwards.
class Tree {
 public:
  Tree() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("bases-" + std::to_string(rd()) + std::to_string(rd()));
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

TEST(Bases, TheCheckNamesTheIncludeOfADerivedClass) {
  struct Case {
    const char* what;
    std::string baseCpp;   // src/k/Base.cpp
    std::string expected;  // empty: no finding
  } cases[] = {
      {"a base that knows only itself", "#include \"k/Base.h\"\n#include \"k/Helper.h\"\n", ""},
      {"a base including its child", "#include \"k/Base.h\"\n#include \"k/Box.h\"\n",
       "src/k/Base.cpp:2: #include \"k/Box.h\": Box is built on Base"},
      {"a base including a grandchild", "#include \"k/Base.h\"\n\n#include \"k/Deep.h\"\n",
       "src/k/Base.cpp:3: #include \"k/Deep.h\": Deep is built on Base"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    tree.Put("src/k/Base.h", "class Base : public Layer,\n  public Delegate {\n};\n");
    tree.Put("src/k/Box.h", "#include \"k/Base.h\"\nclass Box final : public Base {\n};\n");
    tree.Put("src/k/Deep.h", "#include \"k/Box.h\"\nclass Deep : public ns::Other, private Box {};\n");
    tree.Put("src/k/Helper.h", "class Helper {};\nvoid Use(Base* b);\n");
    tree.Put("src/k/Base.cpp", c.baseCpp);
    const auto findings = BaseIncludes(tree.Root(), {"src"});
    if (c.expected.empty())
      EXPECT_EQ(findings, std::vector<std::string>{});
    else
      EXPECT_EQ(findings, std::vector<std::string>{c.expected});
  }
}

}  // namespace
