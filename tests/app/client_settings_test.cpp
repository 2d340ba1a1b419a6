// The client's deployment settings as a new user writes them: each bad value gives one line
// naming the key, the value and what is allowed; unknown keys are warnings naming the nearest
// known key or the server's file; and the program itself stops with status 2, never an abort.
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ClientSettings.h"
#include "tests/support/BuiltProgram.h"
#include "tests/support/Installed.h"

using varnok::platform::Deployment;

namespace {

// Comes first in the settings text of the other tests, so that a missing or short secret adds no
// error of its own: the value has 20 characters, above the minimum of 12. The closing newline lets
// a case's text be appended directly.
const char* const kSecret = "secret.digest = a-long-enough-secret\n";

struct Case {
  const char* file;     // settings besides the secret
  const char* message;  // the one error line expected ("" for none)
};

// Each row runs through CheckClientSettings on its own, so an error can only come from that row's
// setting or the shared secret. The last row sets five good values at once and expects no error,
// which shows that the checks also let valid settings pass.
TEST(ClientSettings, EveryBadValueIsOneLineNamingKeyValueAndWhatIsAllowed) {
  const std::vector<Case> cases = {
      {"gtp.timeout.ms = abc", "setting gtp.timeout.ms = 'abc': expected a whole number of milliseconds from 1 to 600000"},
      {"gtp.timeout.ms = 0", "setting gtp.timeout.ms = '0': expected a whole number of milliseconds from 1 to 600000"},
      {"gtp.move.seconds = 1.5", "setting gtp.move.seconds = '1.5': expected a whole number of seconds from 0 to 3600"},
      {"gtp.komi = six", "setting gtp.komi = 'six': expected a number from -200 to 200"},
      {"gtp.komi = nan", "setting gtp.komi = 'nan': expected a number from -200 to 200"},
      {"gtp.command = \"/usr/games/gnugo --mode gtp", "setting gtp.command = '\"/usr/games/gnugo --mode gtp': expected a command line with every quote closed"},
      {"gtp.command =", "setting gtp.command = '': expected a command line with every quote closed"},
      {"gtp.level.play = 101", "setting gtp.level.play = '101': expected a whole number from 0 to 100"},
      {"device.edition = 7", "setting device.edition = '7': expected one of 0, 1"},
      {"http.port = 99999", "setting http.port = '99999': expected a whole number from 1 to 65535"},
      {"http.port = -1", "setting http.port = '-1': expected a whole number from 1 to 65535"},
      {"device.online = maybe", "setting device.online = 'maybe': expected one of true, false, yes, no, on, off, 1, 0"},
      {"device.language = xx", "setting device.language = 'xx': expected one of ko, ja, en, zh, zhrcn, zhrtw"},
      {"device.country = korea", "setting device.country = 'korea': expected a country code of two letters"},
      {"device.store.type = many", "setting device.store.type = 'many': expected a whole number from -1 to 127"},
      {"device.app.version = 1.0-beta", "setting device.app.version = '1.0-beta': expected a version of digits and dots (1.0.9)"},
      {"server.router.host = my host", "setting server.router.host = 'my host': expected a host name or address"},
      {"assets.dir = /no/such/folder", "setting assets.dir = '/no/such/folder': expected the path of an existing folder"},
      {"data.dir =", "setting data.dir = '': expected the path of a writable folder"},
      {"gtp.timeout.ms = 5000\ngtp.komi = 6.5\ndevice.edition = 0\nhttp.port = 52273\ndevice.online = no", ""},
  };
  for (const auto& c : cases) {
    // A new Deployment for each row keeps a value loaded by one row from reaching the next.
    Deployment d;
    d.LoadText(std::string(kSecret) + c.file + "\n");
    auto findings = CheckClientSettings(d);
    // An empty message marks a row that must give no errors. The front() call in the failure text
    // is evaluated only when the expectation fails, that is, when the list has an element; the
    // continue then skips the index below.
    if (*c.message == '\0') {
      EXPECT_TRUE(findings.errors.empty()) << c.file << ": " << findings.errors.front();
      continue;
    }
    // Exactly one error is required, so a bad value reported twice fails too. ASSERT leaves the
    // test here, which keeps errors[0] from being read on an empty list.
    ASSERT_EQ(findings.errors.size(), 1u) << c.file;
    EXPECT_EQ(findings.errors[0], c.message);
  }
}

// These texts leave out kSecret on purpose. The first has no secret at all, the other two have
// values of 1 and 9 characters, both under 12.
TEST(ClientSettings, TheSecretIsRequiredAndLongEnough) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"data.dir = /tmp\n", "setting secret.digest is missing: the client signs every message with it"},
      {"secret.digest = x\n", "setting secret.digest = 'x': expected a secret of at least 12 characters (not the example's CHANGE-ME)"},
      {"secret.digest = CHANGE-ME\n", "setting secret.digest = 'CHANGE-ME': expected a secret of at least 12 characters (not the example's CHANGE-ME)"},
  };
  for (const auto& [file, message] : cases) {
    Deployment d;
    d.LoadText(file);
    auto findings = CheckClientSettings(d);
    // Only the first error is compared, so the complaint about the secret must lead the list,
    // whatever else follows it.
    ASSERT_FALSE(findings.errors.empty()) << file;
    EXPECT_EQ(findings.errors[0], message);
  }
}

