#pragma once
// A fresh folder for one test under the temporary directory ($TMPDIR, else /tmp), removed
// with everything in it when the object goes: at the end of the test, and also when an
// assertion returns early or the test throws.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace varnok::testsupport {

class TempDir {
 public:
  // Makes <tmp>/<prefix>-XXXXXX; throws, naming the folder and the errno, when it cannot.
  explicit TempDir(const std::string& prefix = "varnok-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
    }
    path_ = buffer.data();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder.
  const std::filesystem::path& path() const { return path_; }
  // The folder, or a name inside it, as text.
  std::string Path(const std::string& name = "") const { return name.empty() ? path_.string() : (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace varnok::testsupport
