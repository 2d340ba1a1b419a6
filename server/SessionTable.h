#pragma once
// Logged-in sessions and replay protection, kept in storage so that every server process
// sharing the database sees the same sessions. A session is made by a login: a random 64-bit
// login key bound to the account and to the client's address. Requests that carry a key are
// matched by key (and move the session to the sender's address: the key is a bearer token
// that survives a change of address); requests without one by the sender's address alone.
// Forged source addresses remain a limit of that format: an address-only request is only as
// trustworthy as the network path, which is why idle sessions expire.
//
// Within a session a message number is executed at most once; a number at or below the
// session's floor (its login's number), or older than the session's newest number by more than
// the replay window, is refused as a replay. The executed numbers within the window are stored,
// so a copy sent to another process, or after a restart, is refused as well.
// A session not used for the idle time expires: it is gone for key and address alike.
//
// Anyone can put a session's address on a datagram, so a request without the key may not
// move the session's numbers further than its own client could: a client numbers its
// messages by its clock, so its next number is ahead of the session's newest by about the
// time since the session's last use. A number further ahead than that plus half the replay
// window is refused and changes nothing; within that bound the newest number moves by less
// than the window, so the client's own numbers stay fresh whatever a stranger sent.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Storage.h"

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
  // Numbers at or below it are refused: the login's number, or for a session stored before
  // executed numbers were kept, the newest number it had executed.
  int64_t floorMsgNo = 0;
  int64_t lastSeen = 0;  // server time of the last admitted request (the login to begin with)
};

// What to do with a request's message number in a session.
enum class ReplayVerdict { Execute, Replay };

// What admitting a request found.
enum class Admitted { Execute, NoSession, OtherAccount, Replay };

class SessionTable {
 public:
  SessionTable(Storage& storage, int64_t replayWindowMicros, int64_t idleMicros)
      : storage_(storage), window_(replayWindowMicros), idle_(idleMicros) {}

  // Opens a session for the account at the client's address at server time now; any older
  // session of the same account, and any session at that address, is closed. Returns the
  // closed sessions.
  std::vector<Session> Open(const Session& session, int64_t now);
  // Closes the session with that key (nothing when unknown).
  void Close(int64_t loginKey);

  // The live session holding this key; none when unknown or idle past the idle time.
  std::optional<Session> ByKey(int64_t loginKey, int64_t now);
  // The live session of the client at this address; none when unknown or idle.
  std::optional<Session> ByAddress(const ClientAddress& client, int64_t now);

  // Decides a message number for the session at server time now, as for a request without
  // the key, and on Execute stores it as executed together with the session's address,
  // socket and last use.
  ReplayVerdict Admit(Session& session, int64_t msgNo, int64_t now);
  // Admits a request in one step: the live session of the key (which must be userNo's) or,
  // with key 0, of the client's address (userNo 0: any account's), the number decided as by
  // Admit and on Execute stored with the session's new address, socket and use. session is
  // the session as it stands after.
  // With readAhead, read receives what those reads found, made with the admission.
  Admitted AdmitRequest(int64_t loginKey, uint32_t userNo, const ClientAddress& client,
                        int socketIndex, int64_t msgNo, int64_t now, Session& session,
                        const ReadAhead* readAhead = nullptr, ReadAheadRows* read = nullptr);
  // Stores msgNo as executed again after the transaction that admitted it was undone (the
  // request was refused: its number stays spent).
  void Spend(const Session& session, int64_t msgNo);

  // Deletes the sessions idle past the idle time; returns how many.
  int Sweep(int64_t now);

 private:
  std::optional<Session> Live(std::optional<SessionRecord> record, int64_t now);
  // How far a request without the key may run ahead of the time since the last use.
  int64_t AheadSlack() const { return window_ / 2; }
  void Store(const Session& s, int64_t previousNewest);

  Storage& storage_;
  int64_t window_;
  int64_t idle_;
};

}  // namespace varnok::server
