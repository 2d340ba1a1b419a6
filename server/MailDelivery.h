#pragma once
// Delivers the outbox: a worker of its own, beside the request loops, that hands each
// waiting mail to the courier (the SMTP relay or the drop folder). A failed mail waits and
// is tried again, each time twice as long after the last up to a bound; the relay being
// down is logged once when it starts and once when it ends, not at every try. A mail not
// out within the expiry is given up (logged). Nothing here ever logs a mail's body.
//
// Several processes on one database share its outbox: a mail is claimed for one attempt
// (its next attempt moved past a lease) before it is sent, so only one of them sends it;
// one that dies while sending leaves it to be sent again once the lease has run out.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/MailCourier.h"
#include "server/ServerConfig.h"
#include "server/Storage.h"

namespace varnok::server {

class MailDelivery {
 public:
  // wallNow gives the time in the mails' stamps (the command table's clock); the storage
  // is this worker's own connection.
  MailDelivery(const ServerConfig& config, Storage& storage, std::unique_ptr<MailCourier> courier,
               std::function<int64_t()> wallNow);
  ~MailDelivery();

  // One pass at wallNow(): gives up the expired mails and hands the due ones to the courier
  // (not before the relay's wait after a failure is over). Returns the mails delivered.
  // Throws StorageError when the database fails.
  int Sweep();

  // Sweeps on a thread of its own every poll interval (and at Wake) until Stop.
  void Start();
  // Ends the thread after the attempt under way (bounded by the relay's timeout).
  void Stop();
  // Sweeps now rather than at the next interval.
  void Wake();

  // Where mails go, for the log.
  std::string Describe() const { return courier_->Describe(); }
  // True while the relay (or the folder) is failing.
  bool RelayFailing() const;

 private:
  // The wait before try number `tries` (1 for the first after a failure).
  int64_t Backoff(int tries) const;
  void RelayFailed(const std::string& why, int64_t now);
  void RelayWorks();
  void Loop();

  const ServerConfig& config_;
  Storage& storage_;
  std::unique_ptr<MailCourier> courier_;
  std::function<int64_t()> wallNow_;

  // The relay's state, read and written by the sweeping thread only (RelayFailing excepted).
  mutable std::mutex stateMutex_;
  int relayFailures_ = 0;     // failed attempts in a row
  int64_t relayRetryAt_ = 0;  // the relay is not tried before this time
  bool storageFailing_ = false;

  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace varnok::server
