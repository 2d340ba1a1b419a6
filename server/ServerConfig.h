#pragma once
// The server's configuration: a properties file ("key = value", # comments) read once at
// start. Every key has a built-in default; server/varnok-server.properties documents them.
// A malformed value is a ConfigError naming the key, and the server refuses to start.
#include <cstdint>
#include <stdexcept>
#include <map>
#include <string>
#include <vector>

#include "net/wire/StartupBodies.h"
#include "net/wire/StrengthBodies.h"

namespace varnok::server {

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rows the system codes and the server list carry, as the wire writes them:
// StepRow (AStep: key stored and sent, greater is weaker; ScoreLimit in the engine's worth
// units per student move; BStep, the number shown; StepSub non-zero for kyu), LevelGroupRow
// (the levels from MinAStep to MaxAStep form group GroupNo) and ServerListEntry (type 1 main,
// 2, 3 checker, 4 judge).
using StepRow = wire::StepRow;
using LevelGroupRow = wire::LevelGroupRow;
using ServerListEntry = wire::ServerListEntry;

// Prepared data for one board of a test, matched by data number (board number + 1).
using BoardDataRow = wire::BoardData;

struct NoticeRow {
  int64_t noticeNo = 0;
  std::string text;
  // The same notice in other languages (notice.<n>.<language>), for users of that language.
  std::map<std::string, std::string> translations;
};

struct ServerConfig {
  // Network. Port 0 binds an ephemeral port (tests).
  std::string bindHost = "127.0.0.1";
  std::string advertisedHost;  // host told to clients; empty: the bind host
  uint16_t servicePort = 21001;
  uint16_t routerPort = 21101;
  uint16_t hostCheckPort = 21201;
  uint16_t mainPort = 21300;
  int mainPortCount = 1;
  int replyResends = 5;              // passes of an unacknowledged reply after the first
  int64_t replyResendMicros = 1000000;
  int maxMessageBytes = 65536;       // larger incoming messages are dropped
  int64_t replayWindowMicros = 60000000;
  int replyCachePerSender = 256;     // stored replies kept per sender address
  int replyCacheBytesPerSender = 262144;  // and at most this many bytes of them
  int64_t replyCacheBytes = 64LL << 20;   // all senders' stored replies together (LRU sender out)
  // Incomplete multi-part messages: per sender, in all (by bytes) and how long one may wait.
  int assemblyPerSender = 4;
  int64_t assemblyBytes = 16LL << 20;
  int64_t assemblyMicros = 10000000;

  // Loops: each serves its own run of main ports (loop i: mainPort + i * mainPortCount) with
  // its own database connection; loop 0 also serves the service, router and host-check ports.
  int loops = 1;

  // Storage and security.
  std::string storageBackend = "sqlite";  // "sqlite" (databasePath) or "postgresql"
  std::string databasePath = "data/varnok.db";
  std::string postgresConnection;         // libpq connection text for "postgresql"
  // How long an SQLite write waits for another connection's write lock before the request's
  // transaction is tried again (a few times, then answered as a storage failure).
  int sqliteBusyMillis = 5000;
  int pbkdf2Iterations = 200000;
  int passwordWorkers = 0;                // threads checking password hashes; 0: one per core
  int64_t sessionIdleMicros = 4LL * 3600 * 1000000;  // an unused session expires after this
  int64_t futureMsgNoMicros = 93600LL * 1000000;     // numbers further ahead are refused (26 h: any zone)
  int loginFailuresPerAccount = 5;        // failed logins of an account before it backs off
  int loginFailuresPerAddress = 30;       // failed logins from one host before it backs off
  int64_t loginBackoffMaxMicros = 60LL * 1000000;    // the longest back-off
  // Checked wrong passwords of an account per rate window from all sources together, and the
  // checks a device or host the account logged in from keeps beyond them.
  int loginGuessesPerAccount = 20;
  int loginGuessesPerKnownSource = 5;
  // Requests anyone can send without a session, limited per window: lost-password mails per
  // account (from hosts it never logged in from), per account and requesting host, and per
  // host; new device accounts per address; registrations (3718 and 1298 each) per address
  // and from all addresses together.
  int64_t rateWindowMicros = 3600LL * 1000000;
  int lostPasswordPerAccount = 10;
  int lostPasswordPerRequester = 3;
  int lostPasswordPerAddress = 10;
  int deviceRegistrationsPerAddress = 10;
  int registrationsPerAddress = 10;
  int registrationsOverall = 200;

