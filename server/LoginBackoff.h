#pragma once
// Back-off of failed logins, per account name and per client host: after a number of
// failures each further one doubles the time during which the next attempts are refused at
// once (with the ordinary wrong-password error, no hash checked), up to a maximum. A success
// clears the account's count. Entries quiet for a while are forgotten, and the table is
// bounded, so that senders with fresh names cannot grow it without end.
#include <cstdint>
#include <map>
#include <string>

namespace varnok::server {

class LoginBackoff {
 public:
  LoginBackoff(int accountFailures, int addressFailures, int64_t maxBackoffMicros)
      : accountFailures_(accountFailures), addressFailures_(addressFailures),
        max_(maxBackoffMicros) {}

  // True when a login of the account from the host is to be refused now without a check.
  bool Refused(const std::string& account, const std::string& host, int64_t now) const;
  // Counts a failed login (a wrong password, or an unknown account for the host only).
  void Failed(const std::string& account, const std::string& host, int64_t now);
  // Clears the account's failures after a good password.
  void Succeeded(const std::string& account);

  size_t Size() const { return accounts_.size() + hosts_.size(); }

 private:
  struct Entry {
    int failures = 0;
    int64_t until = 0;  // refused before this time
    int64_t last = 0;   // time of the last failure
  };
  using Table = std::map<std::string, Entry>;
  void Count(Table& table, const std::string& key, int threshold, int64_t now);
  static bool Blocked(const Table& table, const std::string& key, int64_t now);

  int accountFailures_;
  int addressFailures_;
  int64_t max_;
  Table accounts_;
  Table hosts_;
};

}  // namespace varnok::server
