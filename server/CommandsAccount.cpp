// Accounts: login, registration, user details, password and e-mail, configuration, logout.
#include <Poco/String.h>

#include "net/codec/MsgDigest.h"
#include "net/wire/AccountBodies.h"
#include "platform/core/Log.h"
#include "server/CommandTable.h"
#include "net/wire/StartupBodies.h"

namespace varnok::server {

namespace {

constexpr int64_t kAnnounceMicros = 12LL * 3600 * 1000000;

void RequireDigest(const std::string& digest) {
  if (digest.empty()) throw RequestError(kErrInvalidField);
}

void RequireName(const std::string& name) {
  if (name.empty() || Utf8Length(name) > 15) throw RequestError(kErrInvalidField);
}

// A device registers under its identifier: 16 to 64 letters, digits, '-', '_', '.' or ':'.
// Registered names are at most 15 characters, so a device account can never take the name
// an academy will register under.
void RequireDeviceName(const std::string& name) {
  if (name.size() < 16 || name.size() > 64) throw RequestError(kErrInvalidField);
  for (char c : name) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '-' || c == '_' || c == '.' || c == ':';
    if (!ok) throw RequestError(kErrInvalidField);
  }
}

// A new account of that name made at now, with what its device block tells.
AccountRecord NewAccount(const std::string& name, const wire::DeviceBlock& d, int64_t now) {
  AccountRecord a;
  a.name = name;
  a.email = d.email;
  a.country = wire::BlockCountry(d.country);
  a.flagNation = a.country;
  a.language = d.language;
  a.operatorName = d.operatorName;
  a.storeType = d.storeType;
  a.osVersion = d.osVersion;
  a.created = now;
  return a;
}

// A keyed digest of the request's number and content, never 0.
int64_t RegistrationKeyOf(int64_t msgNo, const RegistrationKeyRecord& k) {
  std::string data = "registration-key|" + std::to_string(msgNo) + "|" + k.realName + "|" +
                     std::to_string(k.birthDate) + "|" + k.phone;
  uint8_t digest[net::kDigestSize];
  net::HmacSha1(net::GetPassword(), data.data(), data.size(), digest);
  int64_t key = 0;
  for (int i = 0; i < 8; ++i) key = static_cast<int64_t>((static_cast<uint64_t>(key) << 8) | digest[i]);
  return key == 0 ? 1 : key;
}

JDMsgPtr MakePush(uint16_t command, const std::function<void(JDMsgClass&)>& body) {
  JDMsgPtr m(JDMsgClass::create());
  body(*m);
  m->MakeHeader(command, JDMsgClass::GetNewMsgNo(), false);
  return m;
}

}  // namespace

bool CommandTable::AllowOnce(Call& call, RateLimiter& limiter, const std::string& key, const std::string& name) {
  auto decide = [&] { return std::string(limiter.Open(key, call.now) ? "1" : "0"); };
  bool allowed =
      (call.answers != nullptr ? call.answers->Remember("rate limit: " + name, decide) : decide()) == "1";
  // Counted in every run (an earlier one was undone), and kept when the request is refused.
  if (allowed) Standing(call, [&limiter, key, now = call.now] { limiter.Count(key, now); });
  return allowed;
}

LoginAttempt CommandTable::CheckBackoff(Call& call, const std::string& name,
                                        const std::optional<AccountRecord>& account,
                                        const std::string& device, bool& counted) {
  LoginAttempt attempt{name, account ? account->userNo : 0, call.client.host, {}};
  // Read once per request: the run after the password work keeps the first run's verdict
  // (and source), so that the failure it counts is the one it was checked under.
  auto decide = [&] {
    bool allKnown = false;
    if (account) attempt.known = backoff_.KnownSource(account->userNo, call.client.host, device, &allKnown);
    BackoffVerdict v = backoff_.Check(attempt, call.now);
    return std::string(v.refused ? "refused" : v.counted ? "counted" : "clear") + " " +
           std::to_string(v.retryMicros) + " " + (allKnown ? "1" : "0") + " " + attempt.known;
  };
  const std::string verdict =
      call.answers != nullptr ? call.answers->Remember("login back-off", decide) : decide();
  const size_t first = verdict.find(' '), second = verdict.find(' ', first + 1);
  const size_t third = verdict.find(' ', second + 1);
  const std::string kind = verdict.substr(0, first);
  call.sourcesKnown = verdict.substr(second + 1, third - second - 1) == "1";
  attempt.known = verdict.substr(third + 1);
  if (kind == "refused") {
    throw RequestError::TooManyAttempts(std::stoll(verdict.substr(first + 1, second - first - 1)));
  }
  counted = kind == "counted";
  return attempt;
}

