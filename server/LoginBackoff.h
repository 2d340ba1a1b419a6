#pragma once
// Back-off of failed logins, per account name and per client host: after a number of
// failures each further one doubles the time during which the next attempts are refused at
// once (with the ordinary wrong-password error, no hash checked), up to a maximum. A success
// clears the account's count. The counts live in the shared storage, so that every process
// on the database, and one restarted, honours them; entries quiet for a while are forgotten
// and their number is bounded, so that senders with fresh names cannot grow them without end.
#include <cstdint>
#include <string>

#include "server/Storage.h"

namespace varnok::server {

class LoginBackoff {
 public:
  LoginBackoff(Storage& storage, int accountFailures, int addressFailures,
               int64_t maxBackoffMicros)
      : storage_(storage), accountFailures_(accountFailures), addressFailures_(addressFailures),
        max_(maxBackoffMicros) {}

  // True when a login of the account from the host is to be refused now without a check.
  // accountCounted, when given, receives whether the account has failures to clear after a
  // good password (so that a login without them writes nothing here).
  bool Refused(const std::string& account, const std::string& host, int64_t now,
               bool* accountCounted = nullptr);
  // Counts a failed login (a wrong password, or an unknown account for the host only).
  void Failed(const std::string& account, const std::string& host, int64_t now);
  // Clears the account's failures after a good password.
  void Succeeded(const std::string& account);
  // Forgets the quiet entries, and the oldest beyond the bound; returns how many.
  int Prune(int64_t now);

 private:
  void Count(const std::string& subject, int threshold, int64_t now);

  Storage& storage_;
  int accountFailures_;
  int addressFailures_;
  int64_t max_;
};

}  // namespace varnok::server
