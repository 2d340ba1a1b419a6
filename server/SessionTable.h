#pragma once
// Logged-in sessions and replay protection. A session is made by a login: a random 64-bit
// login key bound to the account and to the client's address. Requests that carry a key are
// matched by key, requests without one by the sender's address. Within a session a message
// number is executed at most once; a number older than the session's login, or older than the
// session's newest number by more than the replay window, is refused as a replay.
// The executed numbers and their replies live in memory only; what survives a restart is the
// session's newest executed number, and a restored session refuses it and every older one.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varnok::server {

struct ClientAddress {
  std::string host;
  uint16_t port = 0;
  bool operator<(const ClientAddress& o) const {
    return port != o.port ? port < o.port : host < o.host;
  }
  bool operator==(const ClientAddress& o) const { return port == o.port && host == o.host; }
};

struct Session {
  int64_t loginKey = 0;
  uint32_t userNo = 0;
  ClientAddress client;
  int socketIndex = 0;  // the server socket the client last talked to (pushes leave there)
  int64_t loginMsgNo = 0;
  int64_t newestMsgNo = 0;
  std::set<int64_t> executed;  // numbers executed within the replay window
  // For a session restored after a restart: the newest number it had executed before. That
  // one and all older ones may have run and their replies are gone, so they are refused.
  int64_t restoredNewestMsgNo = 0;
};

// What to do with a request's message number in a session.
enum class ReplayVerdict { Execute, Replay };

class SessionTable {
 public:
  explicit SessionTable(int64_t replayWindowMicros) : window_(replayWindowMicros) {}

  // Opens a session for the account at the client's address; any older session of the same
  // account, and any session at that address, is closed. Returns the closed sessions. The
  // newest number starts at the login's, or at restoredNewestMsgNo when that is later.
  std::vector<Session> Open(const Session& session);
  // Closes the session with that key (nothing when unknown).
  void Close(int64_t loginKey);

  // The session holding this key, or nullptr.
  Session* ByKey(int64_t loginKey);
  // The session of the client at this address, or nullptr.
  Session* ByAddress(const ClientAddress& client);

  // Decides a message number for the session and, on Execute, records it as executed.
  ReplayVerdict Admit(Session& session, int64_t msgNo);

  size_t Size() const { return byKey_.size(); }

 private:
  int64_t window_;
  std::map<int64_t, Session> byKey_;
  std::map<ClientAddress, int64_t> byAddress_;
};

}  // namespace varnok::server