void CommandTable::AllowRegistration(Call& call, RateLimiter& perAddress, RateLimiter& overall,
                                     const std::string& name) {
  const std::string tooMany = "Too many new accounts are being made. Please try again later.";
  if (!AllowOnce(call, perAddress, call.client.host, name + " per address")) throw RequestError(kErrWithText, tooMany);
  if (!AllowOnce(call, overall, "all", name + " overall")) throw RequestError(kErrWithText, tooMany);
}

JDMsgPtr CommandTable::LoginReply(Call& call, AccountRecord& account, uint16_t replyCommand,
                                  const std::string& device) {
  Session s;
  s.loginKey = RandomNonZero64();
  s.userNo = account.userNo;
  s.client = call.client;
  s.socketIndex = call.socketIndex;
  s.loginMsgNo = call.request.MsgNo;
  account.lastLoginMsgNo = call.request.MsgNo;
  std::vector<Session> closed;
  storage_.InTransaction([&] {
    storage_.UpdateAccount(account);
    closed = sessions_.Open(s, call.now);
    if (!call.sourcesKnown) backoff_.Remember(account.userNo, call.client.host, device, call.now);
  });
  for (const Session& old : closed) {
    if (old.userNo == account.userNo && !(old.client == call.client)) {
      VLOG("user %u logged in elsewhere; telling %s:%d", account.userNo, old.client.host.c_str(),
           old.client.port);
      call.out.pushes.push_back({old.client, old.socketIndex, MakePush(wire::LoggedInElsewherePush::kCommand, [&](JDMsgClass& m) {
                                   wire::LoggedInElsewherePush{{account.userNo}}.Write(m);
                                 })});
    }
  }
  VLOG("user %u logged in from %s:%d", account.userNo, call.client.host.c_str(), call.client.port);

  wire::LoginReply body;
  body.loginKey = static_cast<int64_t>(s.loginKey);
  body.userNo = account.userNo;
  body.useStop = account.useStop ? 1 : 0;
  body.adminFlag = account.adminFlag ? 1 : 0;
  body.gold = account.gold;
  body.gem = account.gem;
  body.configByte = account.configByte;
  body.nickName = account.nickName;
  body.userName = account.name;
  body.country = account.country;
  body.flagNation = account.flagNation;
  body.language = account.language;
  body.pushRegId = account.pushRegId;
  JDMsgPtr r = Reply(call);
  body.Write(*r);
  Finish(call, *r, replyCommand);

  // The client's clock follows the server's; an announced stop is told at once.
  int64_t now = call.now;
  call.out.pushes.push_back({call.client, call.socketIndex, MakePush(wire::ServerTimePush::kCommand, [&](JDMsgClass& m) {
                               wire::ServerTimePush{now}.Write(m);
                             })});
  if (config_.stopStart != 0 && config_.stopEnd > now && config_.stopStart - now <= kAnnounceMicros) {
    call.out.pushes.push_back({call.client, call.socketIndex, MakePush(wire::ServiceStopPush::kCommand, [&](JDMsgClass& m) {
                                 wire::ServiceStopPush{0, config_.stopStart, config_.stopEnd}.Write(m);
                               })});
  }
  return r;
}

