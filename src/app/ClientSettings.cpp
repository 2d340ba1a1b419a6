/*
 * Checks the client's deployment settings before they are used. ClientSettingRules holds a rule
 * for each key the client knows, CheckClientSettings runs the loaded settings against them, and
 * ReportClientSettings prints the findings and tells the caller whether to go on. The checks look
 * at the form of a value; apart from assets.dir, which must be an existing folder, they do not try
 * whether it works.
 */
#include "app/ClientSettings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "net/codec/MsgDigest.h"
#include "platform/gtp/CommandLine.h"

using varnok::platform::SettingRule;

namespace {

// Takes names as well as numeric addresses, with the colon there for IPv6: "::1" passes, "[::1]"
// and "my_host" do not. 253 characters is the longest a DNS name can be in text. The loop uses
// unsigned char because isalnum is undefined for negative values.
bool HostText(const std::string& v) {
  if (v.empty() || v.size() > 253) return false;
  for (unsigned char c : v) {
    if (!std::isalnum(c) && c != '.' && c != '-' && c != ':') return false;
  }
  return true;
}

// Accepts up to 32 digits and dots in any arrangement, so "1.0.9" passes and "1.0b" does not.
bool VersionText(const std::string& v) {
  if (v.empty() || v.size() > 32) return false;
  for (unsigned char c : v) {
    if (!std::isdigit(c) && c != '.') return false;
  }
  return true;
}

}  // namespace

const std::vector<SettingRule>& ClientSettingRules() {
  using namespace varnok::platform;
  // Built once, on the first call, and kept for the life of the process, so the returned reference
  // stays valid. The words in each rule describe what is expected, and the function decides.
  static const std::vector<SettingRule> rules = [] {
    const std::string secretWords = "a secret of at least " + std::to_string(varnok::net::kMinSecretLength) +
                                    " characters (not the example's CHANGE-ME)";
    std::vector<SettingRule> r = {
        {"secret.digest", secretWords,
         [](const std::string& v) { return v.size() >= varnok::net::kMinSecretLength && v != "CHANGE-ME"; }},
        NonEmptyRule("data.dir", "the path of a writable folder"),
        {"assets.dir", "the path of an existing folder",
         [](const std::string& v) {
           // With an error code passed in, a path that cannot be examined counts as no folder
           // instead of throwing.
           std::error_code ec;
           return !v.empty() && std::filesystem::is_directory(v, ec);
         }},
        NonEmptyRule("client.store", "the path of the settings store file"),
        OneOfRule("device.language", {"ko", "ja", "en", "zh", "zhrcn", "zhrtw"}),
        {"device.country", "a country code of two letters",
         [](const std::string& v) {
           return v.size() == 2 && std::isalpha(static_cast<unsigned char>(v[0])) &&
                  std::isalpha(static_cast<unsigned char>(v[1]));
         }},
        AnyRule("device.operator"),
        WholeNumberRule("device.store.type", -1, 127),
        WholeNumberRule("device.os.version", -1, 1000000),
        WholeNumberRule("device.target.sdk", -1, 1000000),
        {"device.app.version", "a version of digits and dots (1.0.9)", VersionText},
        OneOfRule("device.edition", {"0", "1"}),
        TrueFalseRule("device.online"),
        AnyRule("device.push.id"),
        {"gtp.command", "a command line with every quote closed",
         [](const std::string& v) {
           // Refused when the line cannot be split, and also when it splits into no words at all,
           // since there would be no program to start.
           auto argv = varnok::platform::SplitCommandLine(v);
           return argv && !argv->empty();
         }},
        WholeNumberRule("gtp.timeout.ms", 1, 600000, "milliseconds"),
        WholeNumberRule("gtp.move.seconds", 0, 3600, "seconds"),
        NumberRule("gtp.komi", -200, 200),
        WholeNumberRule("gtp.level.evaluation", 0, 100),
        WholeNumberRule("gtp.level.play", 0, 100),
        OneOfRule("gtp.worth", {"choice", "change"}),
        WholeNumberRule("gtp.worth.bound", 0, 32767, "tenths of a point"),
        WholeNumberRule("gtp.seed", 0, 2147483647),
        OneOfRule("gtp.choice.aside", {"on", "off"}),
        {"server.router.host", "a host name or address", HostText},
        {"http.host", "a host name or address, or empty", [](const std::string& v) { return v.empty() || HostText(v); }},
        WholeNumberRule("http.port", 1, 65535),
    };
    // Adds six rules, from dns.game.name to dns.main.address. A new entry server needs only its
    // name in this list.
    for (const char* entry : {"game", "checker", "main"}) {
      r.push_back({std::string("dns.") + entry + ".name", "a host name", HostText});
      r.push_back({std::string("dns.") + entry + ".address", "a host address", HostText});
    }
    return r;
  }();
  return rules;
}

varnok::platform::SettingsFindings CheckClientSettings(const varnok::platform::Deployment& settings) {
  // Keys of the reference server's own file (server/varnok-server.properties).
  static const std::vector<std::string> serverPrefixes = {
      "server.bind", "server.advertised.", "server.port.", "server.reply.", "server.message.",
      "server.assembly.", "server.loops", "server.workers", "storage.", "security.", "versions.",
      "service.", "codes.", "directory.", "notice.", "test.", "account.", "board.data."};
  auto findings = varnok::platform::CheckSettings(settings.All(), ClientSettingRules(), serverPrefixes,
                                                  "the server's settings (server/varnok-server.properties)");
  // Absence is tested separately from the rule, which judges a value. The finding goes to the
  // front so that it is printed first.
  if (!settings.Has("secret.digest")) {
    findings.errors.insert(findings.errors.begin(),
                           "setting secret.digest is missing: the client signs every message with it");
  }
  return findings;
}

// Returns whether the client may go on. An unset or empty VARNOK_CONFIG stops it only when
// needFile is true; a file that failed to load stops it either way. Warnings are printed but do
// not by themselves end the run here; the result is left to findings.Sound().
bool ReportClientSettings(std::FILE* err, bool needFile) {
  auto& settings = varnok::platform::Deployment::Shared();
  const char* path = std::getenv("VARNOK_CONFIG");
  if (path == nullptr || *path == '\0') {
    if (needFile) {
      std::fprintf(err,
                   "varnok-client: no deployment settings: set VARNOK_CONFIG to the settings file "
                   "(config/varnok.properties.example documents it; make run writes one)\n");
      return false;
    }
    std::fprintf(err, "varnok-client: no deployment settings (VARNOK_CONFIG unset); going on without them\n");
    return true;
  }
  // Tested before the rules run, so that a file that could not be loaded is reported as such and
  // not as a list of missing settings.
  if (!settings.LoadError().empty()) {
    std::fprintf(err, "varnok-client: cannot use the deployment settings %s\n", settings.LoadError().c_str());
    return false;
  }
  auto findings = CheckClientSettings(settings);
  for (const auto& w : findings.warnings) std::fprintf(err, "varnok-client: warning: %s (%s)\n", w.c_str(), path);
  for (const auto& e : findings.errors) std::fprintf(err, "varnok-client: %s (%s)\n", e.c_str(), path);
  return findings.Sound();
}
