#pragma once
// How one queued mail leaves the server: sent by SMTP to the relay of the settings, or, with
// no relay, written as an .eml file to the drop folder for a person on the same machine to
// open. Both make the same message, so what a relay receives is what a file holds.
#include <iosfwd>
#include <memory>
#include <string>

#include "server/ServerConfig.h"
#include "server/Storage.h"

namespace varnok::server {

// What one attempt came to. `why` is for the log: the relay's answer or the error, never
// the mail's body (it holds a password).
struct MailOutcome {
  enum class Kind {
    Delivered,  // the relay took it, or the file is written
    RelayDown,  // the relay (or the folder) cannot take any mail now: try again later
    TryLater,   // this mail was put off by the relay (4xx): try it again later
    Refused,    // this mail can never go (5xx, an address that is not plain): give it up
  };
  Kind kind = Kind::Delivered;
  std::string why;
};

class MailCourier {
 public:
  virtual ~MailCourier() = default;
  // Delivers one mail; blocks for at most the relay's timeout per step.
  virtual MailOutcome Deliver(const MailRecord& mail) = 0;
  // The state a delivered mail ends in (Sent or Written).
  virtual MailState Delivered() const = 0;
  // Where mails go, for the log: "the relay smtp.example.org:25", "the folder /srv/mail".
  virtual std::string Describe() const = 0;
};

// The courier the settings name: the relay of mail.relay.host, or the drop folder.
std::unique_ptr<MailCourier> MakeMailCourier(const ServerConfig& config);

// Writes the mail as an RFC 5322 message from `from` (headers, then its text as UTF-8
// quoted-printable, which leaves the password's line readable as it is).
void WriteMailMessage(const MailRecord& mail, const std::string& from, std::ostream& out);

// True for an address that can stand in an SMTP command: one '@' with text on both sides,
// no spaces, controls or angle brackets.
bool IsPlainMailAddress(const std::string& address);

// The file name a mail is written under: "<created yyyymmdd-hhmmss>-<id>.eml".
std::string MailFileName(const MailRecord& mail);

}  // namespace varnok::server