JDMsgPtr CommandTable::OnLogin(Call& call) {
  const wire::LoginRequest req = wire::LoginRequest::Read(call.body);
  call.body.Finish();
  const std::string& name = req.name;
  const std::string& digest = req.digest;
  const wire::DeviceBlock& d = req.device;
  const std::string& deviceName = d.deviceName;
  if (name.empty()) throw RequestError(kErrInvalidField);

  // Guessing is slowed per account, per source and per host before any hash is checked, so
  // that a stream of wrong passwords costs the server nearly nothing.
  auto account = storage_.FindAccountByName(name);
  bool counted = false;
  const LoginAttempt attempt = CheckBackoff(call, name, account, deviceName, counted);
  if (!account) {
    Standing(call, [this, attempt, now = call.now] { backoff_.Failed(attempt, now); });
    throw RequestError(kErrNoSuchUser);
  }
  if (!PasswordMatches(call, *account, digest)) {
    Standing(call, [this, attempt, now = call.now] { backoff_.Failed(attempt, now); });
    if (Loggable("wrong password", call.now)) {
      VLOG("wrong password for %s from %s:%d", name.c_str(), call.client.host.c_str(),
           call.client.port);
    }
    throw RequestError(kErrWrongNameOrPassword);
  }
  if (counted) backoff_.Succeeded(attempt);
  // A captured login sent again, from anywhere, is never newer than the one it copies.
  if (call.request.MsgNo <= account->lastLoginMsgNo) throw RequestError(kErrReplay);
  if (account->language.empty()) account->language = d.language;
  if (account->country.empty()) account->country = wire::BlockCountry(d.country);
  account->operatorName = d.operatorName;
  account->storeType = d.storeType;
  account->osVersion = d.osVersion;
  if (!deviceName.empty()) account->deviceId = deviceName;
  return LoginReply(call, *account, static_cast<uint16_t>(call.request.Command + 1), deviceName);
}

JDMsgPtr CommandTable::OnDeviceRegister(Call& call) {
  const wire::UserRegRequest req = wire::UserRegRequest::Read(call.body);
  call.body.Finish();
  const std::string& name = req.name;
  std::string digest = req.digest;
  const wire::DeviceBlock& d = req.device;
  const std::string& deviceId = d.deviceName;
  if (name.empty()) throw RequestError(kErrInvalidField);
  // A device that registers itself while loading sends its stored password, which is still
  // empty on a fresh install; its later logins carry the digest of its identifier, so that
  // digest becomes the account's credential.
  if (digest.empty() && name == deviceId) digest = PasswordDigestOf(deviceId);
  RequireDigest(digest);

  auto existing = storage_.FindAccountByName(name);
  if (existing) {
    // The device was registered before (its stored settings were lost): log it in.
    bool counted = false;
    const LoginAttempt attempt = CheckBackoff(call, name, existing, deviceId, counted);
    if (!PasswordMatches(call, *existing, digest)) {
      Standing(call, [this, attempt, now = call.now] { backoff_.Failed(attempt, now); });
      throw RequestError(kErrWithText, "This device is registered with another password.");
    }
    if (counted) backoff_.Succeeded(attempt);
    if (call.request.MsgNo <= existing->lastLoginMsgNo) throw RequestError(kErrReplay);
    return LoginReply(call, *existing, net::Command::UserRegReply, deviceId);
  }
  RequireDeviceName(name);
  if (!AllowOnce(call, deviceRegistrationsPerAddress_, call.client.host, "device registrations")) {
    throw RequestError(kErrWithText, "Too many new accounts from this address. Please try again later.");
  }
  AccountRecord a = NewAccount(name, d, call.now);
  a.passwordHash = HashPassword(call, digest);
  a.nickName = name.substr(0, 15);
  a.deviceId = deviceId;
  storage_.InsertAccount(a);
  History(a.userNo, "device registered", call.now);
  VLOG("device account %u registered", a.userNo);
  return LoginReply(call, a, net::Command::UserRegReply, deviceId);
}

