#pragma once
// The whole strength test, end to end, headless: the reference server program on loopback
// with a fresh database, and a client (run in a child process so that it can be killed) in
// which a manager logs in, keeps a group of three students, requests the tests and starts a
// student's test; the test screen then runs with GNU Go behind the engine bridge and the
// robot student playing black through taps.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/Storage.h"
#include "tests/server/ServerTestKit.h"
#include "tests/support/PortBlock.h"

namespace rig {

// The server program as a child process on a main port of its own (a PortBlock), the same
// across restarts.
class ServerProcess {
 public:
  // fixedPositions: every board starts from the same ten given stones (no random ones), so
  // two runs of a test can be compared move for move.
  ServerProcess(const varnok::server::testkit::TempDir& dir, int boards, bool fixedPositions = false);
  ~ServerProcess();
  // Starts the program; false when it did not come up.
  bool Start();
  // SIGKILL and reap.
  void Kill();
  uint16_t MainPort() const { return port_; }
  std::string DatabasePath() const;

 private:
  const varnok::server::testkit::TempDir& dir_;
  int boards_;
  bool fixed_;
  pid_t pid_ = -1;
  varnok::testsupport::PortBlock mainPort_{1};  // the main port, kept across restarts
  uint16_t port_;
};

struct ClientOptions {
  uint16_t serverPort = 0;
  std::string workDir;          // marker, snapshot and result files
  bool registerManager = true;  // the first run registers; later runs log in
  int robotStoneLimit = 6;      // stones per board before the robot only passes
  uint32_t seed = 1;
  // The marker file is written once the robot has placed this many stones on this board
  // (the parent kills the client or the server then); -1: never.
  int markBoard = -1;
  int markStones = 0;
  // Datagrams dropped, duplicated and held back (reordered) with these probabilities.
  double loss = 0, dup = 0, reorder = 0;
  bool closeGroupTests = true;  // at the end, close the group's tests with the password
  std::string screenshotDir;    // when set, screenshots of the screen's stages
  bool seeded = false;          // GNU Go seeded before every move (both sides): replayable
  // The robot student's moves from a seeded random mover instead of GNU Go, so that its
  // stones fall short of the engine's choice and the sums are not all 0.
  bool randomStudent = false;
};

// Runs the client in a child process; returns its pid.
pid_t StartClient(const ClientOptions& options);
// Waits for the child; its exit status (0 when the test ran to its end), -1 when it was
// killed or did not end within timeoutSeconds (it is killed then).
int WaitClient(pid_t pid, int timeoutSeconds);

// The client in a child process, stopped (SIGKILL) and reaped when the object goes unless it
// has ended: a failed assertion never leaves it running past its test.
class ClientProcess {
 public:
  explicit ClientProcess(const ClientOptions& options) : pid_(StartClient(options)) {}
  ~ClientProcess() { Kill(); }
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;
  // As WaitClient; the child is gone afterwards.
  int Wait(int timeoutSeconds);
  // SIGKILL and reap; nothing when it has ended.
  void Kill();

 private:
  pid_t pid_;
};
// Waits until the file exists (bounded); true when it does.
bool WaitForFile(const std::string& path, int timeoutSeconds);
// key = value lines of a file the client wrote.
std::map<std::string, std::string> ReadKeyValues(const std::string& path);

// The client itself (what the child runs); returns its exit status.
int RunClient(const ClientOptions& options);

}  // namespace rig
