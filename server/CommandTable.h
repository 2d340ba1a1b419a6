#pragma once
// The server's commands: one handler per request command, looked up in a table. A handler
// reads the request body strictly, checks who may do it, changes storage and builds the
// reply (command + 1, the request's message number). A refused request gets an error reply
// (command 8000) and changes nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "grading/Grading.h"
#include "net/codec/JDMsgClass.h"
#include "server/BodyReader.h"
#include "server/LogThrottle.h"
#include "server/LoginBackoff.h"
#include "server/PasswordHasher.h"
#include "server/PasswordWork.h"
#include "server/RateLimiter.h"
#include "server/ServerConfig.h"
#include "server/SessionTable.h"
#include "server/Storage.h"

// Reply layouts the protocol leaves to the server (bodies, fields in order):
//   4507 settings screen   user number (uint32)
//   1309 lost password     user number of the account whose new password was mailed (uint32)
//   1315 logout            user number (uint32)
// tests/server/shell_replies_test.cpp pins them byte for byte, with the configuration result
// 6001; the shell's tests feed the same recorded bytes to its screens.

namespace varnok::server {

// A message the server sends on its own (pushes such as 8010, 6330, 1021).
struct Push {
  ClientAddress client;
  int socketIndex = 0;
  JDMsgPtr message;
};

// The outcome of one request.
struct Outcome {
  JDMsgPtr reply;  // nullptr: the command has no reply (notifications that are not kept)
  std::vector<Push> pushes;
  // Set when the request waits for password work: nothing of it ran; run it again with the
  // job's answer added to its answers.
  std::optional<PasswordJob> pending;
  // Set (with nothing else) when a concurrent transaction made the database give the request
  // up and it was to be handed back: nothing of it stayed; run it again in a new transaction.
  bool conflict = false;
  // Runs given up for a concurrent transaction before this outcome.
  int conflictRetries = 0;
  // The request was admitted in a live session, by its key or its address: the session's
  // client received its login reply (someone with an account can make one at any address,
  // as they can send a key of theirs from any address).
  bool inSession = false;
};

class CommandTable {
 public:
  // wallClock gives the server time: microseconds of the local wall clock read as UTC.
  CommandTable(const ServerConfig& config, Storage& storage, const PasswordHasher& hasher,
               std::function<int64_t()> wallClock);

  // The main-server ports actually bound (told to clients in 1001 and 1005).
  void SetMainPorts(std::vector<uint16_t> ports) { mainPorts_ = std::move(ports); }

  // Executes one complete request whose header has been checked. Without answers the
  // password work is done in the call; with them, work they do not hold yet is handed back
  // as Outcome::pending. A transaction given up for a concurrent one (StorageConflict) is
  // run again a few times after short pauses, then answered as a storage failure; with
  // handBackConflicts it is instead returned at once as Outcome::conflict, for a caller whose
  // enclosing transaction holds other requests' locks.
  Outcome Handle(JDMsgClass& request, const ClientAddress& client, int socketIndex,
                 PasswordAnswers* answers = nullptr, bool handBackConflicts = false);

  // Forgets sessions idle past their time, and old login failures and rate counts (called
  // now and then by the loop).
  void Sweep();
  // Logs the counts of the log lines held back in a flood whose second is over.
  void FlushHeldLogLines();

  // True when the command is served.
  bool Serves(uint16_t command) const { return handlers_.count(command) != 0; }

  SessionTable& Sessions() { return sessions_; }

  // An error reply for command with code (and a text for kErrWithText, the seconds to wait
  // for kErrTooManyAttempts).
  static JDMsgPtr MakeError(uint16_t command, int64_t msgNo, int32_t code,
                            const std::string& text = {}, int32_t retrySeconds = 0);

 private:
  struct Call {
    JDMsgClass& request;
    BodyReader body;
    ClientAddress client;
    int socketIndex;
    int64_t now;
    Outcome out;
    PasswordAnswers* answers = nullptr;
    int64_t admittedKey = 0;  // the session that admitted the message number, if any
    Session session;          // that session
    // Writes that stand even when the request is refused (failed logins, counted mails):
    // done in the request's transaction and, after a refusal undid it, done again.
    std::vector<std::function<void()>> standing;
    // The login's host and device are known sources of the account already (nothing to
    // remember after it).
    bool sourcesKnown = false;
  };
  using Handler = JDMsgPtr (CommandTable::*)(Call&);

