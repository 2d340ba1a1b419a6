/*
 * Slows down password guessing by turning stored failure counts into waiting times. KnownSource
 * supplies an attempt's known field, Check reads the counts before the password is checked, and
 * Failed or Succeeded updates them afterwards. Both steps need the same attempt, because its name,
 * userNo, host and known choose the rows that are read, raised and cleared. The object itself
 * holds no counts.
 */
#include "server/LoginBackoff.h"

#include <algorithm>
#include <vector>

namespace varnok::server {

namespace {
constexpr int kMaxHosts = 100000;
constexpr int64_t kFirstBackoffMicros = 1000000;
// Rate-event kinds (not "per address": they are bounded by the accounts, never evicted).
const char* kAccountGuesses = "login failure per account";
const char* kSourceGuesses = "login failure per known source";

// The prefixes keep the kinds of subject apart among the stored failures, so an account named like
// a host cannot share its row.
std::string AccountSubject(const std::string& name) { return "account:" + name; }
std::string HostSubject(const std::string& host) { return "host:" + host; }
std::string KnownSubject(uint32_t userNo, const std::string& source) {
  return "known:" + std::to_string(userNo) + "|" + source;
}
}  // namespace

std::string LoginBackoff::KnownSource(uint32_t userNo, const std::string& host, const std::string& device,
                                      bool* allKnown) {
  std::vector<std::string> asked;
  if (!device.empty()) asked.push_back("device:" + device);
  asked.push_back("host:" + host);
  auto found = storage_.FindLoginSources(userNo, asked);
  if (allKnown != nullptr) *allKnown = found.size() == asked.size();
  // The order of asked decides, not that of found: the device wins however storage sorts its
  // answer.
  for (const auto& source : asked) {
    if (std::find(found.begin(), found.end(), source) != found.end()) return source;
  }
  return {};
}

void LoginBackoff::Remember(uint32_t userNo, const std::string& host, const std::string& device, int64_t now) {
  std::vector<std::string> sources{"host:" + host};
  if (!device.empty()) sources.push_back("device:" + device);
  storage_.RememberLoginSources(userNo, sources, now, limits_.sourcesPerAccount);
}

BackoffVerdict LoginBackoff::Check(const LoginAttempt& a, int64_t now) {
  BackoffVerdict v;
  // Several refusals may apply and the longest wait wins: with the host refused for 8 s and the
  // account for 2 s, retryMicros is 8 s.
  auto refuseUntil = [&](int64_t until) {
    if (until <= now) return;
    v.refused = true;
    v.retryMicros = std::max(v.retryMicros, until - now);
  };
  std::vector<std::string> subjects;
  std::string counted;  // the subject a success clears
  if (a.userNo == 0) {
    subjects.push_back(HostSubject(a.host));
  } else if (!a.known.empty()) {
    counted = KnownSubject(a.userNo, a.known);
    subjects.push_back(counted);
  } else {
    counted = AccountSubject(a.name);
    subjects = {HostSubject(a.host), counted};
  }
  for (const auto& f : storage_.FindLoginFailures(subjects)) {
    refuseUntil(f.refusedUntil);
    v.counted = v.counted || f.subject == counted;
  }
  if (a.userNo == 0) return v;
  // The account's share of checked guesses in the window, from every source together.
  const int64_t since = now - limits_.windowMicros + 1;
  const std::string user = std::to_string(a.userNo);
  if (storage_.CountRateEvents(kAccountGuesses, user, since) < limits_.accountGuesses) return v;
  // A guess at time T stops counting at T + windowMicros, when since has become T + 1.
  int64_t accountFree = storage_.OldestRateEvent(kAccountGuesses, user, since) + limits_.windowMicros;
  if (a.known.empty()) {
    refuseUntil(accountFree);
    return v;
  }
  // A known source spent, beyond the account's share, its own reserve too.
  const std::string source = user + "|" + a.known;
  if (storage_.CountRateEvents(kSourceGuesses, source, since) < limits_.sourceReserve) return v;
  int64_t sourceFree = storage_.OldestRateEvent(kSourceGuesses, source, since) + limits_.windowMicros;
  // Room in either budget is enough for a check, so the earlier moment counts: 10 minutes when the
  // account's oldest guess leaves in 10 and the source's in 40.
  refuseUntil(std::min(accountFree, sourceFree));
  return v;
}

void LoginBackoff::Count(const std::string& subject, int threshold, int64_t now) {
  // A long quiet spell forgives earlier failures (the window's share is kept apart).
  int failures = storage_.CountLoginFailure(subject, now, now - 4 * limits_.maxBackoffMicros);
  if (failures >= threshold) {
    // With the default account limits a count of 5 refuses for 1 s, 6 for 2 s and 10 for 32 s; 11
    // would give 64 s and is cut to 60 s. The bound of 30 keeps the shift within int64_t.
    int doublings = std::min(failures - threshold, 30);
    storage_.RefuseLoginsUntil(subject,
                               now + std::min(limits_.maxBackoffMicros, kFirstBackoffMicros << doublings));
  }
}

void LoginBackoff::Failed(const LoginAttempt& a, int64_t now) {
  if (a.userNo == 0) {
    Count(HostSubject(a.host), limits_.addressFailures, now);
    return;
  }
  const std::string user = std::to_string(a.userNo);
  storage_.AddRateEvent(kAccountGuesses, user, now);
  // A known source's wrong passwords use up the account's share too, but leave the host's count
  // alone.
  if (!a.known.empty()) {
    storage_.AddRateEvent(kSourceGuesses, user + "|" + a.known, now);
    Count(KnownSubject(a.userNo, a.known), limits_.accountFailures, now);
    return;
  }
  Count(AccountSubject(a.name), limits_.accountFailures, now);
  Count(HostSubject(a.host), limits_.addressFailures, now);
}

void LoginBackoff::Succeeded(const LoginAttempt& a) {
  if (a.userNo == 0) return;
  // The host's row stays, so one good login does not clear what that host failed on other names.
  storage_.ForgetLoginFailures(a.known.empty() ? AccountSubject(a.name) : KnownSubject(a.userNo, a.known));
}

int LoginBackoff::Prune(int64_t now) {
  // The same quiet time as in Count, so a row dropped for its age would not have added to a later
  // count.
  return storage_.PruneLoginFailures(now - 4 * limits_.maxBackoffMicros, kMaxHosts);
}

}  // namespace varnok::server
