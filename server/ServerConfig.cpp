/*
 * Turns a properties text into a checked ServerConfig. LoadFile reads the file and passes its text
 * to LoadText, which starts from Defaults, lets Apply overwrite the settings that are present and
 * ends with Validate. Apply reads through Recording, a wrapper that notes the keys asked for, so
 * that LoadText can compare them with the keys in the file and add a warning for the rest. Number
 * ranges are checked while parsing, and rules between settings in Validate; both throw
 * ConfigError. Durations are given in seconds, milliseconds or hours and kept in microseconds.
 */
#include "server/ServerConfig.h"

#include <Poco/AutoPtr.h>
#include <Poco/DateTimeParser.h>
#include <Poco/Exception.h>
#include <Poco/NumberParser.h>
#include <Poco/Path.h>
#include <Poco/String.h>
#include <Poco/StringTokenizer.h>
#include <Poco/Util/PropertyFileConfiguration.h>

#include <fstream>

#include "net/codec/ProtocolNumbers.h"
#include "platform/core/SettingsCheck.h"
#include <limits>
#include <set>
#include <sstream>
#include <thread>

namespace varnok::server {

namespace {

using Poco::Util::AbstractConfiguration;
using Poco::Util::PropertyFileConfiguration;

// Parts are trimmed and empty ones dropped, so "a, ,b" gives two parts. A field left empty
// therefore shows up as a wrong field count in the callers.
std::vector<std::string> Split(const std::string& text, const char* seps) {
  Poco::StringTokenizer tok(text, seps,
                            Poco::StringTokenizer::TOK_TRIM | Poco::StringTokenizer::TOK_IGNORE_EMPTY);
  return {tok.begin(), tok.end()};
}

// Both bounds are allowed values, and text after the number makes the parse fail, so "10s" is
// refused rather than read as 10.
long long ParseInt(const std::string& key, const std::string& text, long long lo, long long hi) {
  Poco::Int64 v = 0;
  if (!Poco::NumberParser::tryParse64(Poco::trim(text), v) || v < lo || v > hi) {
    throw ConfigError("setting " + key + ": '" + text + "' is not a whole number from " +
                      std::to_string(lo) + " to " + std::to_string(hi));
  }
  return v;
}

// "YYYY-MM-DD hh:mm" or "YYYY-MM-DD hh:mm:ss" by shape (the parser itself is lenient).
bool LooksLikeDateTime(const std::string& t) {
  static const std::string shapes[] = {"dddd-dd-dd dd:dd", "dddd-dd-dd dd:dd:dd"};
  for (const auto& shape : shapes) {
    if (t.size() != shape.size()) continue;
    bool ok = true;
    for (size_t i = 0; i < t.size() && ok; ++i) {
      ok = shape[i] == 'd' ? (t[i] >= '0' && t[i] <= '9') : t[i] == shape[i];
    }
    if (ok) return true;
  }
  return false;
}

// A time stamp: microseconds, or "YYYY-MM-DD hh:mm[:ss]" on the local wall clock read as UTC.
int64_t ParseStamp(const std::string& key, const std::string& text) {
  std::string t = Poco::trim(text);
  // 0 means that no time is set; Validate skips the order check for it.
  if (t.empty() || t == "0") return 0;
  Poco::Int64 v = 0;
  if (Poco::NumberParser::tryParse64(t, v)) return v;
  Poco::DateTime dt;
  int tz = 0;
  // The shape is checked first because the parser would take looser forms; "2030-1-5 9:00" is
  // refused here for its missing zeros.
  if (!LooksLikeDateTime(t) ||
      (!Poco::DateTimeParser::tryParse("%Y-%m-%d %H:%M:%S", t, dt, tz) &&
       !Poco::DateTimeParser::tryParse("%Y-%m-%d %H:%M", t, dt, tz))) {
    throw ConfigError("setting " + key + ": '" + text + "' is not a time (YYYY-MM-DD hh:mm)");
  }
  return dt.timestamp().epochMicroseconds();
}

std::vector<uint8_t> ParseHex(const std::string& key, const std::string& text) {
  std::string t = Poco::trim(text);
  std::vector<uint8_t> out;
  if (t.size() % 2 != 0) throw ConfigError("setting " + key + ": odd number of hex digits");
  for (size_t i = 0; i < t.size(); i += 2) {
    unsigned v = 0;
    if (!Poco::NumberParser::tryParseHex(t.substr(i, 2), v)) {
      throw ConfigError("setting " + key + ": '" + t.substr(i, 2) + "' is not a hex byte");
    }
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

std::vector<StepRow> DefaultSteps() {
  // 18 kyu (AStep 25) up to 7 dan (AStep 1), in rising ScoreLimit order: the first row whose
  // limit is above a board's strength gives its level. The strongest row catches everything.
  // The limits are the 9 x 9 table fitted by varnok-ladder (the method and its figures are
  // in varnok-server.properties, which carries the same table).
  static constexpr int32_t kLimits[24] = {-31, -27, -23, -19, -14, -10, -6, -2, 2, 3, 4, 5,
                                          6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  std::vector<StepRow> rows;
  // Counts down so that the limits rise: AStep 25 takes kLimits[0], -31, and AStep 2 takes
  // kLimits[23], 17. AStep 1 has no entry in the array and gets the largest int32 instead. A
  // strength of 0 falls under the limit 2 of AStep 17, which is 10 kyu.
  for (int a = 25; a >= 1; --a) {
    StepRow r;
    r.aStep = static_cast<uint8_t>(a);
    r.scoreLimit = a == 1 ? std::numeric_limits<int32_t>::max() : kLimits[25 - a];
    bool kyu = a >= 8;
    // BStep is the grade within kyu or dan: AStep 25 gives 18 kyu and 8 gives 1 kyu, then 7 gives
    // 1 dan and 1 gives 7 dan. StepSub tells the two apart.
    r.bStep = static_cast<int8_t>(kyu ? a - 7 : 8 - a);
    r.stepSub = kyu ? 1 : 0;
    rows.push_back(r);
  }
  return rows;
}

std::vector<LevelGroupRow> DefaultGroups() {
  // Each row is group, lowest and highest AStep. Together they cover 1 to 25 without gap or
  // overlap; group 3, for example, holds AStep 8 to 10, which are 1 to 3 kyu.
  return {{1, 18, 25}, {2, 11, 17}, {3, 8, 10}, {4, 4, 7}, {5, 1, 3}};
}

// The file's settings as Apply sees them, remembering every key Apply asks for and every
// family of keys it lists, so that the keys of the file nobody asked for can be named.
class Recording : public AbstractConfiguration {
 public:
  // Holds only a reference, so the wrapped configuration must outlive this object.
  explicit Recording(AbstractConfiguration& inner) : inner_(inner) {}
  mutable std::set<std::string> queried;
  // Prefixes with their closing dot, so "notice." covers notice.5 but not a key named notices.
  mutable std::set<std::string> families;

 protected:
  // Poco's hasProperty and getString both come through here, so a key is noted even when the file
  // lacks it. The raw text is returned, and Poco expands ${...} references afterwards, looking
  // them up through this method as well.
  bool getRaw(const std::string& key, std::string& value) const override {
    queried.insert(key);
    if (!inner_.hasProperty(key)) return false;
    value = inner_.getRawString(key);
    return true;
  }
  void setRaw(const std::string&, const std::string&) override {}
  void enumerate(const std::string& key, Keys& range) const override {
    families.insert(key + ".");
    inner_.keys(key, range);
  }

 private:
  AbstractConfiguration& inner_;
};

// Every key that holds a value in the file, dotted. A key with an empty part ("a..b", "a.")
// names its own parent again, so empty parts are not followed, and the depth is bounded.
void FileKeys(const AbstractConfiguration& p, const std::string& prefix, std::vector<std::string>& out,
              int depth = 0) {
  if (depth > 32) return;
  AbstractConfiguration::Keys keys;
  p.keys(prefix, keys);
  for (const auto& k : keys) {
    if (k.empty()) continue;
    const std::string key = prefix.empty() ? k : prefix + "." + k;
    // A key can hold a value and have keys below it, as test.name and test.name.en do, so the walk
    // goes on below either way.
    if (p.hasProperty(key)) out.push_back(key);
    FileKeys(p, key, out, depth + 1);
  }
}

// A missing key leaves the field as it was, so the defaults must be in c beforehand. Table
// settings replace the whole table, while notices and board data are added to their lists.
void Apply(ServerConfig& c, AbstractConfiguration& p) {
  auto text = [&](const char* key, std::string& field) {
    if (p.hasProperty(key)) field = Poco::trim(p.getString(key));
  };
  // The range is checked on the value as written, before the cast to the field's type, so a port
  // of 70000 is an error and is not cut to 4464. Settings kept in a smaller unit are scaled in a
  // separate step after the call.
  auto integer = [&](const char* key, auto& field, long long lo, long long hi) {
    if (p.hasProperty(key)) {
      field = static_cast<std::remove_reference_t<decltype(field)>>(
          ParseInt(key, p.getString(key), lo, hi));
    }
  };
  text("server.bind", c.bindHost);
  text("server.advertised.host", c.advertisedHost);
  integer("server.port.service", c.servicePort, 0, 65535);
  integer("server.port.router", c.routerPort, 0, 65535);
  integer("server.port.hostcheck", c.hostCheckPort, 0, 65535);
  integer("server.port.main", c.mainPort, 0, 65535);
  integer("server.port.main.count", c.mainPortCount, 1, 64);
  integer("server.reply.resends", c.replyResends, 0, 100);
  integer("server.reply.resend.ms", c.replyResendMicros, 10, 60000);
  // Only a value from the file is in milliseconds; the default is in microseconds already and must
  // not be scaled. 200 in the file becomes 200000.
  if (p.hasProperty("server.reply.resend.ms")) c.replyResendMicros *= 1000;
  integer("server.message.max.bytes", c.maxMessageBytes, 64, 1 << 24);
  integer("security.replay.window.seconds", c.replayWindowMicros, 1, 86400);
  if (p.hasProperty("security.replay.window.seconds")) c.replayWindowMicros *= 1000000;
  integer("server.reply.cache.per.sender", c.replyCachePerSender, 1, 100000);
  integer("server.reply.cache.bytes.per.sender", c.replyCacheBytesPerSender, 1024, 1 << 30);
  integer("server.reply.cache.bytes", c.replyCacheBytes, 65536, 1LL << 40);
  integer("server.assembly.per.sender", c.assemblyPerSender, 1, 1000);
  integer("server.assembly.bytes", c.assemblyBytes, 65536, 1LL << 40);
  integer("server.assembly.seconds", c.assemblyMicros, 1, 3600);
  if (p.hasProperty("server.assembly.seconds")) c.assemblyMicros *= 1000000;

  integer("server.loops", c.loops, 1, 64);
  text("storage.backend", c.storageBackend);
  text("storage.path", c.databasePath);
  text("storage.postgresql", c.postgresConnection);
  integer("storage.sqlite.busy.ms", c.sqliteBusyMillis, 0, 600000);
  integer("security.pbkdf2.iterations", c.pbkdf2Iterations, 1, 100000000);
  integer("security.password.workers", c.passwordWorkers, 0, 256);
  // Reads seconds and stores microseconds in one step, so a default is never scaled: 90 becomes
  // 90000000.
  auto seconds = [&](const char* key, int64_t& field, long long lo, long long hi) {
    if (p.hasProperty(key)) field = ParseInt(key, p.getString(key), lo, hi) * 1000000;
  };
  seconds("security.session.idle.seconds", c.sessionIdleMicros, 60, 30LL * 86400);
  seconds("security.msgno.future.seconds", c.futureMsgNoMicros, 1, 366LL * 86400);
  integer("security.login.failures.account", c.loginFailuresPerAccount, 1, 1000000);
  integer("security.login.failures.address", c.loginFailuresPerAddress, 1, 1000000);
  seconds("security.login.backoff.max.seconds", c.loginBackoffMaxMicros, 1, 86400);
  integer("security.rate.window.seconds", c.rateWindowMicros, 1, 7 * 86400);
  if (p.hasProperty("security.rate.window.seconds")) c.rateWindowMicros *= 1000000;
  integer("security.login.guesses.account", c.loginGuessesPerAccount, 1, 1000000);
  integer("security.login.guesses.known.source", c.loginGuessesPerKnownSource, 0, 1000000);
  integer("security.lostpassword.per.account", c.lostPasswordPerAccount, 1, 1000000);
  integer("security.lostpassword.per.account.address", c.lostPasswordPerRequester, 1, 1000000);
  integer("security.lostpassword.per.address", c.lostPasswordPerAddress, 1, 1000000);
  integer("security.register.device.per.address", c.deviceRegistrationsPerAddress, 1, 1000000);
  integer("security.register.per.address", c.registrationsPerAddress, 1, 1000000);
  integer("security.register.overall", c.registrationsOverall, 1, 100000000);

  text("mail.relay.host", c.mailRelayHost);
  integer("mail.relay.port", c.mailRelayPort, 1, 65535);
  seconds("mail.relay.timeout.seconds", c.mailRelayTimeoutMicros, 1, 600);
  text("mail.from", c.mailFrom);
  text("mail.drop.dir", c.mailDropDir);
  integer("mail.queue.max", c.mailQueueMax, 1, 10000000);
  seconds("mail.retry.first.seconds", c.mailRetryFirstMicros, 1, 86400);
  seconds("mail.retry.max.seconds", c.mailRetryMaxMicros, 1, 7 * 86400);
  seconds("mail.expiry.hours", c.mailExpiryMicros, 1, 30 * 24);
  // The helper above has scaled the hours by a million as if they were seconds, so the factor 3600
  // is still to come: 72 becomes 72000000 and then 259200000000, which is 72 hours.
  if (p.hasProperty("mail.expiry.hours")) c.mailExpiryMicros *= 3600;
  integer("mail.poll.ms", c.mailPollMicros, 10, 600000);
  if (p.hasProperty("mail.poll.ms")) c.mailPollMicros *= 1000;

  integer("versions.settings.date", c.settingsDate, 0, std::numeric_limits<int32_t>::max());
  integer("versions.force", c.forceVersion, 0, std::numeric_limits<int32_t>::max());
  integer("versions.current", c.currentVersion, 0, std::numeric_limits<int32_t>::max());
  integer("versions.login", c.loginVersion, 0, std::numeric_limits<int32_t>::max());
  integer("versions.minimum", c.minVersion, 0, std::numeric_limits<int32_t>::max());
  text("versions.update.location", c.updateLocation);

  if (p.hasProperty("service.stop.start")) c.stopStart = ParseStamp("service.stop.start", p.getString("service.stop.start"));
  if (p.hasProperty("service.stop.end")) c.stopEnd = ParseStamp("service.stop.end", p.getString("service.stop.end"));

  integer("codes.boards", c.boardsPerTest, 1, 5);
  integer("codes.byte2", c.codeByte2, 0, 127);
  if (p.hasProperty("codes.steps")) {
    // One item of the list looks like 25:-31:18:1, which is the first default row. The given table
    // replaces the default one; order and duplicates are checked in Validate.
    c.steps.clear();
    for (const auto& item : Split(p.getString("codes.steps"), ",")) {
      auto f = Split(item, ":");
      if (f.size() != 4) throw ConfigError("setting codes.steps: '" + item + "' is not AStep:ScoreLimit:BStep:StepSub");
      StepRow r;
      r.aStep = static_cast<uint8_t>(ParseInt("codes.steps", f[0], 0, 255));
      r.scoreLimit = static_cast<int32_t>(ParseInt("codes.steps", f[1], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
      r.bStep = static_cast<int8_t>(ParseInt("codes.steps", f[2], -128, 127));
      r.stepSub = static_cast<int8_t>(ParseInt("codes.steps", f[3], -128, 127));
      c.steps.push_back(r);
    }
  }
  if (p.hasProperty("codes.groups")) {
    c.levelGroups.clear();
    for (const auto& item : Split(p.getString("codes.groups"), ",")) {
      auto f = Split(item, ":");
      if (f.size() != 3) throw ConfigError("setting codes.groups: '" + item + "' is not GroupNo:MinAStep:MaxAStep");
      c.levelGroups.push_back({static_cast<int8_t>(ParseInt("codes.groups", f[0], -128, 127)),
                               static_cast<uint8_t>(ParseInt("codes.groups", f[1], 0, 255)),
                               static_cast<uint8_t>(ParseInt("codes.groups", f[2], 0, 255))});
    }
  }
  if (p.hasProperty("directory.servers")) {
    c.serverList.clear();
    for (const auto& item : Split(p.getString("directory.servers"), ",")) {
      // Since a colon separates the fields, a host that contains one gives more than four and is
      // refused.
      auto f = Split(item, ":");
      if (f.size() != 4) throw ConfigError("setting directory.servers: '" + item + "' is not type:host:port:count");
      c.serverList.push_back({static_cast<int8_t>(ParseInt("directory.servers", f[0], -128, 127)), f[1],
                              static_cast<uint16_t>(ParseInt("directory.servers", f[2], 1, 65535)),
                              static_cast<uint8_t>(ParseInt("directory.servers", f[3], 1, 255))});
    }
  }
  AbstractConfiguration::Keys keys;
  p.keys("notice", keys);
  for (const auto& k : keys) {
    std::string key = "notice." + k;
    // The number of the notice is the key's own last part: notice.5 holds the text and notice.5.en
    // a translation. The text defaults to empty because a notice may have translations only.
    NoticeRow row{ParseInt(key, k, 1, std::numeric_limits<int64_t>::max()), p.getString(key, ""), {}};
    AbstractConfiguration::Keys languages;
    p.keys(key, languages);
    for (const auto& lang : languages) row.translations[lang] = p.getString(key + "." + lang);
    // A notice with translations only takes the first of them as its plain text.
    if (row.text.empty() && !row.translations.empty()) row.text = row.translations.begin()->second;
    c.notices.push_back(std::move(row));
  }
  integer("test.price", c.testPrice, 0, std::numeric_limits<int32_t>::max());
  text("test.name", c.testName);
  {
    AbstractConfiguration::Keys languages;
    p.keys("test.name", languages);
    for (const auto& lang : languages) c.testNames[lang] = p.getString("test.name." + lang);
  }
  integer("test.group.page", c.groupPageSize, 1, 500);
  integer("account.register.reply", c.registerReplyCommand, 1341, 1343);
  // The range above lets 1342 through, so the two allowed commands are checked by name.
  if (c.registerReplyCommand != net::Command::LoginReply && c.registerReplyCommand != net::Command::LoginEduReply) {
    throw ConfigError("setting account.register.reply: '" + p.getString("account.register.reply") +
                      "' is neither 1341 nor 1343");
  }
  keys.clear();
  p.keys("board.data", keys);
  for (const auto& k : keys) {
    std::string key = "board.data." + k;
    auto f = Split(p.getString(key), ":");
    // The stones are optional. In 1:4:5:0:0:0:9 the board has 4 black and 5 white stones and size
    // 9; a trailing colon adds no field, as Split drops empty parts.
    if (f.size() != 7 && f.size() != 8) {
      throw ConfigError("setting " + key + ": expected valueA:black:white:valueB:valueC:valueD:size[:stones]");
    }
    BoardDataRow r;
    r.dataNo = static_cast<int32_t>(ParseInt(key, k, 1, std::numeric_limits<int32_t>::max()));
    r.valueA = static_cast<int16_t>(ParseInt(key, f[0], -32768, 32767));
    r.blackCount = static_cast<uint8_t>(ParseInt(key, f[1], 0, 40));
    r.whiteCount = static_cast<uint8_t>(ParseInt(key, f[2], 0, 40));
    r.valueB = static_cast<uint8_t>(ParseInt(key, f[3], 0, 255));
    r.valueC = static_cast<int8_t>(ParseInt(key, f[4], -128, 127));
    r.valueD = static_cast<int8_t>(ParseInt(key, f[5], -128, 127));
    r.boardSize = static_cast<uint8_t>(ParseInt(key, f[6], 9, 19));
    if (f.size() == 8) r.givenStones = ParseHex(key, f[7]);
    c.boardData.push_back(r);
  }
}

}  // namespace

// Only the two tables are filled here; the other fields keep the initial values of the type.
ServerConfig ServerConfig::Defaults() {
  ServerConfig c;
  c.steps = DefaultSteps();
  c.levelGroups = DefaultGroups();
  return c;
}

ServerConfig ServerConfig::LoadText(const std::string& text) {
  ServerConfig c = Defaults();
  try {
    std::istringstream in(text);
    // Poco configurations are reference counted, and AutoPtr takes over the first reference. file
    // is declared before p and so is released after it, which keeps the reference inside Recording
    // valid.
    Poco::AutoPtr<PropertyFileConfiguration> file(new PropertyFileConfiguration(in));
    Poco::AutoPtr<Recording> p(new Recording(*file));
    Apply(c, *p);
    // Keys nobody asked for: a typing slip, or a key of the deployment settings.
    std::vector<std::string> known(p->queried.begin(), p->queried.end()), present;
    // Walks the file itself and not p, since going through Recording would mark every key as asked
    // for.
    FileKeys(*file, "", present);
    for (const auto& key : present) {
      if (p->queried.count(key)) continue;
      bool inFamily = false;
      for (const auto& family : p->families) inFamily = inFamily || key.rfind(family, 0) == 0;
      if (inFamily) continue;
      c.warnings.push_back(platform::UnknownKeyWarning(
          key, known, {"secret.", "data.dir", "assets.dir", "client.", "device.", "gtp.", "dns.", "http.", "server.router."},
          "the deployment settings (--deployment FILE or $VARNOK_CONFIG), not the server's own"));
    }
  } catch (const Poco::Exception& e) {
    throw ConfigError("configuration: " + e.displayText());
  }
  c.Validate();
  return c;
}

ServerConfig ServerConfig::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError("cannot read configuration file " + path);
  std::ostringstream all;
  all << in.rdbuf();
  try {
    return LoadText(all.str());
  } catch (const ConfigError& e) {
    throw ConfigError(path + ": " + e.what());
  }
}

// Called after loading and again by ServerApp, whose configuration may have been set up in code.
// It changes nothing and throws at the first broken rule.
void ServerConfig::Validate() const {
  if (bindHost.empty()) throw ConfigError("setting server.bind: empty");
  if (storageBackend != "sqlite" && storageBackend != "postgresql") {
    throw ConfigError("setting storage.backend: '" + storageBackend +
                      "' is neither sqlite nor postgresql");
  }
  if (storageBackend == "sqlite" && databasePath.empty()) {
    throw ConfigError("setting storage.path: empty");
  }
  if (storageBackend == "postgresql" && postgresConnection.empty()) {
    throw ConfigError("setting storage.postgresql: empty, but storage.backend is postgresql");
  }
  if (steps.empty()) throw ConfigError("setting codes.steps: the step table is empty");
  bool positive = false;
  std::set<int> aSteps;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].aStep > 0) positive = true;
    if (!aSteps.insert(steps[i].aStep).second) {
      throw ConfigError("setting codes.steps: AStep " + std::to_string(steps[i].aStep) + " twice");
    }
    // Equal neighbours pass, a lower limit does not: 2, 2, 5 is accepted and 2, 1, 5 is refused.
    // Taking the first row with a limit above the strength relies on this order.
    if (i > 0 && steps[i].scoreLimit < steps[i - 1].scoreLimit) {
      throw ConfigError("setting codes.steps: ScoreLimit must not fall along the table");
    }
  }
  if (!positive) throw ConfigError("setting codes.steps: needs an AStep above 0");
  for (const auto& g : levelGroups) {
    if (g.minAStep > g.maxAStep) throw ConfigError("setting codes.groups: MinAStep above MaxAStep");
  }
  // A list from the file cannot have an empty host, as Split drops it and the field count fails;
  // this check is for lists set in code.
  for (const auto& s : serverList) {
    if (s.host.empty()) throw ConfigError("setting directory.servers: empty host");
  }
  // MailDelivery caps every wait at the maximum, so a smaller maximum would cut even the first
  // wait short.
  if (mailRetryMaxMicros < mailRetryFirstMicros) {
    throw ConfigError("setting mail.retry.max.seconds: below mail.retry.first.seconds");
  }
  if (mailFrom.find('@') == std::string::npos) throw ConfigError("setting mail.from: no e-mail address");
  for (char ch : mailFrom + mailRelayHost) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 there and
    // count as a control character.
    if (static_cast<unsigned char>(ch) < 0x20) throw ConfigError("setting mail.from or mail.relay.host: control character");
  }
  // Checked only when both ends are set, since 0 means unset; equal times are refused as well.
  if (stopStart != 0 && stopEnd != 0 && stopEnd <= stopStart) {
    throw ConfigError("setting service.stop.end: not after service.stop.start");
  }
}

std::string ServerConfig::DescribeStorage() const {
  if (storageBackend != "postgresql") return databasePath;
  // key=value words; a password never reaches a log.
  std::string out;
  for (const auto& word : Split(postgresConnection, " ")) {
    if (Poco::toLower(word).rfind("password", 0) == 0) continue;
    out += (out.empty() ? "" : " ") + word;
  }
  return "postgresql " + out;
}

std::string ServerConfig::MailDropFolder() const {
  if (!mailDropDir.empty()) return mailDropDir;
  // PostgreSQL has no database file to put the folder beside, so a fixed relative path is used.
  if (storageBackend != "sqlite") return "data/mail";
  // Puts the folder beside the database file: data/varnok.db gives data/mail, and a bare varnok.db
  // gives mail.
  Poco::Path folder(databasePath);
  folder.makeParent();
  folder.pushDirectory("mail");
  std::string text = folder.toString();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

int ServerConfig::PasswordWorkerCount() const {
  if (passwordWorkers > 0) return passwordWorkers;
  unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the number of cores is not known; 2 workers are used
  // then.
  return cores == 0 ? 2 : static_cast<int>(cores);
}

}  // namespace varnok::server