JDMsgPtr CommandTable::OnRegisterCheck(Call& call) {
  const wire::RegisterCheckRequest req = wire::RegisterCheckRequest::Read(call.body);
  call.body.Finish();
  RegistrationKeyRecord k;
  k.realName = req.realName;
  k.birthDate = req.birthDate;
  k.phone = req.phone;
  bool ok = !Poco::trim(k.realName).empty() && k.birthDate > 0 && !Poco::trim(k.phone).empty();
  if (ok) AllowRegistration(call, registrationChecksPerAddress_, registrationChecksOverall_, "registration checks");
  JDMsgPtr r = Reply(call);
  if (ok) {
    // The key follows from the request itself, so a resend that runs again (after a restart
    // the reply cache is gone) writes the same row instead of a second one.
    k.key = RegistrationKeyOf(call.request.MsgNo, k);
    k.created = call.now;
    storage_.PutRegistrationKey(k);
  }
  wire::RegisterCheckReply{ok ? k.key : 0, static_cast<int8_t>(ok ? 1 : 0)}.Write(*r);
  Finish(call, *r);
  return r;
}

JDMsgPtr CommandTable::OnRegister(Call& call) {
  const wire::RegisterRequest req = wire::RegisterRequest::Read(call.body);
  call.body.Finish();
  const int64_t key = req.key;
  const std::string& name = req.name;
  const std::string& digest = req.digest;
  const wire::DeviceBlock& d = req.device;
  RequireName(name);
  RequireDigest(digest);
  if (d.email.find('@') == std::string::npos) throw RequestError(kErrInvalidField);
  if (storage_.FindAccountByName(name)) {
    throw RequestError(kErrWithText, "This user name is already taken.");
  }
  // Counted before the password is hashed, so that a flood of registrations costs no hashes.
  AllowRegistration(call, registrationsPerAddress_, registrationsOverall_, "registrations");
  AccountRecord a;
  storage_.InTransaction([&] {
    auto reg = storage_.TakeRegistrationKey(key);
    if (!reg || key == 0) {
      throw RequestError(kErrWithText, "The registration has expired. Please start again.");
    }
    a = NewAccount(name, d, call.now);
    a.passwordHash = HashPassword(call, digest);
    a.nickName = name;
    storage_.InsertAccount(a);
    History(a.userNo, "registered", call.now);
  });
  VLOG("account %u registered", a.userNo);
  return LoginReply(call, a, config_.registerReplyCommand, {});
}

JDMsgPtr CommandTable::OnUserDetails(Call& call) {
  const uint32_t userNo = wire::UserInfoRequest::Read(call.body).userNo;
  call.body.Finish();
  AddressSession(call, userNo);
  AccountRecord a = LoadAccount(userNo);
  return Answer(call, wire::UserInfoReply{a.userNo, a.useStopFlag, a.useStopReason, a.useStopUntil,
                                          a.bpowerAStep, a.bpowerTestId});
}

JDMsgPtr CommandTable::OnPasswordChange(Call& call) {
  const wire::PasswordChangeRequest req = wire::PasswordChangeRequest::Read(call.body);
  call.body.Finish();
  const uint32_t userNo = req.userNo;
  const std::string& oldDigest = req.oldDigest;
  const std::string& newDigest = req.newDigest;
  AddressSession(call, userNo);
  RequireDigest(newDigest);
  AccountRecord a = LoadAccount(userNo);
  if (!PasswordMatches(call, a, oldDigest)) throw RequestError(kErrWrongNameOrPassword);
  a.passwordHash = HashPassword(call, newDigest);
  a.pendingPasswordHash.clear();
  storage_.UpdateAccount(a);
  History(userNo, "password changed", call.now);
  VLOG("user %u changed the password", userNo);
  return Answer(call, wire::PasswordChangeReply{userNo, newDigest});
}

JDMsgPtr CommandTable::OnEmailQuery(Call& call) {
  const uint32_t userNo = wire::EmailQueryRequest::Read(call.body).userNo;
  call.body.Finish();
  AddressSession(call, userNo);
  AccountRecord a = LoadAccount(userNo);
  return Answer(call, wire::EmailReply{userNo, a.email});
}

