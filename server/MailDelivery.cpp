/*
 * Takes due mails out of storage in passes, hands each to the courier and writes the outcome back.
 * The worker thread runs Sweep, then sleeps until the poll interval is over or Wake or Stop is
 * called. Two separate waits apply: each mail has its own next attempt time, while relayFailures_
 * and relayRetryAt_ hold back whole passes after the relay fails. stateMutex_ guards those two,
 * and wakeMutex_ guards the thread's flags.
 */
#include "server/MailDelivery.h"

#include <algorithm>
#include <chrono>

#include "platform/core/Log.h"

namespace varnok::server {

namespace {

// Mails handed over in one pass; the rest wait for the next, so that one pass stays short.
constexpr int kBatch = 50;

}  // namespace

MailDelivery::MailDelivery(const ServerConfig& config, Storage& storage, std::unique_ptr<MailCourier> courier,
                           std::function<int64_t()> wallNow)
    : config_(config), storage_(storage), courier_(std::move(courier)), wallNow_(std::move(wallNow)) {}

MailDelivery::~MailDelivery() { Stop(); }

// Doubles the first wait once per further try, then caps it. With a first wait of 60 s and a bound
// of 300 s, tries 1 to 4 give 60, 120, 240 and 300 s. The loop stops once the bound is reached, so
// a large count cannot overflow the product.
int64_t MailDelivery::Backoff(int tries) const {
  int64_t wait = config_.mailRetryFirstMicros;
  for (int i = 1; i < tries && wait < config_.mailRetryMaxMicros; ++i) wait *= 2;
  return std::min(wait, config_.mailRetryMaxMicros);
}

bool MailDelivery::RelayFailing() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return relayFailures_ > 0;
}

// The count goes up before Backoff sees it, so the first failure waits the first interval;
// RelayWorks starts the row again.
void MailDelivery::RelayFailed(const std::string& why, int64_t now) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  ++relayFailures_;
  relayRetryAt_ = now + Backoff(relayFailures_);
  if (relayFailures_ == 1) {
    VLOG("mail cannot go to %s: %s; the mails wait and it is tried again (up to every %lld s)"
         " without further lines until it takes one",
         courier_->Describe().c_str(), why.c_str(), static_cast<long long>(config_.mailRetryMaxMicros / 1000000));
  }
}

void MailDelivery::RelayWorks() {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (relayFailures_ > 0) {
    VLOG("mail goes to %s again after %d failed attempts", courier_->Describe().c_str(), relayFailures_);
  }
  relayFailures_ = 0;
  relayRetryAt_ = 0;
}

int MailDelivery::Sweep() {
  const int64_t now = wallNow_();
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (now < relayRetryAt_) return 0;
  }
  // One attempt is bounded by the relay's timeout for each of its steps (connect, greeting,
  // hello, sender, recipient, data, message); past that another worker may take the mail.
  const int64_t lease = config_.mailRelayTimeoutMicros * 8 + config_.mailPollMicros;
  int delivered = 0;
  for (const MailRecord& mail : storage_.ListDueMail(now, kBatch)) {
    if (now - mail.created > config_.mailExpiryMicros) {
      storage_.FinishMail(mail.id, MailState::GivenUp, now);
      VLOG("mail %lld given up: not delivered within %lld hours (%d attempts)", static_cast<long long>(mail.id),
           static_cast<long long>(config_.mailExpiryMicros / 3600000000LL), mail.attempts);
      continue;
    }
    // The claim names the next attempt time that was listed, so a mail another worker has moved
    // since then is skipped.
    if (!storage_.ClaimMail(mail.id, mail.nextAttempt, now + lease)) continue;  // another worker has it
    const MailOutcome outcome = courier_->Deliver(mail);
    // Read the clock again, since Deliver may have blocked for a while and the waits count from
    // its end.
    const int64_t after = wallNow_();
    switch (outcome.kind) {
      case MailOutcome::Kind::Delivered:
        storage_.FinishMail(mail.id, courier_->Delivered(), after);
        RelayWorks();
        ++delivered;
        if (courier_->Delivered() == MailState::Written) {
          VLOG("mail %lld written to %s (no mail relay is set: mail.relay.host)", static_cast<long long>(mail.id),
               outcome.why.c_str());
        } else {
          VLOG("mail %lld sent to %s", static_cast<long long>(mail.id), courier_->Describe().c_str());
        }
        break;
      case MailOutcome::Kind::Refused:
        storage_.FinishMail(mail.id, MailState::GivenUp, after);
        // A refusal is still an answer, so it ends a row of relay failures, as TryLater does too.
        RelayWorks();
        VLOG("mail %lld given up: %s refused it: %s", static_cast<long long>(mail.id), courier_->Describe().c_str(),
             outcome.why.c_str());
        break;
      case MailOutcome::Kind::TryLater:
        // The listed record does not count this attempt, so a mail put off with attempts at 0
        // waits Backoff(1).
        storage_.PostponeMail(mail.id, after + Backoff(mail.attempts + 1));
        RelayWorks();
        if (mail.attempts == 0) {
          VLOG("mail %lld put off by %s: %s; it is tried again later", static_cast<long long>(mail.id),
               courier_->Describe().c_str(), outcome.why.c_str());
        }
        break;
      case MailOutcome::Kind::RelayDown:
        RelayFailed(outcome.why, after);
        {
          std::lock_guard<std::mutex> lock(stateMutex_);
          // The mail becomes due just when the relay may be tried again.
          storage_.PostponeMail(mail.id, relayRetryAt_);
        }
        return delivered;  // the others wait for the relay too
    }
  }
  return delivered;
}

void MailDelivery::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    stop_ = false;
  }
  thread_ = std::thread([this] { Loop(); });
}

void MailDelivery::Stop() {
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void MailDelivery::Wake() {
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void MailDelivery::Loop() {
  for (;;) {
    try {
      Sweep();
      if (storageFailing_) VLOG("mail outbox readable again");
      storageFailing_ = false;
    } catch (const std::exception& e) {
      if (!storageFailing_) VLOG("mail outbox unreadable: %s; tried again at every interval", e.what());
      storageFailing_ = true;
    }
    std::unique_lock<std::mutex> lock(wakeMutex_);
    // The predicate is checked before sleeping, so a Wake that came during the sweep starts the
    // next one at once.
    wake_.wait_for(lock, std::chrono::microseconds(config_.mailPollMicros), [this] { return stop_ || woken_; });
    woken_ = false;
    if (stop_) return;
  }
}

}  // namespace varnok::server
