// The server program's start and stop: clear refusals for a bad configuration, a missing
// secret or an unusable database (which stays untouched), and a clean stop on signals.
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "tests/server/ServerTestKit.h"

using namespace varnok::server::testkit;

namespace {

struct Result {
  // Stays -1 until the program has ended and its real exit code is known.
  int exitCode = -1;
  std::string out, err;
};

// Port 0 lets the system pick a free port for each service, so test runs side by side do not
// collide.
std::vector<std::string> EphemeralPorts() {
  return {"--set", "server.port.service=0", "--set", "server.port.router=0",
          "--set", "server.port.hostcheck=0", "--set", "server.port.main=0"};
}

// Runs the program to its end (it must end by itself) and collects its output.
Result RunToEnd(std::vector<std::string> args) {
  Poco::Pipe out, err;
  Poco::ProcessHandle h = Poco::Process::launch(
      std::string(VARNOK_BINARY_DIR) + "/server/varnok-server", args, nullptr, &out, &err);
  Poco::PipeInputStream outStream(out), errStream(err);
  Result r;
  std::ostringstream o, e;
  // Each read ends only when the program closes that pipe. Reading comes before wait because a
  // child blocked on a full pipe would never exit.
  o << outStream.rdbuf();
  e << errStream.rdbuf();
  r.out = o.str();
  r.err = e.str();
  r.exitCode = h.wait();
  return r;
}

class Program : public ::testing::Test {
 protected:
  // Two configurations that differ in what matters here: only the first holds the shared secret.
  void SetUp() override {
    std::ofstream(dir.Path("deployment.properties")) << "secret.digest = t3st-s3cret-key\n";
    std::ofstream(dir.Path("nosecret.properties")) << "data.dir = /tmp\n";
  }
  // Points the database into this test's own folder, so the tests can check whether the program
  // created or changed it.
  std::vector<std::string> Base(const std::string& deployment = "deployment.properties") {
    std::vector<std::string> a = {"--deployment", dir.Path(deployment), "--set",
                                  "storage.path=" + dir.Path("v.db")};
    for (auto& p : EphemeralPorts()) a.push_back(p);
    return a;
  }
  TempDir dir;
};

TEST_F(Program, RefusesABadConfigurationNamingTheKey) {
  auto args = Base();
  args.insert(args.end(), {"--set", "codes.boards=12"});
  Result r = RunToEnd(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("codes.boards"), std::string::npos) << r.err;
  // The refusal must come before the database is opened, so no file may appear.
  EXPECT_FALSE(Poco::File(dir.Path("v.db")).exists());

  r = RunToEnd({"--config", dir.Path("missing.properties")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("missing.properties"), std::string::npos) << r.err;
}

TEST_F(Program, RefusesToStartWithoutTheSharedSecret) {
  Result r = RunToEnd(Base("nosecret.properties"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("secret.digest"), std::string::npos) << r.err;
}

TEST_F(Program, RefusesAnUnusableDatabaseWithoutTouchingIt) {
  const std::string junk(5000, 'z');
  std::ofstream(dir.Path("v.db")) << junk;
  Result r = RunToEnd(Base());
  // Exit code 3 sets a database failure apart from the configuration errors, which give 2.
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("database"), std::string::npos) << r.err;
  std::ifstream in(dir.Path("v.db"));
  std::string after((std::istreambuf_iterator<char>(in)), {});
  // The file must be the same byte for byte: neither repaired, emptied nor replaced.
  EXPECT_EQ(after, junk);
}

TEST_F(Program, StopsCleanlyOnSigintAndSigterm) {
  for (int sig : {SIGINT, SIGTERM}) {
    Poco::Pipe out;
    Poco::ProcessHandle h = Poco::Process::launch(
        std::string(VARNOK_BINARY_DIR) + "/server/varnok-server", Base(), nullptr, &out, nullptr);
    Poco::PipeInputStream stream(out);
    std::string line;
    // Waits for the first line of output, so the signal is sent only after the program reports
    // that it is listening.
    std::getline(stream, line);
    EXPECT_NE(line.find("listening on 127.0.0.1"), std::string::npos) << line;
    ::kill(static_cast<pid_t>(h.id()), sig);
    std::getline(stream, line);
    EXPECT_EQ(line, "varnok-server stopped");
    // Together with the line before it, code 0 shows that the program handled the signal and ended
    // by itself.
    EXPECT_EQ(h.wait(), 0);
  }
}

}  // namespace
