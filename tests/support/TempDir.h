#pragma once
// A fresh folder for one test under the temporary directory ($TMPDIR, else /tmp), removed
// with everything in it when the object goes: at the end of the test, and also when an
// assertion returns early or the test throws.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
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

namespace detail {

// Removes the scratch folders of a test when it ends, whatever its outcome.
class ScratchCleaner : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override { dirs.clear(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { dirs.clear(); }
  std::vector<std::unique_ptr<TempDir>> dirs;
};

inline ScratchCleaner& Cleaner() {
  // GoogleTest owns (and deletes) the listener once appended.
  static ScratchCleaner* cleaner = [] {
    auto* c = new ScratchCleaner;
    ::testing::UnitTest::GetInstance()->listeners().Append(c);
    return c;
  }();
  return *cleaner;
}

}  // namespace detail

// A fresh folder (as a TempDir makes) that is removed when the current test ends, pass or
// fail: for helpers that hand back a path. Call it from a test or its fixture, not from a
// suite's set-up.
inline std::string ScratchDir(const std::string& prefix = "varnok-test") {
  auto& cleaner = detail::Cleaner();
  cleaner.dirs.push_back(std::make_unique<TempDir>(prefix));
  return cleaner.dirs.back()->Path();
}

}  // namespace varnok::testsupport
