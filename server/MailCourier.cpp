/*
 * Delivers stored mails, either through an SMTP relay or as .eml files in a folder;
 * MakeMailCourier picks the folder when no relay host is configured. Both couriers check the
 * recipient with IsPlainMailAddress, build the message with Compose, and report failed
 * connections, sends and writes as a MailOutcome. The outcome's kind separates a mail that was
 * refused from one worth trying again. No connection or file stays open between two calls of
 * Deliver.
 */
#include "server/MailCourier.h"

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Net/MailMessage.h>
#include <Poco/Net/MailRecipient.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SMTPClientSession.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Path.h>
#include <Poco/Timespan.h>
#include <Poco/Timestamp.h>
#include <Poco/Timezone.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace varnok::server {

namespace {

// The mails' stamps are the server's local wall clock read as UTC (like every stored time).
Poco::DateTime LocalCalendar(int64_t stamp) { return Poco::DateTime(Poco::Timestamp(stamp)); }

void Compose(const MailRecord& mail, const std::string& from, Poco::Net::MailMessage& message) {
  message.setSender(from);
  message.addRecipient(Poco::Net::MailRecipient(Poco::Net::MailRecipient::PRIMARY_RECIPIENT, mail.recipient));
  message.setSubject(Poco::Net::MailMessage::encodeWord(mail.subject, "UTF-8"));
  // The stamp already holds local time, so the formatter only adds the zone: 14:00 in a zone two
  // hours ahead of UTC becomes 14:00 +0200.
  message.set("Date", Poco::DateTimeFormatter::format(LocalCalendar(mail.created),
                                                      Poco::DateTimeFormat::RFC1123_FORMAT,
                                                      Poco::Timezone::tzd()));
  // One identity per mail, so that a mail sent twice (a relay cut off after taking it) is
  // recognisably the same one.
  size_t at = from.rfind('@');
  // A sender without an '@' gets a fixed word as domain. One in angle brackets leaves a '>' at the
  // end, which would close the Message-ID too early.
  std::string domain = at == std::string::npos ? "varnok" : from.substr(at + 1);
  if (!domain.empty() && domain.back() == '>') domain.pop_back();
  message.set("Message-ID", "<varnok-" + std::to_string(mail.id) + "-" + std::to_string(mail.created) + "@" + domain + ">");
  message.set("MIME-Version", "1.0");
  message.setContentType("text/plain; charset=UTF-8");
  message.setContent(mail.body, Poco::Net::MailMessage::ENCODING_QUOTED_PRINTABLE);
}

// The SMTP status of a refusal: the exception's code when POCO set it, else the first
// three-digit 4xx/5xx number of its text.
int SmtpStatus(const Poco::Exception& e) {
  if (e.code() >= 400 && e.code() < 600) return e.code();
  const std::string text = e.displayText();
  for (size_t i = 0; i + 3 <= text.size(); ++i) {
    bool digits = std::isdigit(static_cast<unsigned char>(text[i])) && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                  std::isdigit(static_cast<unsigned char>(text[i + 2]));
    // Only a run of exactly three digits counts: 550 is taken, while 5501 or the 455 inside 1455
    // is passed over.
    bool alone = (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1]))) &&
                 (i + 3 == text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 3])));
    if (digits && alone && (text[i] == '4' || text[i] == '5')) return std::stoi(text.substr(i, 3));
  }
  return 0;
}

// Line breaks in a relay's answer become spaces, and a text over 200 bytes is cut there and given
// three dots, 203 bytes in all.
std::string OneLine(std::string text) {
  for (char& ch : text) {
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  }
  return text.size() > 200 ? text.substr(0, 200) + "..." : text;
}

class SmtpCourier final : public MailCourier {
 public:
  SmtpCourier(std::string host, uint16_t port, int64_t timeoutMicros, std::string from)
      : host_(std::move(host)), port_(port), timeout_(timeoutMicros), from_(std::move(from)) {}

