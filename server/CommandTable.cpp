/*
 * Runs a request whose header has been checked against storage and turns whatever happens into an
 * Outcome. Handle loops over Run; Run picks the handler from the table, executes it in one storage
 * transaction and maps what it throws to an error reply, pending password work or a conflict.
 * Handlers call back into the helpers here to admit the session, load records and check passwords.
 * The Call object carries one run's state: the admitted session, queued pushes and the writes that
 * must outlive a refusal. Since a refusal rolls the transaction back, the spent message number and
 * those standing writes are stored again afterwards.
 */
#include "server/CommandTable.h"

#include "net/codec/MsgDigest.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/ErrorReply.h"
#include "platform/core/Log.h"
#include "server/ConflictRetry.h"

namespace varnok::server {

namespace Command = net::Command;

// config, storage and hasher are kept by reference and must outlive the table. Limits built as 3 *
// n leave room for repeated checks: with registrationsPerAddress at 5, an address may make 15
// checks per window for its 5 registrations. lostPasswordNumbers_ has a limit of 1, so one message
// number of an account counts once per window.
CommandTable::CommandTable(const ServerConfig& config, Storage& storage,
                           const PasswordHasher& hasher, std::function<int64_t()> wallClock)
    : config_(config), storage_(storage), hasher_(hasher), wallClock_(std::move(wallClock)),
      sessions_(storage, config.replayWindowMicros, config.sessionIdleMicros),
      backoff_(storage, LoginBackoffLimits{config.loginFailuresPerAccount, config.loginFailuresPerAddress,
                                           config.loginBackoffMaxMicros, config.loginGuessesPerAccount,
                                           config.loginGuessesPerKnownSource, config.rateWindowMicros}),
      // Kinds ending in "per address" are the ones a flood of forged hosts can multiply: only
      // they are pruned for their number (see Storage::PruneRateEvents).
      lostPasswordPerAccount_(storage, "lost password per account", config.lostPasswordPerAccount,
                              config.rateWindowMicros),
      lostPasswordPerRequester_(storage, "lost password per account per address",
                                config.lostPasswordPerRequester, config.rateWindowMicros),
      lostPasswordPerAddress_(storage, "lost password per address", config.lostPasswordPerAddress,
                              config.rateWindowMicros),
      lostPasswordNumbers_(storage, "lost password number", 1, config.rateWindowMicros),
      deviceRegistrationsPerAddress_(storage, "device registration per address",
                                     config.deviceRegistrationsPerAddress, config.rateWindowMicros),
      // A registration takes a check and then the account; a check may be asked again.
      registrationChecksPerAddress_(storage, "registration check per address",
                                    3 * config.registrationsPerAddress, config.rateWindowMicros),
      registrationChecksOverall_(storage, "registration check overall", 3 * config.registrationsOverall,
                                 config.rateWindowMicros),
      registrationsPerAddress_(storage, "registration per address", config.registrationsPerAddress,
                               config.rateWindowMicros),
      registrationsOverall_(storage, "registration overall", config.registrationsOverall,
                            config.rateWindowMicros) {
  // A command absent from this map is answered with kErrUnknownCommand, and Serves reports it as
  // not served. Where two commands share a handler, the handler can still tell them apart by
  // request.Command, as OnLogin does when it derives its reply command.
  handlers_ = {
      {Command::ServiceStopInfo, &CommandTable::OnServiceState},
      {Command::GetServer, &CommandTable::OnMainServer},
      {Command::ReqSystemSettingDate, &CommandTable::OnSettings},
      {Command::ReqServerInfo, &CommandTable::OnServerList},
      {Command::SystemCode, &CommandTable::OnSystemCodes},
      {Command::OfficialView, &CommandTable::OnNotices},
      {Command::OfficialList, &CommandTable::OnNotices},
      {Command::UpdateApkInfo, &CommandTable::OnUpdatePackage},
      {Command::Login, &CommandTable::OnLogin},
      {Command::LoginEdu, &CommandTable::OnLogin},
      {Command::UserReg, &CommandTable::OnDeviceRegister},
      {Command::RegisterCheck, &CommandTable::OnRegisterCheck},
      {Command::Register, &CommandTable::OnRegister},
      {Command::UserInfo2, &CommandTable::OnUserDetails},
      {Command::PasswordChange, &CommandTable::OnPasswordChange},
      {Command::EmailQuery, &CommandTable::OnEmailQuery},
      {Command::EmailChange, &CommandTable::OnEmailChange},
      {Command::LostPassword, &CommandTable::OnLostPassword},
      {Command::ConfigSet, &CommandTable::OnConfigSet},
      {Command::ConfigChanged, &CommandTable::OnConfigChanged},
      {Command::Logout, &CommandTable::OnLogout},
      {Command::UserLoginCount, &CommandTable::OnLoginCount},
      {Command::PushRegister, &CommandTable::OnPushRegister},
      {Command::SettingsScreen, &CommandTable::OnSettingsScreen},
      {Command::GroupList, &CommandTable::OnGroupList},
      {Command::GroupHistory, &CommandTable::OnGroupList},
      {Command::GroupSave, &CommandTable::OnGroupSave},
      {Command::GroupDelete, &CommandTable::OnGroupDelete},
      {Command::TestRequest, &CommandTable::OnTestRequest},
      {Command::TestPrice, &CommandTable::OnTestPrice},
      {Command::GroupStatus, &CommandTable::OnGroupStatus},
      {Command::StudentList, &CommandTable::OnStudentList},
      {Command::StudentSave, &CommandTable::OnStudentSave},
      {Command::TestStart, &CommandTable::OnTestStart},
      {Command::AllBoards, &CommandTable::OnAllBoards},
      {Command::BoardData, &CommandTable::OnBoardData},
      {Command::AddBoards, &CommandTable::OnAddBoards},
      {Command::AddBoard, &CommandTable::OnAddBoard},
      {Command::TestHistory, &CommandTable::OnTestHistory},
  };
}

// The refused command travels in the body, while the header carries ErrorReply::kCommand and the
// request's own message number. The header is made after the body is written, the order Answer
// keeps too.
JDMsgPtr CommandTable::MakeError(uint16_t command, int64_t msgNo, int32_t code,
                                 const std::string& text, int32_t retrySeconds) {
  JDMsgPtr m(JDMsgClass::create());
  wire::ErrorReply{command, code, text, retrySeconds}.Write(*m);
  m->MakeHeader(wire::ErrorReply::kCommand, msgNo, false);
  return m;
}

Outcome CommandTable::Handle(JDMsgClass& request, const ClientAddress& client, int socketIndex,
                             PasswordAnswers* answers, bool handBackConflicts) {
  // Reading the body moves the position and can change the status, so both are saved before the
  // first run.
  const int bodyStart = request.Position;
  const auto bodyStatus = request.Status;
  // The loop needs no bound of its own: Run returns false only for a conflict with attempts left.
  for (int attempt = 1;; ++attempt) {
    // A run given up for a concurrent transaction left nothing: the next starts afresh.
    request.Position = bodyStart;
    request.Status = bodyStatus;
    // Each run gets a new Call, hence a fresh clock reading, no pushes and no standing writes.
    // Only answers is shared between runs, which is how finished password work and remembered
    // decisions survive.
    Call call{request, BodyReader(request), client, socketIndex, wallClock_(), {}, answers, 0, {}, {}, false};
    if (Run(call, attempt, handBackConflicts)) {
      call.out.conflictRetries = attempt - 1;
      // call.out is a member, so without std::move the return would copy the whole outcome.
      return std::move(call.out);
    }
    if (Loggable("concurrent transaction", call.now)) {
      VLOG("cmd[%d] from %s:%d met a concurrent transaction; running it again", request.Command,
           client.host.c_str(), client.port);
    }
    // The pause falls outside the undone transaction. With handBackConflicts this point is never
    // reached, so a caller holding other requests' locks does not sleep here.
    PauseAfterConflict(attempt);
  }
}

// True means call.out is final for this call of Handle, be it a reply, pending work or a conflict
// for the caller; false asks Handle for another run.
bool CommandTable::Run(Call& call, int attempt, bool handBackConflicts) {
  JDMsgClass& request = call.request;
  const ClientAddress& client = call.client;
  uint16_t command = request.Command;
  auto it = handlers_.find(command);
  try {
    // The version is tested first, so an outdated client hears that even when its command is
    // unknown too. These checks throw inside the try so that they are answered like a handler's
    // refusal.
    if (request.Version < config_.minVersion) throw RequestError(kErrVersionRefused);
    if (it == handlers_.end()) throw RequestError(kErrUnknownCommand);
    // Message numbers follow the sender's clock. One far ahead of ours would stay the newest
    // of its session or account for that long and refuse every honest number after it, so
    // it is refused before anything records it.
    if (request.MsgNo > call.now + config_.futureMsgNoMicros) {
      if (Loggable("ahead of the clock", call.now)) {
        VLOG("cmd[%d] from %s:%d: message number %lld is ahead of the server's clock", command,
             client.host.c_str(), client.port, static_cast<long long>(request.MsgNo));
      }
      throw RequestError(kErrReplay);
    }
    // Each request is all-or-nothing: a refusal after a first write undoes that write. The
    // session's executed number is stored in the same transaction, so the request's writes
    // never become durable without it (and inside a batch it costs no flush of its own).
    storage_.InTransaction([&] { call.out.reply = (this->*(it->second))(call); });
  } catch (const PendingPasswordWork& p) {
    // Nothing of the request stayed; it runs again once the pool has the answer.
    call.out = Outcome{};
    // The standing writes are not redone here, because the next run makes them again; keeping them
    // now as well would count one event twice.
    call.out.pending = p.job;
  } catch (const wire::WireError& e) {
    if (Loggable("refused", call.now)) {
      VLOG("cmd[%d] from %s:%d refused %d", command, client.host.c_str(), client.port, e.code);
    }
    call.out.reply = MakeError(command, request.MsgNo, e.code, e.text, e.retrySeconds);
    // Pushes queued before the refusal describe changes that were just undone, so they must not go
    // out.
    call.out.pushes.clear();
    KeepNewestAfterFailure(call);
    KeepStandingAfterRefusal(call);
  } catch (const StorageConflict& e) {
    // Undone because of another transaction, not because of the request: it is run again
    // (here, or first in the caller's next transaction) before it may be answered as failed.
    if (handBackConflicts) {
      // This comes before the attempt check, so a handed-back conflict always stems from the first
      // run and costs no pause or log line. The number is not spent either, as the caller runs the
      // request again.
      call.out = Outcome{};
      call.out.conflict = true;
      return true;
    }
    // Were kConflictAttempts 3, runs 1 and 2 would return false and run 3 would go on to the error
    // reply, with conflictRetries at 2.
    if (attempt < kConflictAttempts) return false;
    if (Loggable("storage conflict", call.now)) {
      VLOG("cmd[%d] storage conflict after %d runs: %s", command, attempt, e.what());
    }
    call.out.reply = MakeError(command, request.MsgNo, kErrStorage);
    call.out.pushes.clear();
    KeepNewestAfterFailure(call);
  } catch (const StorageError& e) {
    if (Loggable("storage failure", call.now)) VLOG("cmd[%d] storage failure: %s", command, e.what());
    call.out.reply = MakeError(command, request.MsgNo, kErrStorage);
    call.out.pushes.clear();
    // Only the number is kept here. Standing writes are redone after a refusal alone, so a rate
    // count made before storage failed is lost with the transaction.
    KeepNewestAfterFailure(call);
  }
  return true;
}

// admittedKey is set by AdmitCall once a number is accepted. It is still 0 for a request refused
// earlier, for example as a replay or for lack of a session, and then there is nothing to spend. A
// failure here leaves the error reply as it is.
void CommandTable::KeepNewestAfterFailure(const Call& call) {
  // A number admitted before the refusal is spent all the same (a resend hears the stored
  // refusal), so it stays spent across a restart and on other processes too, rather than
  // running late.
  if (call.admittedKey == 0) return;
  try {
    sessions_.Spend(call.session, call.request.MsgNo);
  } catch (const StorageError& e) {
    if (Loggable("newest number not stored", call.now)) {
      VLOG("cmd[%d] session's newest number not stored: %s", call.request.Command, e.what());
    }
  }
}

// The write may run a second time after the handler has returned, so it must capture its data by
// value; references may only name things that outlive the call, such as the table's limiters. For
// a wrong password, Failed runs, is rolled back with the refusal and runs again, which adds one
// failure, not two.
void CommandTable::Standing(Call& call, std::function<void()> write) {
  write();
  call.standing.push_back(std::move(write));
}

// The writes are repeated in their original order and in one transaction, so they are kept
// together or not at all. The client gets its refusal either way.
void CommandTable::KeepStandingAfterRefusal(Call& call) {
  if (call.standing.empty()) return;
  try {
    storage_.InTransaction([&] {
      for (const auto& write : call.standing) write();
    });
  } catch (const StorageError& e) {
    if (Loggable("standing write not stored", call.now)) {
      VLOG("cmd[%d] failed login or rate count not stored: %s", call.request.Command, e.what());
    }
  }
}

// Asking counts as a line of that kind, so call it once, right before the line it guards. After 40
// suppressed lines the summary "40 more ... lines held back" is written ahead of the next one.
bool CommandTable::Loggable(const char* kind, int64_t now) {
  int64_t heldBack = 0;
  bool admitted = logThrottle_.Admit(kind, now, heldBack);
  if (heldBack > 0) VLOG("%lld more \"%s\" lines held back", static_cast<long long>(heldBack), kind);
  return admitted;
}

JDMsgPtr CommandTable::Reply(const Call&) { return JDMsgPtr(JDMsgClass::create()); }

// A negative replyCommand selects the default, so a lost-password request 1308 is answered as
// 1309. Registration passes its reply command explicitly. Call this after the body has been
// written.
void CommandTable::Finish(const Call& call, JDMsgClass& reply, int replyCommand) {
  uint16_t command = replyCommand < 0 ? static_cast<uint16_t>(call.request.Command + 1)
                                      : static_cast<uint16_t>(replyCommand);
  reply.MakeHeader(command, call.request.MsgNo, false);
}

// Key 0 must be stopped here, because AdmitCall takes 0 to mean a lookup by address.
Session& CommandTable::KeySession(Call& call, int64_t loginKey, uint32_t userNo) {
  // The key is the credential: the session follows it to the address it now comes from.
  if (loginKey == 0) throw RequestError(kErrNotLoggedIn);
  // A key of another account gets the same code as an unknown key, so the reply does not tell
  // whether the key exists.
  return AdmitCall(call, loginKey, userNo, kErrNotLoggedIn);
}

// With userNo 0, whichever account is logged in at the address is accepted.
Session& CommandTable::AddressSession(Call& call, uint32_t userNo) {
  return AdmitCall(call, 0, userNo, kErrNotYours);
}

Session& CommandTable::KeySessionReading(Call& call, int64_t loginKey, uint32_t userNo,
                                         const ReadAhead& readAhead, ReadAheadRows& read) {
  // This path bypasses KeySession, so the test for key 0 has to be repeated.
  if (loginKey == 0) throw RequestError(kErrNotLoggedIn);
  return AdmitCall(call, loginKey, userNo, kErrNotLoggedIn, &readAhead, &read);
}

Session& CommandTable::AddressSessionReading(Call& call, uint32_t userNo, const ReadAhead& readAhead,
                                             ReadAheadRows& read) {
  return AdmitCall(call, 0, userNo, kErrNotYours, &readAhead, &read);
}

// Runs inside the request's transaction, so a later refusal also undoes the stored number;
// KeepNewestAfterFailure then restores it. Every verdict but Execute throws, and nothing is
// recorded in the call for those.
Session& CommandTable::AdmitCall(Call& call, int64_t loginKey, uint32_t userNo, int32_t otherAccount,
                                 const ReadAhead* readAhead, ReadAheadRows* read) {
  Session s;
  switch (sessions_.AdmitRequest(loginKey, userNo, call.client, call.socketIndex,
                                 call.request.MsgNo, call.now, s, readAhead, read)) {
    case Admitted::NoSession: throw RequestError(kErrNotLoggedIn);
    case Admitted::OtherAccount: throw RequestError(otherAccount);
    case Admitted::Replay: throw RequestError(kErrReplay);
    case Admitted::Execute: break;
  }
  call.admittedKey = s.loginKey;
  call.session = s;
  // This flag survives a refusal, which replaces only the reply and pushes, but not pending work
  // or a handed-back conflict, which reset the whole outcome.
  call.out.inSession = true;
  return call.session;
}

// With answers, a check not yet done leaves the handler by exception and its transaction is
// undone. The handler later runs again from the top, so anything random or time-dependent decided
// before this call must go through answers->Remember to stay the same.
bool CommandTable::CheckPassword(Call& call, const std::string& secret, const std::string& stored) {
  PasswordJob job{PasswordJob::Kind::Verify, secret, stored};
  if (call.answers == nullptr) return hasher_.Verify(secret, stored);
  std::string answer;
  if (!call.answers->Known(job, answer)) throw PendingPasswordWork{job};
  return answer == "1";
}

// Changing a password with answers usually takes three runs: the first hands back the check of the
// old password, the second hands back this hash, and the third stores it.
std::string CommandTable::HashPassword(Call& call, const std::string& secret) {
  PasswordJob job{PasswordJob::Kind::Hash, secret, {}};
  if (call.answers == nullptr) return hasher_.Hash(secret);
  std::string answer;
  if (!call.answers->Known(job, answer)) throw PendingPasswordWork{job};
  return answer;
}

// Loggable reports held-back lines only when another line of the same kind arrives; this covers
// the kinds that have gone quiet since.
void CommandTable::FlushHeldLogLines() {
  logThrottle_.Flush(wallClock_(), [](const std::string& kind, int64_t count) {
    VLOG("%lld more \"%s\" lines held back", static_cast<long long>(count), kind.c_str());
  });
}

// The two steps have separate try blocks, so a failure to expire sessions does not stop the
// pruning.
void CommandTable::Sweep() {
  const int64_t now = wallClock_();
  FlushHeldLogLines();
  try {
    int gone = sessions_.Sweep(now);
    if (gone > 0) VLOG("%d idle sessions expired", gone);
  } catch (const StorageError& e) {
    VLOG("idle sessions not swept: %s", e.what());
  }
  try {
    // Every limiter shares the window, so one prune serves them all.
    storage_.InTransaction([&] {
      backoff_.Prune(now);
      lostPasswordPerAccount_.Prune(now);
    });
  } catch (const StorageError& e) {
    VLOG("old login failures and rate counts not pruned: %s", e.what());
  }
}

// The result is a copy: changes to it last only if the caller passes it to UpdateAccount.
AccountRecord CommandTable::LoadAccount(uint32_t userNo) {
  auto a = storage_.FindAccount(userNo);
  if (!a) throw RequestError(kErrNoSuchUser);
  return *a;
}

// Owner and key are looked up together, so a group of another manager and one that does not exist
// get the same refusal.
GroupRecord CommandTable::OwnGroup(uint32_t owner, int64_t groupKey) {
  auto g = storage_.FindGroup(owner, groupKey);
  if (!g) throw RequestError(kErrNotYours);
  return *g;
}

StudentRecord CommandTable::OwnStudent(uint32_t owner, int64_t groupKey, uint32_t studentNo) {
  auto s = storage_.FindStudent(owner, groupKey, studentNo);
  if (!s) throw RequestError(kErrNotYours);
  return *s;
}

// Called from a handler, this writes in the request's transaction, so a refused request leaves no
// history line.
void CommandTable::History(uint32_t userNo, const std::string& event, int64_t now) {
  HistoryRecord line;
  line.userNo = userNo;
  line.event = event;
  line.created = now;
  storage_.AppendHistory(line);
}

bool CommandTable::PasswordMatches(AccountRecord& account, const std::string& digest, int64_t now) {
  if (hasher_.Verify(digest, account.passwordHash)) return true;
  // An empty pending hash means that no mailed password is waiting, so the second check is
  // skipped.
  if (account.pendingPasswordHash.empty() || !hasher_.Verify(digest, account.pendingPasswordHash)) {
    return false;
  }
  UsePendingPassword(account, now);
  return true;
}

// A login with a mailed password can take three runs on the pool: run 1 asks about the current
// hash, run 2 knows "0" and asks about the pending one, run 3 knows "1" and puts the mailed
// password in force.
bool CommandTable::PasswordMatches(Call& call, AccountRecord& account, const std::string& digest) {
  if (CheckPassword(call, digest, account.passwordHash)) return true;
  if (account.pendingPasswordHash.empty() ||
      !CheckPassword(call, digest, account.pendingPasswordHash)) {
    return false;
  }
  UsePendingPassword(account, call.now);
  return true;
}

void CommandTable::UsePendingPassword(AccountRecord& account, int64_t now) {
  // The mailed password is used for the first time: from now on it is the password.
  account.passwordHash = account.pendingPasswordHash;
  // From here the old password no longer works. If the request is refused later, for instance by
  // OnLogin's message number check, the rollback restores both hashes.
  account.pendingPasswordHash.clear();
  storage_.UpdateAccount(account);
  History(account.userNo, "mailed password first used", now);
}

// Requests carry this digest rather than the plain password, and the stored hashes are made over
// it. A password generated on the server must therefore pass through here before HashPassword, or
// the login with it would not match.
std::string CommandTable::PasswordDigestOf(const std::string& plain) const {
  return GetPasswordString(plain);
}

}  // namespace varnok::server
