#include "server/LoginBackoff.h"

#include <algorithm>

namespace varnok::server {

namespace {
constexpr int kMaxEntries = 100000;
constexpr int64_t kFirstBackoffMicros = 1000000;

std::string AccountSubject(const std::string& account) { return "account:" + account; }
std::string HostSubject(const std::string& host) { return "host:" + host; }
}  // namespace

bool LoginBackoff::Refused(const std::string& account, const std::string& host, int64_t now,
                           bool* accountCounted) {
  std::vector<std::string> subjects{HostSubject(host)};
  if (!account.empty()) subjects.push_back(AccountSubject(account));
  bool refused = false, counted = false;
  for (const auto& f : storage_.FindLoginFailures(subjects)) {
    refused = refused || now < f.refusedUntil;
    counted = counted || (!account.empty() && f.subject == subjects.back());
  }
  if (accountCounted != nullptr) *accountCounted = counted;
  return refused;
}

void LoginBackoff::Count(const std::string& subject, int threshold, int64_t now) {
  // A long quiet spell forgives earlier failures.
  int failures = storage_.CountLoginFailure(subject, now, now - 4 * max_);
  if (failures >= threshold) {
    int doublings = std::min(failures - threshold, 30);
    storage_.RefuseLoginsUntil(subject, now + std::min(max_, kFirstBackoffMicros << doublings));
  }
}

void LoginBackoff::Failed(const std::string& account, const std::string& host, int64_t now) {
  if (!account.empty()) Count(AccountSubject(account), accountFailures_, now);
  Count(HostSubject(host), addressFailures_, now);
}

void LoginBackoff::Succeeded(const std::string& account) {
  storage_.ForgetLoginFailures(AccountSubject(account));
}

int LoginBackoff::Prune(int64_t now) { return storage_.PruneLoginFailures(now - 4 * max_, kMaxEntries); }

}  // namespace varnok::server
