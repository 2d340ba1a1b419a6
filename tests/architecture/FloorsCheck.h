#pragma once
// Checks a source tree against its floor table (cmake/floors.txt): every quoted #include of
// the checked folders and every link dependency their CMakeLists.txt name, each reduced to an
// edge between two folders of the table, must go to a folder the table allows; and the folders
// of one floor must not need each other in a ring. Each finding names the offending line.
//
// The table's lines (# starts a comment):
//   floor <n> <folder>...         folders of floor n; a folder uses its own floor and below
//   top <folder>...               uses any folder; no other folder uses it
//   beside <folder> uses <f>...   a program apart that uses only the folders named
//   only <folder> uses <f>...     a folder that uses only the folders named
//   only <folder> from <f>...     a folder that only the folders named may use
//   known <a> -> <b>              a dependency the table still allows as debt: it is reported,
//                                 left out of the ring check, and a finding once it is gone
// A file belongs to the longest folder of the table that holds it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace varnok::floors {

namespace fs = std::filesystem;

struct Edge {
  std::string from, to;  // folders of the table
  std::string where;     // "file:line: text" of the first line that makes it
};

struct Report {
  std::vector<std::string> findings;  // what breaks the table: empty when the tree keeps it
  std::vector<std::string> debt;      // every line of the known dependencies found
  size_t includes = 0;                // quoted includes read
  size_t links = 0;                   // link dependencies on the tree's own targets read
};

class Table {
 public:
  // Reads the table's text; a malformed line is a finding of Check.
  explicit Table(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::string note;
      if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string x; words >> x;) w.push_back(x);
      if (w.empty()) continue;
      auto bad = [&] { errors.push_back("floors table line " + std::to_string(number) + ": '" + line + "'"); };
      if (w[0] == "floor" && w.size() >= 3) {
        int n = 0;
        try {
          n = std::stoi(w[1]);
        } catch (...) {
          bad();
          continue;
        }
        for (size_t i = 2; i < w.size(); ++i) floor[w[i]] = n;
      } else if (w[0] == "top" && w.size() >= 2) {
        for (size_t i = 1; i < w.size(); ++i) top.insert(w[i]);
      } else if ((w[0] == "beside" || w[0] == "only") && w.size() >= 4 && (w[2] == "uses" || w[2] == "from")) {
        if (w[0] == "beside") beside.insert(w[1]);
        auto& list = w[2] == "uses" ? uses[w[1]] : from[w[1]];
        list.insert(w.begin() + 3, w.end());
        if (w[0] == "beside" && w[2] != "uses") bad();
      } else if (w[0] == "known" && w.size() == 4 && w[2] == "->") {
        known.insert({w[1], w[3]});
      } else {
        bad();
      }
    }
  }

  // Every folder the table names.
  std::set<std::string> Folders() const {
    std::set<std::string> all(top.begin(), top.end());
    all.insert(beside.begin(), beside.end());
    for (const auto& [f, n] : floor) all.insert(f);
    return all;
  }
  // The folder of the table holding the path (relative to the tree), or "" for none.
  std::string FolderOf(const std::string& path) const {
    std::string best;
    for (const auto& f : Folders()) {
      if ((path == f || path.rfind(f + "/", 0) == 0) && f.size() > best.size()) best = f;
    }
    return best;
  }
  // Why the table forbids a use of b by a, or "" when it allows it.
  std::string Forbids(const std::string& a, const std::string& b) const {
    if (a == b || top.count(a)) return "";
    if (top.count(b)) return b + " stands on top: nothing below uses it";
    if (auto it = from.find(b); it != from.end() && !it->second.count(a)) {
      return b + " is used only from " + Join(it->second);
    }
    if (beside.count(a)) return uses.at(a).count(b) ? "" : a + " uses only " + Join(uses.at(a));
    if (beside.count(b)) return b + " stands beside the floors: only the top uses it";
    if (auto it = uses.find(a); it != uses.end()) return it->second.count(b) ? "" : a + " uses only " + Join(it->second);
    auto fa = floor.find(a), fb = floor.find(b);
    if (fa == floor.end() || fb == floor.end()) return "not on a floor";
    if (fb->second > fa->second) {
      return a + " (floor " + std::to_string(fa->second) + ") reaches up to " + b + " (floor " +
             std::to_string(fb->second) + ")";
    }
    return "";
  }
  bool SameFloor(const std::string& a, const std::string& b) const {
    auto fa = floor.find(a), fb = floor.find(b);
    return fa != floor.end() && fb != floor.end() && fa->second == fb->second;
  }

  std::map<std::string, int> floor;
  std::set<std::string> top, beside;
  std::map<std::string, std::set<std::string>> uses, from;
  std::set<std::pair<std::string, std::string>> known;
  std::vector<std::string> errors;

 private:
  static std::string Join(const std::set<std::string>& s) {
    std::string out;
    for (const auto& x : s) out += (out.empty() ? "" : ", ") + x;
    return out;
  }
};

