#pragma once
// Headless Chromium for the tests of the result pages: find it, run it on a page, read the
// DOM it built or the picture it drew. Header only; POSIX.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace headless {

// Runs a shell command; its standard output, and the exit status in *status.
inline std::string Shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The Chromium program on the PATH, or "" (scripts/install-deps installs one).
inline std::string FindChromium() {
  for (const char* c : {"chromium", "chromium-browser", "google-chrome"}) {
    int status = 0;
    std::string path = Shell(std::string("command -v ") + c + " 2>/dev/null", &status);
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    if (status == 0 && !path.empty()) return path;
  }
  return "";
}

// The flags of a quiet headless run with its own profile folder (no network, no sandbox as
// root).
inline std::string ChromiumFlags(const std::string& profileDir) {
  return std::string("--headless --disable-gpu --disable-quic --no-first-run "
                     "--disable-background-networking --disable-component-update --disable-sync "
                     "--user-data-dir=") +
         profileDir + (::geteuid() == 0 ? " --no-sandbox" : "");
}

}  // namespace headless
