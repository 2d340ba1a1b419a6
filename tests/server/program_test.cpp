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
#include "tests/support/BuiltProgram.h"

using namespace varnok::server::testkit;

namespace {

// The -1 stands until wait() gives a status, so it cannot pass for a code tested here: 0 for
// success, 2 for a refused setting or argument, 3 for the database.
struct Result {
  int exitCode = -1;
  std::string out, err;
};

// Port 0 lets the system pick a free port, so a test does not collide with a server already
// running. The list is flat: "--set" and "key=value" alternate.
std::vector<std::string> EphemeralPorts() {
  return {"--set", "server.port.service=0", "--set", "server.port.router=0",
          "--set", "server.port.hostcheck=0", "--set", "server.port.main=0"};
}

// Runs the program to its end (it must end by itself) and collects its output.
Result RunToEnd(std::vector<std::string> args) {
  Poco::Pipe out, err;
  const auto server = testsupport::Built(std::string(VARNOK_BINARY_DIR) + "/server/varnok-server", args);
  Poco::ProcessHandle h = Poco::Process::launch(server.program, server.args, nullptr, &out, &err);
  Poco::PipeInputStream outStream(out), errStream(err);
  Result r;
  std::ostringstream o, e;
  // Both streams are read to their end before wait(), because a child blocked on a full pipe would
  // not exit. A stream that brought nothing sets the failbit of o or e, but str() still gives an
  // empty string.
  o << outStream.rdbuf();
  e << errStream.rdbuf();
  r.out = o.str();
  r.err = e.str();
  r.exitCode = h.wait();
  return r;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each temporary stream closes at the end of its statement, so the file is complete before the
    // program starts. The secret has 15 characters, above the minimum of 12; the second file is
    // readable but lacks the key.
    std::ofstream(dir.Path("deployment.properties")) << "secret.digest = t3st-s3cret-key\n";
    std::ofstream(dir.Path("nosecret.properties")) << "data.dir = /tmp\n";
  }
  // Tests append their own arguments after these and count on a later value replacing an earlier
  // one, as when server.port.main=99999 follows the 0 given here.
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
  // No database file may appear, so the bad setting has to be refused before the storage is
  // opened.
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
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("database"), std::string::npos) << r.err;
  std::ifstream in(dir.Path("v.db"));
  // The stream buffer iterators keep whitespace and {} is the end of the stream, so the comparison
  // covers the whole file: a changed byte fails, and so does a length other than 5000.
  std::string after((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(after, junk);
}

TEST_F(Program, StopsCleanlyOnSigintAndSigterm) {
  // Both rounds share one folder, so the server that gets SIGTERM starts on the storage path that
  // the SIGINT one has used.
  for (int sig : {SIGINT, SIGTERM}) {
    Poco::Pipe out;
    const auto server = testsupport::Built(std::string(VARNOK_BINARY_DIR) + "/server/varnok-server", Base());
    Poco::ProcessHandle h = Poco::Process::launch(server.program, server.args, nullptr, &out, nullptr);
    Poco::PipeInputStream stream(out);
    std::string line;
    // This blocks until the server reports that it listens, so the signal does not arrive during
    // start-up. If the server ended without output, the line is empty and the check fails; its pid
    // stays reserved until wait(), so kill cannot reach another process.
    std::getline(stream, line);
    EXPECT_NE(line.find("listening on 127.0.0.1"), std::string::npos) << line;
    ::kill(static_cast<pid_t>(h.id()), sig);
    std::getline(stream, line);
    EXPECT_EQ(line, "varnok-server stopped");
    EXPECT_EQ(h.wait(), 0);
  }
}

// Bad settings as a new user writes them: each stops the program with status 2 (3 for the
// database) and one line naming the key, the value and what is allowed.
TEST_F(Program, EachBadSettingGivesItsMessage) {
  std::ofstream(dir.Path("short.properties")) << "secret.digest = x\n";
  Poco::File(dir.Path("a-folder.db")).createDirectories();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--set", "server.port.main=99999"}, 2, "setting server.port.main: '99999' is not a whole number from 0 to 65535"},
      {{"--set", "server.reply.resend.ms=fast"}, 2, "setting server.reply.resend.ms: 'fast' is not a whole number from 10 to 60000"},
      {{"--set", "codes.boards=12"}, 2, "setting codes.boards: '12' is not a whole number from 1 to 5"},
      {{"--set", "account.register.reply=1342"}, 2, "setting account.register.reply: '1342' is neither 1341 nor 1343"},
      {{"--set", "service.stop.start=tomorrow"}, 2, "setting service.stop.start: 'tomorrow' is not a time (YYYY-MM-DD hh:mm)"},
      {{"--set", "codes.steps=1:2:3"}, 2, "setting codes.steps: '1:2:3' is not AStep:ScoreLimit:BStep:StepSub"},
      {{"--set", "storage.path=" + dir.Path("a-folder.db")}, 3, "is a folder, not a database file"},
      {{"--deployment", dir.Path("short.properties")}, 2, "setting secret.digest is 1 characters long; at least 12 are needed"},
      {{"--config", dir.Path("missing.properties")}, 2, "cannot read configuration file " + dir.Path("missing.properties")},
      {{"--bogus"}, 2, "unknown argument --bogus"},
  };
  for (const auto& c : cases) {
    // Base() is a complete, valid start, so the arguments added after it are the sole reason for a
    // refusal.
    auto args = Base();
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = RunToEnd(args);
    EXPECT_EQ(r.exitCode, c.status) << c.args.back() << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args.back() << "\n" << r.err;
  }
}

TEST_F(Program, HelpListsTheOptions) {
  // Base() is left out: help has to work without a secret or a storage path, and to appear on
  // standard output.
  Result r = RunToEnd({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"--config", "--deployment", "--set", "--help"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << r.out;
  }
}

TEST_F(Program, WarnsOfUnknownKeysNamingTheNearestOne) {
  // The secret here has 3 characters, fewer than the 12 required, yet the server must start: the
  // key is ignored in this file and the deployment file's value counts.
  std::ofstream(dir.Path("server.properties")) << "server.prot.main = 21300\nsecret.digest = abc\n";
  auto args = Base();
  args.insert(args.end(), {"--config", dir.Path("server.properties")});
  Poco::Pipe out, err;
  const auto server = testsupport::Built(std::string(VARNOK_BINARY_DIR) + "/server/varnok-server", args);
  Poco::ProcessHandle h = Poco::Process::launch(server.program, server.args, nullptr, &out, &err);
  Poco::PipeInputStream stream(out), errStream(err);
  std::string line;
  std::getline(stream, line);
  EXPECT_NE(line.find("listening on 127.0.0.1"), std::string::npos) << line;
  ::kill(static_cast<pid_t>(h.id()), SIGTERM);
  EXPECT_EQ(h.wait(), 0);
  std::ostringstream e;
  // The pipe keeps what the process wrote before it ended, so the warnings can still be read after
  // wait().
  e << errStream.rdbuf();
  EXPECT_NE(e.str().find("unknown setting server.prot.main ignored (nearest known: server.port.main)"),
            std::string::npos) << e.str();
  EXPECT_NE(e.str().find("setting secret.digest ignored: it belongs in the deployment settings"),
            std::string::npos) << e.str();
}

}  // namespace