  // One run of the call's request; false when it is to run again after a conflict.
  bool Run(Call& call, int attempt, bool handBackConflicts);

  // A reply message for the call's request: command + 1 unless given, same message number.
  static JDMsgPtr Reply(const Call& call);
  static void Finish(const Call& call, JDMsgClass& reply, int replyCommand = -1);
  // The finished reply to call (the request's command + 1) that carries body.
  template <class Body>
  static JDMsgPtr Answer(const Call& call, const Body& body) {
    JDMsgPtr r = Reply(call);
    body.Write(*r);
    Finish(call, *r);
    return r;
  }

  // The session of the key, which must belong to userNo; admits the message number.
  Session& KeySession(Call& call, int64_t loginKey, uint32_t userNo);
  // The session of the sender's address; admits the message number. userNo, when not 0,
  // must be the session's account.
  Session& AddressSession(Call& call, uint32_t userNo = 0);
  // Admits the call's number in the session of the key (0: of the address), refusing it as
  // not logged in, otherAccount when the session is not userNo's, or a replay.
  Session& AdmitCall(Call& call, int64_t loginKey, uint32_t userNo, int32_t otherAccount,
                     const ReadAhead* readAhead = nullptr, ReadAheadRows* read = nullptr);
  // KeySession and AddressSession for a request whose next reads go with the admission.
  Session& KeySessionReading(Call& call, int64_t loginKey, uint32_t userNo,
                             const ReadAhead& readAhead, ReadAheadRows& read);
  Session& AddressSessionReading(Call& call, uint32_t userNo, const ReadAhead& readAhead,
                                 ReadAheadRows& read);
  // Keeps the admitted number spent after the request was refused or could not be stored
  // (its transaction was undone); a failure is logged.
  void KeepNewestAfterFailure(const Call& call);
  // A password check and a new hash, done now or on the worker pool (see PasswordWork.h).
  bool CheckPassword(Call& call, const std::string& secret, const std::string& stored);
  std::string HashPassword(Call& call, const std::string& secret);
  // Does write now and again after a refusal of the call's request (see Call::standing).
  void Standing(Call& call, std::function<void()> write);
  // Redoes the call's standing writes after its refusal; a failure is logged.
  void KeepStandingAfterRefusal(Call& call);
  // True when a log line of the kind may be written now (see LogThrottle); first logs the
  // summary of the lines of the kind held back before.
  bool Loggable(const char* kind, int64_t now);
  // The limiter's decision made once per request: a request that runs again after its
  // password work keeps the first run's decision; an allowed event is counted as standing.
  bool AllowOnce(Call& call, RateLimiter& limiter, const std::string& key, const std::string& name);
  // Counts a registration step against the address's and everybody's limits; throws the
  // refusal when either is used up.
  void AllowRegistration(Call& call, RateLimiter& perAddress, RateLimiter& overall, const std::string& name);
  AccountRecord LoadAccount(uint32_t userNo);
  GroupRecord OwnGroup(uint32_t owner, int64_t groupKey);
  StudentRecord OwnStudent(uint32_t owner, int64_t groupKey, uint32_t studentNo);
  // Opens a session for the account, remembers the host and device (empty: none) as its
  // known sources, and writes the login reply body.
  JDMsgPtr LoginReply(Call& call, AccountRecord& account, uint16_t replyCommand,
                      const std::string& device = {});
  // The login back-off's verdict on logging in to the account (none: an unknown name) with
  // that device name, decided once per request; throws the refusal. Returns the attempt
  // for counting its outcome and whether a success has failures to clear.
  LoginAttempt CheckBackoff(Call& call, const std::string& name, const std::optional<AccountRecord>& account,
                            const std::string& device, bool& counted);
  std::string PasswordDigestOf(const std::string& plain) const;
  // True when digest is the account's password, or its mailed password (which then replaces
  // the old one, stored at once).
  bool PasswordMatches(AccountRecord& account, const std::string& digest, int64_t now);
  // The same with the checks done on the worker pool when the call has answers.
  bool PasswordMatches(Call& call, AccountRecord& account, const std::string& digest);
  void UsePendingPassword(AccountRecord& account, int64_t now);
  // Appends a line to the account's history.
  void History(uint32_t userNo, const std::string& event, int64_t now);