  // Mail (the lost-password mails of the outbox). With a relay host every mail is sent to it
  // by SMTP; without one each is written as an .eml file to the drop folder.
  std::string mailRelayHost;              // empty: no relay, the drop folder
  uint16_t mailRelayPort = 25;
  int64_t mailRelayTimeoutMicros = 30LL * 1000000;  // a relay silent this long has failed
  std::string mailFrom = "Varnok <varnok@localhost>";
  std::string mailDropDir;                // empty: "mail" beside the SQLite database
  int mailQueueMax = 1000;                // waiting mails; lost-password requests beyond are refused
  int64_t mailRetryFirstMicros = 30LL * 1000000;  // the first wait after a failure; it doubles
  int64_t mailRetryMaxMicros = 900LL * 1000000;   // up to this
  int64_t mailExpiryMicros = 48LL * 3600 * 1000000;  // a mail not out after this is given up
  int64_t mailPollMicros = 2LL * 1000000;         // how often the outbox is looked at

  // Versions: a message version below minVersion gets -22000.
  int32_t settingsDate = 20261201;
  int32_t forceVersion = 10;
  int32_t currentVersion = 10;
  int32_t loginVersion = 10;
  int32_t minVersion = 10;
  std::string updateLocation;  // reply to 1032; empty: no update package

  // Service-stop window (time stamps in microseconds; 0: none).
  int64_t stopStart = 0;
  int64_t stopEnd = 0;

  // System codes.
  int8_t boardsPerTest = 3;  // system code byte 1
  int8_t codeByte2 = 8;      // system code byte 2: the AStep that caps typed levels
  std::vector<StepRow> steps;
  std::vector<LevelGroupRow> levelGroups;

  // Directory, notices, tests.
  std::vector<ServerListEntry> serverList;  // empty: one type-1 entry for the main ports
  std::vector<NoticeRow> notices;
  int32_t testPrice = 15000;
  std::string testName = "Varnok strength test";
  // The name in other languages (test.name.<language>), for users of that language.
  std::map<std::string, std::string> testNames = {{"ko", "바르녹 실력 테스트"},
                                                  {"ja", "バルノク棋力テスト"},
                                                  {"zhrcn", "巴尔诺克实力测试"},
                                                  {"zhrtw", "巴爾諾克實力測驗"}};
  std::vector<BoardDataRow> boardData;  // empty: clients make random positions
  int groupPageSize = 20;
  uint16_t registerReplyCommand = 1341;  // reply command of a registration (1341 or 1343)

  // What loading the file found worth saying without refusing it: keys no setting reads,
  // each with the nearest known key or the file it belongs in.
  std::vector<std::string> warnings;

  // The defaults: every field as above with the built-in step and group tables.
  static ServerConfig Defaults();
  // Defaults overridden by the properties file; throws ConfigError on I/O or bad values.
  static ServerConfig LoadFile(const std::string& path);
  // Defaults overridden by a properties text.
  static ServerConfig LoadText(const std::string& text);

  // Checks ranges and table consistency; throws ConfigError naming the first bad key.
  void Validate() const;
  // The database as a person reads it in a log: the file, or the PostgreSQL connection
  // without its password.
  std::string DescribeStorage() const;
  // The folder mails are written to without a relay: mailDropDir, or "mail" in the folder
  // of the SQLite database (data/mail on PostgreSQL).
  std::string MailDropFolder() const;
  // Threads checking password hashes: passwordWorkers, or one per core.
  int PasswordWorkerCount() const;
};

}  // namespace varnok::server