  MailOutcome Deliver(const MailRecord& mail) override {
    // Checked before a connection is made. An address that fails here would fail on each later try
    // as well, hence Refused.
    if (!IsPlainMailAddress(mail.recipient)) {
      return {MailOutcome::Kind::Refused, "the recipient is not a plain e-mail address"};
    }
    Poco::Net::MailMessage message;
    Compose(mail, from_, message);
    std::unique_ptr<Poco::Net::SMTPClientSession> session;
    try {
      Poco::Net::StreamSocket socket;
      socket.connect(Poco::Net::SocketAddress(host_, port_), timeout_);
      session = std::make_unique<Poco::Net::SMTPClientSession>(socket);
      session->setTimeout(timeout_);
      // A failure up to this point comes before the message is handed over, so trying again cannot
      // send it twice.
      session->login();
    } catch (const Poco::Exception& e) {
      return {MailOutcome::Kind::RelayDown, OneLine(e.displayText())};
    }
    MailOutcome outcome;
    try {
      session->sendMessage(message);
    } catch (const Poco::Net::SMTPException& e) {
      // A 550 gives Refused, a 451 TryLater, and a text without a status (0) RelayDown.
      // SMTPException derives from Poco::Exception, so this handler has to stay ahead of the
      // general one.
      int status = SmtpStatus(e);
      outcome = {status >= 500 ? MailOutcome::Kind::Refused
                 : status >= 400 ? MailOutcome::Kind::TryLater
                                 : MailOutcome::Kind::RelayDown,
                 OneLine(e.displayText())};
    } catch (const Poco::Exception& e) {
      // Cut off in the middle: the relay may or may not hold it; sending again may send it
      // twice, which beats losing a password.
      return {MailOutcome::Kind::RelayDown, OneLine(e.displayText())};
    }
    try {
      session->close();
    } catch (const Poco::Exception&) {
      // The relay answered the message; a lost goodbye changes nothing.
    }
    return outcome;
  }

  MailState Delivered() const override { return MailState::Sent; }
  std::string Describe() const override { return "the relay " + host_ + ":" + std::to_string(port_); }

 private:
  std::string host_;
  uint16_t port_;
  Poco::Timespan timeout_;
  std::string from_;
};

// Writes each mail to a file of its own, under a name that depends only on the mail, so a repeated
// delivery replaces the earlier file.
class FolderCourier final : public MailCourier {
 public:
  // Trailing slashes are dropped, but a lone slash stays, so the root folder does not become an
  // empty path.
  FolderCourier(std::string folder, std::string from) : folder_(std::move(folder)), from_(std::move(from)) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  }

  MailOutcome Deliver(const MailRecord& mail) override {
    if (!IsPlainMailAddress(mail.recipient)) {
      return {MailOutcome::Kind::Refused, "the recipient is not a plain e-mail address"};
    }
    // The files hold passwords: the folder and each file are for the server's user alone.
    const std::string path = Poco::Path(folder_ + "/", MailFileName(mail)).toString();
    const std::string part = path + ".part";
    try {
      Poco::File(folder_).createDirectories();
      ::chmod(folder_.c_str(), 0700);
      {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        ::chmod(part.c_str(), 0600);
        WriteMailMessage(mail, from_, out);
        // A full disk may show only when the buffer is written out, so the flush has to come
        // before the test.
        out.flush();
        if (!out) throw Poco::WriteFileException(part);
      }
      // Whole or not at all: a reader never opens half a mail.
      Poco::File(part).renameTo(path);
    } catch (const Poco::Exception& e) {
      std::remove(part.c_str());
      return {MailOutcome::Kind::RelayDown, OneLine(e.displayText())};
    }
    return {MailOutcome::Kind::Delivered, path};
  }

  MailState Delivered() const override { return MailState::Written; }
  std::string Describe() const override { return "the folder " + folder_; }

 private:
  std::string folder_;
  std::string from_;
};

}  // namespace

// Asks for exactly one '@' with at least a byte on each side, and for no spaces, control
// characters or angle brackets, which could end the address or its header line early. Whether the
// domain exists is not looked at.
bool IsPlainMailAddress(const std::string& address) {
  size_t at = address.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= address.size()) return false;
  if (address.find('@', at + 1) != std::string::npos) return false;
  // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative
  // and fail the comparison with 0x20.
  for (unsigned char ch : address) {
    if (ch <= 0x20 || ch == 0x7f || ch == '<' || ch == '>') return false;
  }
  return true;
}

// Names sort by creation time, and the id separates mails of the same second: one with id 12 made
// at 14:07:09 gets a name ending in -140709-12.eml.
std::string MailFileName(const MailRecord& mail) {
  Poco::DateTime d = LocalCalendar(mail.created);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", d.year(), d.month(), d.day(), d.hour(),
                d.minute(), d.second());
  return std::string(stamp) + "-" + std::to_string(mail.id) + ".eml";
}

void WriteMailMessage(const MailRecord& mail, const std::string& from, std::ostream& out) {
  Poco::Net::MailMessage message;
  Compose(mail, from, message);
  message.write(out);
}

// The courier copies the settings it needs, so it does not depend on config after this call.
std::unique_ptr<MailCourier> MakeMailCourier(const ServerConfig& config) {
  if (config.mailRelayHost.empty()) return std::make_unique<FolderCourier>(config.MailDropFolder(), config.mailFrom);
  return std::make_unique<SmtpCourier>(config.mailRelayHost, config.mailRelayPort, config.mailRelayTimeoutMicros,
                                       config.mailFrom);
}

}  // namespace varnok::server