  // Directory and system codes.
  JDMsgPtr OnServiceState(Call&);    // 6300
  JDMsgPtr OnMainServer(Call&);      // 1000
  JDMsgPtr OnSettings(Call&);        // 1100
  JDMsgPtr OnServerList(Call&);      // 1004
  JDMsgPtr OnSystemCodes(Call&);     // 1216
  JDMsgPtr OnNotices(Call&);         // 11072, 11070
  JDMsgPtr OnUpdatePackage(Call&);   // 1032
  // Accounts.
  JDMsgPtr OnLogin(Call&);           // 1340, 1342
  JDMsgPtr OnDeviceRegister(Call&);  // 1320
  JDMsgPtr OnRegisterCheck(Call&);   // 3718
  JDMsgPtr OnRegister(Call&);        // 1298
  JDMsgPtr OnUserDetails(Call&);     // 1370
  JDMsgPtr OnPasswordChange(Call&);  // 1302
  JDMsgPtr OnEmailQuery(Call&);      // 1306
  JDMsgPtr OnEmailChange(Call&);     // 1304
  JDMsgPtr OnLostPassword(Call&);    // 1308
  JDMsgPtr OnConfigSet(Call&);       // 6000
  JDMsgPtr OnConfigChanged(Call&);   // 6004
  JDMsgPtr OnLogout(Call&);          // 1314
  JDMsgPtr OnLoginCount(Call&);      // 1502
  JDMsgPtr OnPushRegister(Call&);    // 11352
  JDMsgPtr OnSettingsScreen(Call&);  // 4506
  // Groups and students.
  JDMsgPtr OnGroupList(Call&);       // 3000, 3012
  JDMsgPtr OnGroupSave(Call&);       // 3002
  JDMsgPtr OnGroupDelete(Call&);     // 3004
  JDMsgPtr OnTestRequest(Call&);     // 3006
  JDMsgPtr OnTestPrice(Call&);       // 3008
  JDMsgPtr OnGroupStatus(Call&);     // 3014
  JDMsgPtr OnStudentList(Call&);     // 3020
  JDMsgPtr OnStudentSave(Call&);     // 3024
  // Tests.
  JDMsgPtr OnTestStart(Call&);       // 3606
  JDMsgPtr OnAllBoards(Call&);       // 3612
  JDMsgPtr OnBoardData(Call&);       // 4148
  JDMsgPtr OnAddBoards(Call&);       // 3610
  JDMsgPtr OnAddBoard(Call&);        // 3602
  JDMsgPtr OnTestHistory(Call&);     // 3504

  // Board helpers.
  // Stores a board of an open test; finishes the test when every board has ended.
  // Returns the stored board and the test as it stands afterwards.
  // view, when given, holds the board's student as read with the admission.
  std::pair<BoardRecord, TestRecord> SaveBoard(const BoardRecord& board, int64_t now,
                                               StudentView* view = nullptr);
  // The step table in the grading rule's rows, and a board's level by that rule.
  grading::StepTable StepTable() const;
  int16_t BoardLevel(const BoardRecord& board) const;

  // Group helpers: keeps the group's student slots equal to its test count.
  void SyncStudentSlots(const GroupRecord& group);

  const ServerConfig& config_;
  Storage& storage_;
  const PasswordHasher& hasher_;
  std::function<int64_t()> wallClock_;
  SessionTable sessions_;
  LoginBackoff backoff_;
  LogThrottle logThrottle_;
  std::vector<uint16_t> mainPorts_;
  size_t nextMainPort_ = 0;
  std::map<uint16_t, Handler> handlers_;
  RateLimiter lostPasswordPerAccount_;
  RateLimiter lostPasswordPerRequester_;
  RateLimiter lostPasswordPerAddress_;
  RateLimiter lostPasswordNumbers_;
  RateLimiter deviceRegistrationsPerAddress_;
  RateLimiter registrationChecksPerAddress_;
  RateLimiter registrationChecksOverall_;
  RateLimiter registrationsPerAddress_;
  RateLimiter registrationsOverall_;
};

}  // namespace varnok::server