JDMsgPtr CommandTable::OnEmailChange(Call& call) {
  const wire::EmailChangeRequest req = wire::EmailChangeRequest::Read(call.body);
  call.body.Finish();
  const uint32_t userNo = req.userNo;
  const std::string& oldEmail = req.oldEmail;
  const std::string& newEmail = req.newEmail;
  AddressSession(call, userNo);
  AccountRecord a = LoadAccount(userNo);
  if (!PasswordMatches(call, a, req.digest)) throw RequestError(kErrWrongNameOrPassword);
  if (newEmail.find('@') == std::string::npos) throw RequestError(kErrInvalidField);
  if (Poco::toLower(oldEmail) != Poco::toLower(a.email)) {
    throw RequestError(kErrWithText, "The old e-mail address does not match.");
  }
  a.email = newEmail;
  storage_.UpdateAccount(a);
  History(userNo, "e-mail changed", call.now);
  return Answer(call, wire::EmailReply{userNo, newEmail});
}

JDMsgPtr CommandTable::OnLostPassword(Call& call) {
  // The language of the mail is not used: the mail is written in English.
  const wire::LostPasswordRequest req = wire::LostPasswordRequest::Read(call.body);
  call.body.Finish();
  const std::string& name = req.name;
  const std::string& email = req.email;
  // Anyone who knows a manager's name and e-mail can ask; the mails stay few, and the old
  // password keeps working until the mailed one is used.
  const std::string tooMany = "Too many requests for a new password. Please try again later.";
  if (!AllowOnce(call, lostPasswordPerAddress_, call.client.host, "lost passwords per address")) {
    throw RequestError(kErrWithText, tooMany);
  }
  auto a = storage_.FindAccountByName(name);
  if (!a || a->email.empty() || Poco::toLower(a->email) != Poco::toLower(email)) {
    throw RequestError(kErrWrongNameOrPassword);
  }
  // A captured request sent again is refused for the window. Only its own number is spent:
  // a stranger who knows the name and address can ask anyway, so a number of theirs, however
  // far ahead, must not refuse the owner's next request (the limits below bound them all).
  const std::string number = std::to_string(a->userNo) + ":" + std::to_string(call.request.MsgNo);
  if (!lostPasswordNumbers_.Open(number, call.now)) throw RequestError(kErrReplay);
  // Each requesting host has a share of the account's mails; hosts the account never logged
  // in from share one more between them, so that strangers cannot use up the owner's.
  const std::string user = std::to_string(a->userNo);
  if (!AllowOnce(call, lostPasswordPerRequester_, user + "|" + call.client.host,
                 "lost passwords per account and address")) {
    throw RequestError(kErrWithText, tooMany);
  }
  auto known = [&] { return backoff_.KnownSource(a->userNo, call.client.host, {}).empty() ? std::string("0") : "1"; };
  const bool fromKnownHost =
      (call.answers != nullptr ? call.answers->Remember("lost password source", known) : known()) == "1";
  if (!fromKnownHost && !AllowOnce(call, lostPasswordPerAccount_, user, "lost passwords per account")) {
    throw RequestError(kErrWithText, tooMany);
  }
  // The outbox is bounded: while the relay has been away long, a new password is refused
  // rather than queued behind thousands of others.
  if (storage_.CountWaitingMail() >= config_.mailQueueMax) {
    if (Loggable("mail outbox full", call.now)) {
      VLOG("lost-password request refused: %d mails wait in the outbox (mail.queue.max)", config_.mailQueueMax);
    }
    throw RequestError(kErrWithText, "The server cannot send mail at the moment. Please try again later.");
  }
  a->lastResetMsgNo = std::max(a->lastResetMsgNo, call.request.MsgNo);
  static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzACDEFGHJKLMNPQRSTUVWXYZ23456789";
  // Drawn once per request: when the hash is made on the pool, the request runs again and
  // must mail the password that was hashed.
  auto draw = [] {
    uint8_t random[10];
    RandomBytes(random, sizeof random);
    std::string text;
    for (uint8_t b : random) text.push_back(alphabet[b % (sizeof alphabet - 1)]);
    return text;
  };
  std::string plain = call.answers != nullptr ? call.answers->Remember("mailed password", draw) : draw();
  MailRecord mail;
  mail.recipient = a->email;
  mail.subject = "Your new Varnok password";
  mail.body = "Hello " + a->nickName + ",\n\nyour new password is: " + plain +
              "\n\nYour old password keeps working until you log in with this one."
              "\nPlease change it in the settings after logging in.\n";
  mail.created = call.now;
  a->pendingPasswordHash = HashPassword(call, PasswordDigestOf(plain));
  storage_.InTransaction([&] {
    lostPasswordNumbers_.Count(number, call.now);
    storage_.UpdateAccount(*a);
    storage_.AppendMail(mail);
    History(a->userNo, "new password mailed", call.now);
  });
  VLOG("new password mail %lld for user %u queued for delivery", static_cast<long long>(mail.id),
       a->userNo);
  return Answer(call, wire::LostPasswordReply{{a->userNo}});
}

