#pragma once
// Back-off of failed logins. A login comes from a known source of the account (a device or
// a host it logged in from before) or from an unknown one.
//  - From an unknown source the account's failures count (after a number of them each
//    further one doubles the time during which the next attempts are refused at once, up to
//    a maximum) together with the host's (over every name, unknown names too); and once the
//    account has had its share of checked wrong passwords in the window, from all sources
//    together, unknown sources are refused until the oldest of them leaves the window.
//  - From a known source only that source's own failures on the account count, the same
//    way, and it keeps a small reserve of checks of its own beyond the account's share: a
//    right password from the account's usual device or address is not refused because of
//    other people's guesses, however many hosts they forge.
// A refusal checks no hash and says how long to wait. A success clears the failures of the
// subject it was counted under (the account's hourly share stays). The counts live in the
// shared storage, so that every process on the database, and one restarted, honours them;
// quiet entries are forgotten, and only the hosts' rows are bounded in number (the rows that
// protect accounts are as many as the accounts and their sources).
#include <cstdint>
#include <string>

#include "server/Storage.h"

namespace varnok::server {

struct LoginBackoffLimits {
  int accountFailures = 5;         // failures of an account (or known source) before it backs off
  int addressFailures = 30;        // failures from one host before it backs off
  int64_t maxBackoffMicros = 60LL * 1000000;
  int accountGuesses = 20;         // checked wrong passwords of an account per window
  int sourceReserve = 5;           // checks a known source keeps beyond the account's share
  int64_t windowMicros = 3600LL * 1000000;
  int sourcesPerAccount = 16;      // known sources kept per account (most recent)
};

// One login attempt: the name asked for, its account (0: no such account), the sender's
// host and the known source it comes from (empty: none).
struct LoginAttempt {
  std::string name;
  uint32_t userNo = 0;
  std::string host;
  std::string known;
};

// What the back-off says about an attempt.
struct BackoffVerdict {
  bool refused = false;
  int64_t retryMicros = 0;  // when refused: how long until an attempt may be checked again
  bool counted = false;     // the attempt's subject has failures to clear after a success
};

class LoginBackoff {
 public:
  LoginBackoff(Storage& storage, LoginBackoffLimits limits) : storage_(storage), limits_(limits) {}

  // The source of userNo's login from host with that device name that the account has
  // logged in from before ("device:..." first, then "host:..."); empty when none. allKnown,
  // when given, receives whether both (the host alone without a device) are known already.
  std::string KnownSource(uint32_t userNo, const std::string& host, const std::string& device,
                          bool* allKnown = nullptr);
  // Records a login of userNo from host and device (empty: none) as known sources.
  void Remember(uint32_t userNo, const std::string& host, const std::string& device, int64_t now);

  // Whether the attempt is refused now without a check.
  BackoffVerdict Check(const LoginAttempt& attempt, int64_t now);
  // Counts a failed attempt: a wrong password, or an unknown name (for the host only).
  void Failed(const LoginAttempt& attempt, int64_t now);
  // Clears the failures the attempt was counted under after a good password.
  void Succeeded(const LoginAttempt& attempt);
  // Forgets the quiet entries, and the oldest hosts beyond the bound; returns how many.
  int Prune(int64_t now);

 private:
  void Count(const std::string& subject, int threshold, int64_t now);

  Storage& storage_;
  LoginBackoffLimits limits_;
};

}  // namespace varnok::server
