// varnok-report: a group's test results from the server's storage as an HTML page and a CSV
// file, for trainers. Reads only; the database may be in use by a running server.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ClassReport.h"
#include "board/GameSgf.h"
#include "server/ServerConfig.h"
#include "server/OpenStorage.h"

namespace {

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: varnok-report (--config FILE | --db FILE) --group KEY (--manager NAME | --owner USERNO)\n"
               "                     --out DIR [--sgf DIR]\n"
               "  --config   the server's properties file: its storage (SQLite or PostgreSQL) and the\n"
               "             step table's level names\n"
               "  --db       a SQLite database file (instead of the configured storage)\n"
               "  --group    the group key\n"
               "  --manager  the manager's login name (or --owner with the user number)\n"
               "  --out      folder for report.html and report.csv (created when missing)\n"
               "  --sgf      folder of the client's game files (one folder per student), linked from the page\n"
               "  --help     this text\n");
}

// Accepts a text only when strtoll consumed all of it, so "12x" fails. The empty text needs its
// own test, because strtoll stops at its terminator with no error and yields 0. errno is cleared
// first since strtoll sets it on overflow but does not reset it. *out is written even when the
// result is false.
bool ParseNumber(const std::string& text, long long* out) {
  char* end = nullptr;
  errno = 0;
  *out = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && errno == 0;
}

}  // namespace

// Exit codes: 2 for a wrong command line, 1 when storage, data or output fails, 0 on success or
// after --help.
int main(int argc, char** argv) {
  std::map<std::string, std::string> opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    static const char* known[] = {"--db", "--group", "--manager", "--owner", "--out", "--config", "--sgf"};
    bool ok = false;
    // ok tells the two failures below apart: false means an unknown option, true means a known one
    // standing last without its value.
    for (const char* k : known) ok = ok || a == k;
    if (!ok || i + 1 >= argc) {
      std::fprintf(stderr, "varnok-report: %s %s\n", a.c_str(), ok ? "needs a value" : "is not an option (see --help)");
      return 2;
    }
    // The next argument is taken as the value whatever it looks like, even if it begins with
    // dashes. A repeated option replaces the earlier value.
    opt[a] = argv[++i];
  }
  if (!opt.count("--db") && !opt.count("--config")) {
    std::fprintf(stderr, "varnok-report: give --config or --db (see --help)\n");
    return 2;
  }
  for (const char* need : {"--group", "--out"}) {
    if (!opt.count(need)) {
      std::fprintf(stderr, "varnok-report: %s is required (see --help)\n", need);
      return 2;
    }
  }
  // Each count is 0 or 1 in a map, so equal counts mean that neither or both were given.
  if (opt.count("--manager") == opt.count("--owner")) {
    std::fprintf(stderr, "varnok-report: give one of --manager and --owner (see --help)\n");
    return 2;
  }
  long long groupKey = 0, owner = 0;
  if (!ParseNumber(opt["--group"], &groupKey)) {
    std::fprintf(stderr, "varnok-report: --group %s is not a number\n", opt["--group"].c_str());
    return 2;
  }
  // The range matters because owner is cast to uint32_t for LoadClass; a larger or negative number
  // would wrap round to another user's.
  if (opt.count("--owner") && (!ParseNumber(opt["--owner"], &owner) || owner <= 0 || owner > 0xFFFFFFFFLL)) {
    std::fprintf(stderr, "varnok-report: --owner %s is not a user number\n", opt["--owner"].c_str());
    return 2;
  }
  try {
    // With --db alone the level names come from the default configuration's steps. Giving both
    // options keeps the file's steps while the block below replaces its storage.
    auto config = opt.count("--config") ? varnok::server::ServerConfig::LoadFile(opt["--config"])
                                        : varnok::server::ServerConfig::Defaults();
    if (opt.count("--db")) {
      config.storageBackend = "sqlite";
      config.databasePath = opt["--db"];
    }
    // Opening creates a missing file; a report must never make an empty database instead.
    if (config.storageBackend == "sqlite" && !std::filesystem::is_regular_file(config.databasePath)) {
      std::fprintf(stderr, "varnok-report: no database file at %s\n", config.databasePath.c_str());
      return 1;
    }
    // The file test above has to come before this call. It applies to the sqlite backend only;
    // other backends come straight here, and their failures arrive as exceptions.
    auto opened = varnok::server::OpenStorage(config);
    auto& storage = *opened;
    if (opt.count("--manager")) {
      // From here on the name and number forms are alike: owner holds the user number either way.
      // LoadClass then checks that this owner has the group.
      auto account = storage.FindAccountByName(opt["--manager"]);
      if (!account) {
        std::fprintf(stderr, "varnok-report: no manager named %s\n", opt["--manager"].c_str());
        return 1;
      }
      owner = account->userNo;
    }
    auto data = varnok::report::LoadClass(storage, static_cast<uint32_t>(owner), groupKey, config.steps);
    // Must be set before rendering. The folder goes into the links as typed, so a browser resolves
    // a relative one from where report.html lies, not from the working directory.
    if (opt.count("--sgf")) data.sgfFolder = opt["--sgf"];
    const std::filesystem::path out(opt["--out"]);
    std::string error;
    // The page is written first, and the CSV is neither rendered nor written if that fails. A
    // failure of the CSV leaves the new page in place.
    if (!WriteFileAtomically((out / "report.html").string(), varnok::report::RenderHtml(data), &error) ||
        !WriteFileAtomically((out / "report.csv").string(), varnok::report::RenderCsv(data), &error)) {
      std::fprintf(stderr, "varnok-report: %s\n", error.c_str());
      return 1;
    }
    std::printf("varnok-report: %zu students, %zu tests -> %s\n", data.students.size(), data.tests.size(),
                (out / "report.html").c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "varnok-report: %s\n", e.what());
    return 1;
  }
  return 0;
}
