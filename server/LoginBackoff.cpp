/*
 * Keeps one failure table for accounts and one for hosts. Failed feeds both through Count, which
 * sets the time until which Refused turns a key away; Succeeded erases only the account's entry,
 * so a host's count outlives a good login.
 */
#include "server/LoginBackoff.h"

#include <algorithm>

namespace varnok::server {

namespace {
constexpr size_t kMaxEntries = 100000;
constexpr int64_t kFirstBackoffMicros = 1000000;
}  // namespace

bool LoginBackoff::Blocked(const Table& table, const std::string& key, int64_t now) {
  auto it = table.find(key);
  return it != table.end() && now < it->second.until;
}

bool LoginBackoff::Refused(const std::string& account, const std::string& host,
                           int64_t now) const {
  return Blocked(accounts_, account, now) || Blocked(hosts_, host, now);
}

void LoginBackoff::Count(Table& table, const std::string& key, int threshold, int64_t now) {
  // Only a new key can trigger the clean-up; a known one adds nothing to the table.
  if (table.size() >= kMaxEntries && table.count(key) == 0) {
    // Forget the quiet ones first; if all are recent, the table starts over rather than grow.
    for (auto it = table.begin(); it != table.end();) {
      it = now - it->second.last > 4 * max_ ? table.erase(it) : std::next(it);
    }
    if (table.size() >= kMaxEntries) table.clear();
  }
  Entry& e = table[key];
  // A long quiet spell forgives earlier failures.
  if (e.failures > 0 && now - e.last > 4 * max_) e = Entry{};
  ++e.failures;
  e.last = now;
  if (e.failures >= threshold) {
    // With threshold 5, failure 5 gives 1 s, failure 6 gives 2 s and failure 8 gives 8 s, each cut
    // to max_. The cap of 30 keeps the shift inside int64_t.
    int doublings = std::min(e.failures - threshold, 30);
    e.until = now + std::min(max_, kFirstBackoffMicros << doublings);
  }
}

void LoginBackoff::Failed(const std::string& account, const std::string& host, int64_t now) {
  if (!account.empty()) Count(accounts_, account, accountFailures_, now);
  Count(hosts_, host, addressFailures_, now);
}

void LoginBackoff::Succeeded(const std::string& account) { accounts_.erase(account); }

}  // namespace varnok::server
