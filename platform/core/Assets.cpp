/*
 * Resolves asset names to regular files, reads them whole and picks the directory for saved data.
 * FullPath does every lookup, so Exists and ReadAll agree on which file a name means. The two
 * roots come from Deployment when Shared first builds the object, so settings loaded afterwards
 * don't move them; the setters do. No lock guards the fields, so setters must not run alongside
 * lookups on other threads.
 */
#include "platform/core/Assets.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Deployment.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace varnok::platform {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Adds a slash only where needed: "/a" and "/a/" with "b" both give "/a/b". An empty dir leaves
// the name unchanged.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

Assets::Assets() {
  root_ = Deployment::Shared().Text("assets.dir", VARNOK_DEFAULT_ASSETS);
  generated_ = Deployment::Shared().Text("assets.generated.dir", VARNOK_GENERATED_ASSETS);
}

Assets& Assets::Shared() {
  // Never destroyed, so static destructors that run at exit can still use it.
  static Assets* assets = new Assets();
  return *assets;
}

void Assets::SetRoot(const std::string& root) { root_ = root; }

void Assets::SetGeneratedRoot(const std::string& root) { generated_ = root; }

void Assets::AddSearchPath(const std::string& path) {
  for (const std::string& p : paths_) {
    if (p == path) return;
  }
  paths_.push_back(path);
}

void Assets::SetSearchPaths(const std::vector<std::string>& paths) {
  paths_.clear();
  for (const std::string& p : paths) AddSearchPath(p);
}

std::string Assets::FullPath(const std::string& name) const {
  if (name.empty()) return "";
  if (name[0] == '/') return IsRegularFile(name) ? name : "";
  // Hand-made files of the root win over generated ones of the same name at every level, so
  // a drawn picture can be replaced by dropping a file into assets/.
  auto under = [&](const std::string& dir) -> std::string {
    std::string candidate = Join(dir, name);
    return IsRegularFile(candidate) ? candidate : "";
  };
  for (const std::string& p : paths_) {
    if (!p.empty() && p[0] == '/') {
      if (std::string hit = under(p); !hit.empty()) return hit;
      continue;
    }
    // With root /r, generated root /g and search path ui, the name a.png is tried as /r/ui/a.png,
    // /g/ui/a.png, /r/a.png and /g/a.png.
    if (std::string hit = under(Join(root_, p)); !hit.empty()) return hit;
    if (!generated_.empty()) {
      if (std::string hit = under(Join(generated_, p)); !hit.empty()) return hit;
    }
  }
  if (std::string hit = under(root_); !hit.empty()) return hit;
  return generated_.empty() ? "" : under(generated_);
}

bool Assets::Exists(const std::string& name) const { return !FullPath(name).empty(); }

std::optional<std::string> Assets::ReadAll(const std::string& name) const {
  std::string path = FullPath(name);
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

std::string Assets::WritablePath() const {
  std::string dir = writable_;
  if (dir.empty()) {
    dir = Deployment::Shared().Text("data.dir", "");
    // Without SetWritablePath or data.dir, the directory is .varnok under HOME, or under /tmp when
    // HOME is unset or empty.
    if (dir.empty()) {
      const char* home = std::getenv("HOME");
      dir = std::string(home && *home ? home : "/tmp") + "/.varnok";
    }
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  // A failure is only logged and the path is still returned, so callers find out when they write.
  if (ec) VLOG("cannot create the writable directory %s: %s", dir.c_str(), ec.message().c_str());
  if (dir.back() != '/') dir += '/';
  return dir;
}

void Assets::SetWritablePath(const std::string& dir) { writable_ = dir; }

}  // namespace varnok::platform
