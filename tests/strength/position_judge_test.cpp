/*
 * Runs PositionJudge on one fixed 9 x 9 position while the territory library in the package data
 * folder is whole, absent, incomplete or given a board it refuses. PackageData installs the device
 * services that name the folder, so it must exist before the call and outlive it. Each test then
 * compares the return value, the two counts and the board, and the failure cases also search the
 * captured log.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/DeviceServices.h"
#include "platform/core/Log.h"
#include "strength/PositionJudge.h"

namespace fs = std::filesystem;

namespace {

class DataPath : public DeviceServices {
 public:
  explicit DataPath(std::string path) : path_(std::move(path)) {}
  std::string getMyPackageDataPath() override { return path_; }

 private:
  std::string path_;
};

// A package data folder whose lib/libubterritory.so is the given library (or nothing).
class PackageData {
 public:
  explicit PackageData(const char* library) {
    static int n = 0;
    // The process id and the counter keep folders apart between parallel runs and between tests of
    // one run.
    dir_ = fs::temp_directory_path() / ("varnok-judge-" + std::to_string(getpid()) + "-" + std::to_string(++n));
    fs::create_directories(dir_ / "lib");
    if (library) fs::create_symlink(library, dir_ / "lib" / "libubterritory.so");
    InstallDeviceServices(std::make_shared<DataPath>(dir_.string()));
  }
  ~PackageData() {
    InstallDeviceServices(nullptr);
    // Removes the symlink itself, not the library it points to.
    fs::remove_all(dir_);
  }

 private:
  fs::path dir_;
};

class LogCapture {
 public:
  LogCapture() {
    varnok::platform::SetLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      text_ += line + "\n";
    });
  }
  // The sink holds this object's address, so it is replaced before the mutex and text are
  // destroyed.
  ~LogCapture() { varnok::platform::SetLogSink({}); }
  std::string Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

std::vector<unsigned char> SplitBoard() {
  std::vector<unsigned char> b(19 * 19, 0);
  for (int row = 0; row < 9; ++row) {
    b[3 * 19 + row] = 1;
    b[4 * 19 + row] = 2;
  }
  return b;
}

}  // namespace

TEST(PositionJudge, CountsWithTheLibraryUnderThePackageDataPath) {
  PackageData data(UBTERRITORY_PATH);
  auto board = SplitBoard();
  short black = -1, white = -1;
  ASSERT_EQ(PositionJudge(9, 0, board.data(), &black, &white), 1);
  EXPECT_EQ(black, 27);
  EXPECT_EQ(white, 36);
  // Empty cells become 1 or 2 by owner, while stones 1 and 2 become 3 and 4.
  EXPECT_EQ(board[0], 1);
  EXPECT_EQ(board[3 * 19], 3);
  EXPECT_EQ(board[4 * 19], 4);
  EXPECT_EQ(board[8 * 19 + 8], 2);
}

TEST(PositionJudge, AMissingLibraryIsLoggedAndAnswersZero) {
  LogCapture log;
  PackageData data(nullptr);
  auto board = SplitBoard();
  const auto before = board;
  short black = -1, white = -1;
  EXPECT_EQ(PositionJudge(9, 0, board.data(), &black, &white), 0);
  EXPECT_EQ(board, before);
  EXPECT_EQ(black, -1);
  EXPECT_NE(log.Text().find("[PositionalJudgement] dlsym error "), std::string::npos) << log.Text();
}

TEST(PositionJudge, ALibraryWithoutTheCountRewritesTheBoardButAnswersZero) {
  LogCapture log;
  PackageData data(UBTERRITORY_HALF_PATH);
  auto board = SplitBoard();
  short black = -1, white = -1;
  EXPECT_EQ(PositionJudge(9, 0, board.data(), &black, &white), 0);
  // This cell held 2, so the 1 shows the board was rewritten before the lookup failed.
  EXPECT_EQ(board[4 * 19 + 4], 1);
  EXPECT_EQ(black, -1);
  EXPECT_EQ(white, -1);
  EXPECT_NE(log.Text().find("[PositionalJudgement] dlsym error "), std::string::npos) << log.Text();
}

TEST(PositionJudge, ABoardTheLibraryRefusesAnswersZeroAndLeavesTheCounts) {
  LogCapture log;
  PackageData data(UBTERRITORY_PATH);
  auto good = SplitBoard();
  short black = -1, white = -1;
  ASSERT_EQ(PositionJudge(9, 0, good.data(), &black, &white), 1);
  auto bad = SplitBoard();
  bad[0] = 7;  // not a cell value
  const auto before = bad;
  // Cleared after the good board's 27 and 36, so a leftover count would show.
  black = white = -1;
  EXPECT_EQ(PositionJudge(9, 0, bad.data(), &black, &white), 0);
  EXPECT_EQ(bad, before);
  EXPECT_EQ(black, -1) << "the previous board's count was given as this one's";
  EXPECT_NE(log.Text().find("board refused"), std::string::npos) << log.Text();
}
