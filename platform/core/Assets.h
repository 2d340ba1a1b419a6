#pragma once
// Asset lookup over ordered search paths, whole-file reads and the writable directory.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

class Assets {
 public:
  // The process-wide asset service. Its root defaults to the deployment setting "assets.dir",
  // else the repository's assets/ folder; its generated root to "assets.generated.dir", else
  // the build tree's assets-generated/ folder (the pictures and sounds made at build time).
  static Assets& Shared();

  // Sets the folder that relative search paths and names are resolved in.
  void SetRoot(const std::string& root);
  const std::string& Root() const { return root_; }
  // Sets the second tree, searched after the root at each search path; empty switches it off.
  void SetGeneratedRoot(const std::string& root);
  const std::string& GeneratedRoot() const { return generated_; }
  // Appends a search path (relative to the root, or absolute); duplicates are kept once.
  void AddSearchPath(const std::string& path);
  void SetSearchPaths(const std::vector<std::string>& paths);
  const std::vector<std::string>& SearchPaths() const { return paths_; }

  // The full path of the first match: each search path in order (under the root, then under
  // the generated root), then the two roots themselves; an absolute name is taken as it is.
  // Empty when nothing matches.
  std::string FullPath(const std::string& name) const;
  // True when FullPath(name) finds a regular file.
  bool Exists(const std::string& name) const;
  // The whole file, or nothing when it is missing or unreadable.
  std::optional<std::string> ReadAll(const std::string& name) const;

  // The per-app writable directory, always ending with a separator; created on demand.
  std::string WritablePath() const;
  void SetWritablePath(const std::string& dir);

 private:
  Assets();
  std::string root_;
  std::string generated_;
  std::vector<std::string> paths_;
  std::string writable_;
};

}  // namespace varnok::platform