namespace detail {

inline std::string Relative(const fs::path& root, const fs::path& p) {
  return fs::relative(p, root).generic_string();
}

inline std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// The commands of a CMakeLists.txt: name, line and words (quotes and comments gone).
struct Command {
  std::string name;
  int line;
  std::vector<std::string> args;
};

inline std::vector<Command> CMakeCommands(const std::string& text) {
  std::vector<Command> out;
  size_t i = 0;
  int line = 1;
  auto skipComment = [&] {
    while (i < text.size() && text[i] != '\n') ++i;
  };
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '#') {
      skipComment();
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = i;
      while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
      std::string name = text.substr(start, i - start);
      size_t j = i;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j >= text.size() || text[j] != '(') continue;
      Command cmd{name, line, {}};
      i = j + 1;
      int depth = 1;
      std::string word;
      bool quoted = false;
      auto flush = [&] {
        if (!word.empty()) cmd.args.push_back(word);
        word.clear();
      };
      while (i < text.size() && depth > 0) {
        char d = text[i];
        if (d == '\n') ++line;
        if (quoted) {
          if (d == '"') quoted = false;
          else word += d;
        } else if (d == '"') {
          quoted = true;
        } else if (d == '#') {
          flush();
          skipComment();
          continue;
        } else if (d == '(') {
          ++depth;
          word += d;
        } else if (d == ')') {
          if (--depth > 0) word += d;
        } else if (std::isspace(static_cast<unsigned char>(d))) {
          flush();
        } else {
          word += d;
        }
        ++i;
      }
      flush();
      std::transform(cmd.name.begin(), cmd.name.end(), cmd.name.begin(), ::tolower);
      out.push_back(std::move(cmd));
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace detail

// Checks the tree under root (the folders `checked`, relative to it) against the table.
inline Report Check(const fs::path& root, const Table& table, const std::vector<std::string>& checked) {
  Report report;
  for (const auto& e : table.errors) report.findings.push_back(e);
  std::vector<fs::path> sources, cmakes;
  for (const auto& folder : checked) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file()) continue;
      const auto ext = entry.path().extension().string();
      if (entry.path().filename() == "CMakeLists.txt") cmakes.push_back(entry.path());
      if (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c") sources.push_back(entry.path());
    }
  }
  std::sort(sources.begin(), sources.end());
  std::sort(cmakes.begin(), cmakes.end());
  // Headers found through an include folder of their own are found by name.
  std::map<std::string, std::vector<std::string>> byName;
  for (const auto& s : sources) byName[s.filename().string()].push_back(detail::Relative(root, s));

  std::map<std::pair<std::string, std::string>, std::string> edges;  // first line of each
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> lines;  // every line
  auto add = [&](const std::string& a, const std::string& b, const std::string& where) {
    if (a == b) return;
    if (std::string why = table.Forbids(a, b); !why.empty()) report.findings.push_back(where + ": " + why);
    edges.emplace(std::make_pair(a, b), where);
    lines[{a, b}].push_back(where);
  };

  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (const auto& s : sources) {
    const std::string rel = detail::Relative(root, s);
    const std::string a = table.FolderOf(rel);
    if (a.empty()) {
      report.findings.push_back(rel + ": in no folder of the floors table");
      continue;
    }
    std::ifstream in(s);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      ++report.includes;
      const std::string name = m[1];
      const std::string where = rel + ":" + std::to_string(number) + ": " + detail::Trim(line);
      std::string target;
      for (const fs::path& c : {s.parent_path() / name, root / name, root / "src" / name}) {
        if (fs::exists(c)) {
          target = detail::Relative(root, fs::weakly_canonical(c));
          break;
        }
      }
      if (target.empty()) {
        auto it = byName.find(fs::path(name).filename().string());
        if (it != byName.end() && it->second.size() == 1) target = it->second[0];
      }
      if (target.empty()) {
        if (!table.top.count(a)) report.findings.push_back(where + ": the included file is not found");
        continue;
      }
      const std::string b = table.FolderOf(target);
      if (b.empty()) {
        report.findings.push_back(where + ": " + target + " is in no folder of the floors table");
        continue;
      }
      add(a, b, where);
    }
  }

  // Link dependencies: the targets each CMakeLists.txt defines belong to its folder.
  std::map<std::string, std::string> owner;  // target -> folder
  std::vector<std::tuple<std::string, std::string, std::string>> deps;  // target, dep, where
  for (const auto& c : cmakes) {
    const std::string rel = detail::Relative(root, c);
    const std::string folder = table.FolderOf(rel);
    std::ifstream in(c);
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::vector<std::string>> vars;
    auto expand = [&](const std::vector<std::string>& words) {
      std::vector<std::string> out;
      static const std::regex var(R"(^\$\{(\w+)\}$)");
      for (const auto& w : words) {
        std::smatch m;
        if (std::regex_match(w, m, var)) {
          auto it = vars.find(m[1]);
          if (it != vars.end()) out.insert(out.end(), it->second.begin(), it->second.end());
        } else if (w.rfind("$", 0) != 0) {
          out.push_back(w);
        }
      }
      return out;
    };
    for (const auto& cmd : detail::CMakeCommands(text.str())) {
      const auto& a = cmd.args;
      if (a.empty()) continue;
      const std::string where = rel + ":" + std::to_string(cmd.line) + ": " + cmd.name + "(" + a[0] + " ...)";
      if (cmd.name == "set" && a.size() >= 1) {
        vars[a[0]] = expand({a.begin() + 1, a.end()});
      } else if (cmd.name == "list" && a.size() >= 2 && a[0] == "APPEND") {
        for (const auto& w : expand({a.begin() + 2, a.end()})) vars[a[1]].push_back(w);
      } else if (cmd.name == "add_library" || cmd.name == "add_executable" || cmd.name == "varnok_library") {
        owner[a[0]] = folder;
        if (cmd.name == "varnok_library") {
          auto d = std::find(a.begin(), a.end(), "DEPS");
          if (d != a.end()) {
            std::vector<std::string> words;
            for (auto it = d + 1; it != a.end() && *it != "SOURCES" && *it != "FOLDER"; ++it) words.push_back(*it);
            for (const auto& w : expand(words)) deps.emplace_back(a[0], w, where);
          }
        }
      } else if (cmd.name == "target_link_libraries") {
        for (const auto& w : expand({a.begin() + 1, a.end()})) {
          if (w != "PUBLIC" && w != "PRIVATE" && w != "INTERFACE") deps.emplace_back(a[0], w, where);
        }
      }
    }
  }
  for (const auto& [target, dep, where] : deps) {
    auto t = owner.find(target), d = owner.find(dep);
    if (t == owner.end() || d == owner.end()) continue;  // a library from outside the tree
    ++report.links;
    if (t->second.empty() || d->second.empty()) continue;
    add(t->second, d->second, where + " links " + dep);
  }

  // Known debt: reported, and a finding once mended so that the table says so too.
  for (const auto& k : table.known) {
    auto it = edges.find(k);
    if (it == edges.end()) {
      report.findings.push_back("floors table: known " + k.first + " -> " + k.second +
                                " is no longer there; remove it from the table");
    } else {
      for (const auto& where : lines[k]) report.debt.push_back(k.first + " -> " + k.second + ": " + where);
    }
  }
  // Rings among the folders of one floor, the known debt left out.
  std::map<std::string, std::set<std::string>> next;
  for (const auto& [e, where] : edges) {
    if (table.SameFloor(e.first, e.second) && !table.known.count(e)) next[e.first].insert(e.second);
  }
  std::set<std::string> done, onPath;
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& u) {
    onPath.insert(u);
    path.push_back(u);
    for (const auto& v : next[u]) {
      if (onPath.count(v)) {
        std::string ring;
        auto at = std::find(path.begin(), path.end(), v);
        for (auto p = at; p != path.end(); ++p) {
          const std::string& to = p + 1 != path.end() ? *(p + 1) : v;
          ring += "\n  " + *p + " -> " + to + " (" + edges.at({*p, to}) + ")";
        }
        report.findings.push_back("a ring on one floor:" + ring);
      } else if (!done.count(v)) {
        visit(v);
      }
    }
    path.pop_back();
    onPath.erase(u);
    done.insert(u);
  };
  for (const auto& [u, vs] : next) {
    if (!done.count(u)) visit(u);
  }
  return report;
}

}  // namespace varnok::floors
