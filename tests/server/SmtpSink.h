#pragma once
// A small SMTP relay for the tests, on 127.0.0.1 at an ephemeral port: it serves one client
// at a time, keeps every message it accepts, answers recipients as a test tells it, and
// stops by itself (at destruction, or a minute after it started at the latest).
//
// It can start "down": the port is then held (bound) but not listened on, so that every
// connection is refused as by a relay that is not running, until Up().
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnok::server::testkit {

class SmtpSink {
 public:
  struct Message {
    std::string from;             // the MAIL FROM address
    std::vector<std::string> to;  // the RCPT TO addresses
    std::string data;             // the message as sent after DATA, dot-stuffing undone
  };

  explicit SmtpSink(bool up = true) {
    server_.bind(Poco::Net::SocketAddress("127.0.0.1", 0), true);
    if (up) Up();
  }
  ~SmtpSink() { Stop(); }

  uint16_t Port() const { return server_.address().port(); }

  // Starts answering on the port.
  void Up() {
    server_.listen(16);
    thread_ = std::thread([this] { Serve(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  // RCPT TO for an address containing `part` is answered `answer` (e.g. "550 no such user")
  // the next `times` times (-1: always) instead of 250.
  void AnswerRecipient(const std::string& part, const std::string& answer, int times = -1) {
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.push_back({part, answer, times});
  }

  // Waits until at least n messages are in, at most `bound`; true when they are.
  bool AwaitMessages(size_t n, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, bound, [&] { return messages_.size() >= n; });
  }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  // Connections accepted so far.
  int Connections() const { return connections_.load(); }

 private:
  struct Rule {
    std::string part;
    std::string answer;
    int times;
  };

  void Serve() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      if (!server_.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ)) continue;
      Poco::Net::StreamSocket client = server_.acceptConnection();
      ++connections_;
      try {
        Talk(client);
      } catch (const Poco::Exception&) {
        // The client went away; the next one is served.
      }
    }
  }

  // One line without its CR LF; false when the client is gone or silent.
  bool ReadLine(Poco::Net::StreamSocket& s, std::string& line) {
    for (;;) {
      size_t eol = buffer_.find("\r\n");
      if (eol != std::string::npos) {
        line = buffer_.substr(0, eol);
        buffer_.erase(0, eol + 2);
        return true;
      }
      char chunk[1024];
      int n = s.receiveBytes(chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  static void Say(Poco::Net::StreamSocket& s, const std::string& line) {
    std::string out = line + "\r\n";
    s.sendBytes(out.data(), static_cast<int>(out.size()));
  }

  static std::string Address(const std::string& arg) {
    size_t open = arg.find('<'), close = arg.rfind('>');
    return open == std::string::npos || close == std::string::npos ? arg : arg.substr(open + 1, close - open - 1);
  }

  std::string RecipientAnswer(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& rule : rules_) {
      if (rule.times == 0 || address.find(rule.part) == std::string::npos) continue;
      if (rule.times > 0) --rule.times;
      return rule.answer;
    }
    return "250 ok";
  }

  void Talk(Poco::Net::StreamSocket& s) {
    s.setReceiveTimeout(Poco::Timespan(5, 0));
    buffer_.clear();
    Say(s, "220 sink.test ESMTP ready");
    Message message;
    std::string line;
    while (!stop_ && ReadLine(s, line)) {
      std::string verb = line.substr(0, 4);
      for (char& ch : verb) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (verb == "EHLO") {
        Say(s, "250-sink.test");
        Say(s, "250 8BITMIME");
      } else if (verb == "HELO" || verb == "RSET" || verb == "NOOP") {
        Say(s, "250 ok");
      } else if (verb == "MAIL") {
        message = Message{Address(line), {}, {}};
        Say(s, "250 ok");
      } else if (verb == "RCPT") {
        std::string answer = RecipientAnswer(Address(line));
        if (answer.rfind("250", 0) == 0) message.to.push_back(Address(line));
        Say(s, answer);
      } else if (verb == "DATA") {
        if (message.to.empty()) {
          Say(s, "554 no valid recipients");
          continue;
        }
        Say(s, "354 go on");
        std::string data;
        while (ReadLine(s, line) && line != ".") {
          data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
        }
        message.data = data;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          messages_.push_back(message);
        }
        arrived_.notify_all();
        Say(s, "250 queued");
      } else if (verb == "QUIT") {
        Say(s, "221 bye");
        return;
      } else {
        Say(s, "502 not here");
      }
    }
  }

  Poco::Net::ServerSocket server_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::string buffer_;  // the serving thread's
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Message> messages_;
  std::vector<Rule> rules_;
};

}  // namespace varnok::server::testkit
