/*
 * Checks the helpers that store and load cached binary files, and the live counter of the buffers
 * they exchange. Each LocalFiles test first points the shared Assets object at a scratch folder,
 * then hands plain names to WriteBinFile and ReadBinFromFile. What lands on disk is checked
 * through ordinary streams and access() as well, so a mistake shared by writer and reader would
 * still show.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "net/codec/ByteBuffer.h"
#include "net/codec/LocalFiles.h"
#include "tests/support/TempDir.h"

using varnok::platform::Assets;

namespace {

// The returned path ends in a slash, unlike the one given to Assets, so tests can append a file
// name directly.
std::string UseFreshWritableDir() {
  const std::string dir = varnok::testsupport::ScratchDir("varnok-files");
  Assets::Shared().SetWritablePath(dir);
  return dir + "/";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ByteBufferPtr BufferOf(const std::string& bytes) { return ByteBuffer::copyOf(bytes.data(), static_cast<int32_t>(bytes.size())); }

}  // namespace

TEST(LocalFiles, EmptyOrMissingFilesGiveNoBuffer) {
  std::string dir = UseFreshWritableDir();
  EXPECT_TRUE(ReadBinFromFile("rd2202.lsf").isNull());
  // The temporary stream closes at the end of the statement, leaving an existing file of zero
  // bytes for the next read.
  std::ofstream(dir + "rd2202.lsf");
  EXPECT_TRUE(ReadBinFromFile("rd2202.lsf").isNull());
  EXPECT_EQ(JDFileReader(dir + "nothing").getFileSize(), 0u);
}

TEST(LocalFiles, OverwritingALongerFileLeavesExactlyTheNewBytes) {
  std::string dir = UseFreshWritableDir();
  ASSERT_TRUE(WriteBinFile("rd2213.lsf", BufferOf(std::string(1000, 'x'))));
  // The explicit length 7 is needed because the first byte is zero, which would otherwise end the
  // string at once.
  std::string fresh("\x00\x01\x02raw\xFF", 7);
  ASSERT_TRUE(WriteBinFile("rd2213.lsf", BufferOf(fresh)));
  EXPECT_EQ(ReadFile(dir + "rd2213.lsf"), fresh);
  ByteBufferPtr back = ReadBinFromFile("rd2213.lsf");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back->data), back->len), fresh);
}

TEST(LocalFiles, ABufferOfLengthZeroWritesNothing) {
  std::string dir = UseFreshWritableDir();
  ByteBufferPtr empty(ByteBuffer::create(0));
  EXPECT_FALSE(WriteBinFile("zero.lsf", empty));
  EXPECT_NE(access((dir + "zero.lsf").c_str(), F_OK), 0);
}

TEST(LocalFiles, AWriteIntoAMissingDirectoryLogsAndCreatesNothing) {
  std::string dir = UseFreshWritableDir();
  std::string log;
  // The sink holds a reference to the local log, so it must be replaced before this test returns.
  varnok::platform::SetLogSink([&](const std::string& line) { log += line + "\n"; });
  EXPECT_FALSE(WriteBinFile("no/such/dir/file.lsf", BufferOf("abc")));
  varnok::platform::SetLogSink({});
  EXPECT_NE(log.find("WriteBinFile Exception : ["), std::string::npos) << log;
  EXPECT_NE(access((dir + "no").c_str(), F_OK), 0);
}

TEST(LocalFiles, AProcessKilledWhileWritingLeavesTheOldFileWhole) {
  std::string dir = UseFreshWritableDir();
  const std::string old = "the old cached reply";
  ASSERT_TRUE(WriteBinFile("rd2202.lsf", BufferOf(old)));
  // 32 MiB makes the write long enough for a kill to land inside it.
  const std::string fresh(32 * 1024 * 1024, 'n');
  for (int round = 0; round < 8; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      WriteBinFile("rd2202.lsf", BufferOf(fresh));
      // _exit skips the exit handlers and stream flushing that the child inherited from the test
      // process.
      _exit(0);
    }
    // The delay grows from 2 ms in round 0 to 30 ms in round 7, so the kills hit different stages
    // of the write.
    usleep(static_cast<useconds_t>(2000 + round * 4000));
    kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped, nothing can still be writing when the file is read.
    waitpid(child, &status, 0);
    std::string now = ReadFile(dir + "rd2202.lsf");
    ASSERT_TRUE(now == old || now == fresh) << "round " << round << ": torn file of " << now.size() << " bytes";
    // A child that finished in time has replaced the file, so the old content is put back for the
    // next round.
    if (now == fresh) {
      ASSERT_TRUE(WriteBinFile("rd2202.lsf", BufferOf(old)));
    }
  }
}

TEST(ByteBuffer, LiveCounterFollowsTheLastHolder) {
  int before = ByteBuffer::LiveCount();
  {
    ByteBufferPtr a(ByteBuffer::create(16));
    ByteBufferPtr b = a;
    // Two holders share one buffer, so the count rises by one, not two.
    EXPECT_EQ(ByteBuffer::LiveCount(), before + 1);
  }
  EXPECT_EQ(ByteBuffer::LiveCount(), before);
}
