// varnok-server: the reference game server.
//   varnok-server [--config FILE] [--deployment FILE] [--set key=value]...
// --config     server properties (default: built-in values, see varnok-server.properties)
// --deployment deployment settings holding "secret.digest" (default: $VARNOK_CONFIG)
// --set        overrides one server setting after the file
// Stops cleanly on SIGINT and SIGTERM. Exit codes: 0 stopped, 2 bad usage or configuration,
// 3 unusable database, 4 sockets could not be bound.
#include <Poco/Exception.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Deployment.h"
#include "platform/core/Log.h"
#include "server/ServerApp.h"

namespace {

// Turns the command line and an optional settings file into one ServerConfig, requires deployment
// settings, then runs ServerApp until a signal sets the flag below. Everything that can refuse the
// configuration text happens before the signal handlers are installed, so a signal during loading
// still ends the process in the default way. After that, the type of the exception that escapes
// the app picks the exit code.
std::atomic<bool> g_stop{false};

// Does nothing but store to the atomic, since little else is allowed inside a signal handler;
// app.Run gets the same flag and main does the printing after it returns.
extern "C" void OnStopSignal(int) { g_stop.store(true); }

const char* const kUsage =
    "usage: varnok-server [--config FILE] [--deployment FILE] [--set key=value]... [--help]\n"
    "  --config      the server's settings (documented in server/varnok-server.properties);\n"
    "                without it the built-in values apply\n"
    "  --deployment  the deployment settings holding secret.digest (default: $VARNOK_CONFIG)\n"
    "  --set         overrides one server setting after the file\n"
    "  --help        this text\n"
    "exit status: 0 stopped, 2 bad usage or settings, 3 unusable database, 4 sockets not bound\n";

// Returns the exit code so that callers can write return Usage(...). The text is used only during
// the call, so a c_str() of a temporary string is fine as argument.
int Usage(const char* why) {
  std::fprintf(stderr, "varnok-server: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnok::server;
  std::string configPath, deploymentPath, overrides;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
    // Tested before the branches so that each argv[++i] below stays inside the arguments. With
    // "--set" as the only argument, i is 1 and argc is 2, so 2 >= 2 refuses it.
    if ((arg == "--config" || arg == "--deployment" || arg == "--set") && i + 1 >= argc) {
      return Usage(("missing value after " + arg).c_str());
    }
    if (arg == "--config") {
      configPath = argv[++i];
    } else if (arg == "--deployment") {
      deploymentPath = argv[++i];
    } else if (arg == "--set") {
      std::string kv = argv[++i];
      if (kv.find('=') == std::string::npos) return Usage("--set needs key=value");
      // One line per override, in the order given: --set a=1 --set b=2 yields "a=1\nb=2\n".
      overrides += kv + "\n";
    } else {
      return Usage(("unknown argument " + arg).c_str());
    }
  }

  ServerConfig config;
  try {
    std::string text;
    if (!configPath.empty()) {
      std::ifstream in(configPath, std::ios::binary);
      if (!in) throw ConfigError("cannot read configuration file " + configPath);
      std::ostringstream all;
      all << in.rdbuf();
      text = all.str();
    }
    if (configPath.empty()) std::fprintf(stderr, "varnok-server: no --config given; the built-in settings apply\n");
    // The added newline keeps the first override from running into a last file line that has no
    // line end: "a=1" and "b=2" would otherwise become "a=1b=2".
    config = ServerConfig::LoadText(text + "\n" + overrides);
    for (const auto& w : config.warnings) {
      std::fprintf(stderr, "varnok-server: warning: %s%s\n", w.c_str(),
                   configPath.empty() ? "" : (" (" + configPath + ")").c_str());
    }
    auto& deployment = varnok::platform::Deployment::Shared();
    // A path on the command line takes precedence; the shared instance's own load error matters
    // only when none was given.
    if (!deploymentPath.empty()) {
      deployment.LoadFile(deploymentPath);
    } else if (!deployment.LoadError().empty()) {
      throw ConfigError("deployment settings " + deployment.LoadError());
    } else if (!deployment.Has("secret.digest")) {
      throw ConfigError("no deployment settings: give --deployment FILE or set VARNOK_CONFIG (the file "
                        "holds secret.digest, see config/varnok.properties.example)");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "varnok-server: configuration refused: %s\n", e.what());
    return 2;
  }

  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  try {
    ServerApp app(config);
    app.Bind();
    std::printf("varnok-server listening on %s: %s; database %s\n", config.bindHost.c_str(),
                app.Describe().c_str(), config.DescribeStorage().c_str());
    // A stdout that is a pipe or file is buffered, so without the flush a script waiting for this
    // line would not see it while the server runs. It is printed only after Bind returned.
    std::fflush(stdout);
    VLOG("listening on %s: %s", config.bindHost.c_str(), app.Describe().c_str());
    app.Run(g_stop);
    VLOG("stopped by signal");
    std::printf("varnok-server stopped\n");
    return 0;
  } catch (const ConfigError& e) {
    std::fprintf(stderr, "varnok-server: configuration refused: %s\n", e.what());
    return 2;
  } catch (const StorageError& e) {
    std::fprintf(stderr, "varnok-server: database refused: %s\n", e.what());
    return 3;
  } catch (const Poco::Exception& e) {
    std::fprintf(stderr, "varnok-server: cannot listen: %s\n", e.displayText().c_str());
    return 4;
  }
}