JDMsgPtr CommandTable::OnConfigSet(Call& call) {
  const wire::ConfigRequest req = wire::ConfigRequest::Read(call.body);
  call.body.Finish();
  const uint32_t userNo = req.userNo;
  KeySession(call, req.loginKey, userNo);
  AccountRecord a = LoadAccount(userNo);
  a.configByte = req.configByte;
  if (!req.flagNation.empty()) a.flagNation = req.flagNation;
  if (!req.language.empty()) a.language = req.language;
  storage_.UpdateAccount(a);
  return Answer(call, wire::ConfigReply{userNo, a.configByte, a.flagNation, a.language});
}

JDMsgPtr CommandTable::OnConfigChanged(Call& call) {
  const wire::ConfigRequest req = wire::ConfigRequest::Read(call.body);
  call.body.Finish();
  // Sent to every main server after a change was confirmed; this server already holds it.
  KeySession(call, req.loginKey, req.userNo);
  return {};
}

JDMsgPtr CommandTable::OnLogout(Call& call) {
  const uint32_t userNo = wire::LogoutRequest::Read(call.body).userNo;
  call.body.Finish();
  // One copy goes to every main server; the first one ends the session, the others are
  // confirmed all the same. Its number is admitted like any other, so a copy captured in an
  // older session (older than this session's login) cannot end a newer one.
  auto s = sessions_.ByAddress(call.client, call.now);
  if (s && s->userNo == userNo) {
    if (sessions_.Admit(*s, call.request.MsgNo, call.now) == ReplayVerdict::Replay) {
      throw RequestError(kErrReplay);
    }
    sessions_.Close(s->loginKey);
    VLOG("user %u logged out", userNo);
  }
  return Answer(call, wire::LogoutReply{{userNo}});
}

JDMsgPtr CommandTable::OnLoginCount(Call& call) {
  wire::LoginCountRequest::Read(call.body);
  call.body.Finish();
  // A notification that is not kept: acknowledged by the packet layer, no reply.
  return {};
}

JDMsgPtr CommandTable::OnPushRegister(Call& call) {
  const wire::PushRegisterRequest req = wire::PushRegisterRequest::Read(call.body);
  call.body.Finish();
  const uint32_t userNo = req.userNo;
  AddressSession(call, userNo);
  AccountRecord a = LoadAccount(userNo);
  a.pushRegId = req.pushId;
  storage_.UpdateAccount(a);
  return Answer(call, wire::PushRegisterReply{{userNo}});
}

JDMsgPtr CommandTable::OnSettingsScreen(Call& call) {
  const auto request = wire::SettingsScreenRequest::Read(call.body);
  call.body.Finish();
  KeySession(call, request.loginKey, request.userNo);
  // The settings show how many tests the manager's students have finished; a client that
  // reads only the user number leaves the count unread.
  const int finished = storage_.CountFinishedTests(request.userNo);
  return Answer(call, wire::SettingsScreenReply{request.userNo, static_cast<int32_t>(finished)});
}

}  // namespace varnok::server