TEST(ClientSettings, UnknownKeysAreWarningsNamingTheNearestKeyOrTheServersFile) {
  Deployment d;
  d.LoadText(std::string(kSecret) +
             "gtp.timout.ms = 5000\nhttp.prot = 80\nserver.port.main = 21300\nstorage.path = x.db\nzzz = 1\n");
  auto findings = CheckClientSettings(d);
  EXPECT_TRUE(findings.errors.empty());
  const std::vector<std::string> expected = {
      "unknown setting gtp.timout.ms ignored (nearest known: gtp.timeout.ms)",
      "unknown setting http.prot ignored (nearest known: http.port)",
      "setting server.port.main ignored: it belongs in the server's settings (server/varnok-server.properties)",
      "setting storage.path ignored: it belongs in the server's settings (server/varnok-server.properties)",
      "unknown setting zzz ignored (no known setting is close)",
  };
  // Comparing the whole vector fixes the count and the order too: the warnings follow the order of
  // the keys in the text, and the valid secret adds none.
  EXPECT_EQ(findings.warnings, expected);
}

// The program: a bad setting, a file that is not there or has a line without '=' stops it
// with status 2 and the reason on stderr.
TEST(ClientSettings, TheProgramStopsWithStatusTwoAndTheReason) {
  const std::string program = std::string(VARNOK_BINARY_DIR) + "/apps/desktop/varnok-client";
  VARNOK_REQUIRE(varnok::testsupport::MissingProgram(program, "the client program", "the build makes it"));
  // tempName only makes up a unique path, so the folder has to be created next. It holds the
  // settings files and is also the client's working directory.
  const std::string dir = Poco::TemporaryFile::tempName();
  std::filesystem::create_directories(dir);
  struct Run {
    std::string file;  // empty: no file at all
    std::string expected;
  };
  const std::vector<Run> runs = {
      {std::string(kSecret) + "gtp.timeout.ms = soon\n", "setting gtp.timeout.ms = 'soon'"},
      {std::string(kSecret) + "this line has no equals sign\n", "expected key = value"},
      {"", "no deployment settings"},
  };
  int n = 0;
  for (const auto& run : runs) {
    Poco::Process::Env env;
    const std::string path = dir + "/settings" + std::to_string(n++) + ".properties";
    if (!run.file.empty()) {
      // The temporary stream is destroyed at the end of this statement, so the file is written and
      // closed before the client starts.
      std::ofstream(path) << run.file;
      env["VARNOK_CONFIG"] = path;
    } else {
      // The child inherits this process's environment and env only adds to it, so the variable is
      // set here as well, replacing a value inherited from the test's own shell.
      env["VARNOK_CONFIG"] = "";
    }
    Poco::Pipe err;
    const auto client = testsupport::Built(program, {"--headless", "--frames", "1"});
    Poco::ProcessHandle h = Poco::Process::launch(client.program, client.args, dir, nullptr, nullptr, &err, env);
    Poco::PipeInputStream errStream(err);
    std::ostringstream text;
    // Reads stderr until the client closes it, and only then waits. Waiting first could hang if
    // the client filled the pipe and blocked on writing.
    text << errStream.rdbuf();
    EXPECT_EQ(h.wait(), 2) << text.str();
    EXPECT_NE(text.str().find(run.expected), std::string::npos) << text.str();
  }
  // A failed EXPECT in the loop does not leave the test, so the folder is removed after mismatches
  // as well.
  std::filesystem::remove_all(dir);
}

}  // namespace
