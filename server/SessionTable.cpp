/*
 * Applies the session rules between callers and a Storage that holds the rows; a Session handed
 * out here is a copy that goes stale once another process changes its row. Open replaces the
 * sessions an account or address had, Live filters what the lookups find by the idle time, and
 * Admit and AdmitRequest decide a message number and record it with the session's use. Admit works
 * from the caller's Session in several storage calls; AdmitRequest leaves the decision to storage
 * and sorts the answer into a verdict.
 */
#include "server/SessionTable.h"

#include <algorithm>

namespace varnok::server {

namespace {

Session FromRecord(const SessionRecord& r) {
  Session s;
  s.loginKey = r.loginKey;
  s.userNo = r.userNo;
  s.client = {r.host, r.port};
  s.socketIndex = r.socketIndex;
  s.loginMsgNo = r.loginMsgNo;
  // A stored newest or floor below the login's number is lifted to it, so the login's own message
  // counts as spent.
  s.newestMsgNo = std::max(r.newestMsgNo, r.loginMsgNo);
  s.floorMsgNo = std::max(r.floorMsgNo, r.loginMsgNo);
  s.lastSeen = r.lastSeen;
  return s;
}

SessionRecord ToRecord(const Session& s, int64_t created) {
  SessionRecord r;
  r.loginKey = s.loginKey;
  r.userNo = s.userNo;
  r.host = s.client.host;
  r.port = s.client.port;
  r.loginMsgNo = s.loginMsgNo;
  r.created = created;
  r.newestMsgNo = s.newestMsgNo;
  r.lastSeen = s.lastSeen;
  r.floorMsgNo = s.floorMsgNo;
  r.socketIndex = s.socketIndex;
  return r;
}

}  // namespace

std::vector<Session> SessionTable::Open(const Session& session, int64_t now) {
  std::vector<Session> closed;
  for (const auto& old : storage_.FindSessionsOf(session.userNo, session.client.host,
                                                 session.client.port)) {
    // A session stored again under the same key keeps its executed numbers; DeleteSession would
    // drop them.
    if (old.loginKey == session.loginKey) continue;
    storage_.DeleteSession(old.loginKey);
    // An expired session is gone already; nobody is told about it.
    if (idle_ <= 0 || now - old.lastSeen <= idle_) closed.push_back(FromRecord(old));
  }
  Session s = session;
  s.newestMsgNo = std::max(s.loginMsgNo, s.newestMsgNo);
  s.floorMsgNo = std::max(s.loginMsgNo, s.floorMsgNo);
  s.lastSeen = now;
  storage_.PutSession(ToRecord(s, now));
  return closed;
}

void SessionTable::Close(int64_t loginKey) { storage_.DeleteSession(loginKey); }

std::optional<Session> SessionTable::Live(std::optional<SessionRecord> record, int64_t now) {
  if (!record) return std::nullopt;
  if (idle_ > 0 && now - record->lastSeen > idle_) return std::nullopt;
  return FromRecord(*record);
}

std::optional<Session> SessionTable::ByKey(int64_t loginKey, int64_t now) {
  return Live(storage_.FindSession(loginKey), now);
}

std::optional<Session> SessionTable::ByAddress(const ClientAddress& client, int64_t now) {
  return Live(storage_.FindSessionAt(client.host, client.port), now);
}

ReplayVerdict SessionTable::Admit(Session& s, int64_t msgNo, int64_t now) {
  // Numbers rise within a client's run but may arrive out of order under loss, so a number
  // somewhat older than the newest is still fresh; one seen before never runs twice.
  if (msgNo <= s.floorMsgNo) return ReplayVerdict::Replay;
  if (msgNo < s.newestMsgNo - window_) return ReplayVerdict::Replay;
  // With a window of 60 s the slack is 30 s: a request 10 s after the last use may run at most 40
  // s ahead of the newest number. A clock behind lastSeen counts as no time passed.
  if (msgNo > s.newestMsgNo + std::max<int64_t>(now - s.lastSeen, 0) + AheadSlack()) {
    return ReplayVerdict::Replay;
  }
  if (!storage_.MarkExecuted(s.loginKey, msgNo)) return ReplayVerdict::Replay;
  int64_t previous = s.newestMsgNo;
  s.newestMsgNo = std::max(s.newestMsgNo, msgNo);
  s.lastSeen = std::max(s.lastSeen, now);
  Store(s, previous);
  return ReplayVerdict::Execute;
}

Admitted SessionTable::AdmitRequest(int64_t loginKey, uint32_t userNo, const ClientAddress& client,
                                    int socketIndex, int64_t msgNo, int64_t now, Session& session,
                                    const ReadAhead* readAhead, ReadAheadRows* read) {
  AdmitQuery q;
  q.loginKey = loginKey;
  q.host = client.host;
  q.port = client.port;
  q.socketIndex = socketIndex;
  q.msgNo = msgNo;
  q.now = now;
  if (idle_ > 0) q.liveSince = now - idle_;
  q.anyAccount = loginKey == 0 && userNo == 0;
  q.userNo = userNo;
  q.window = window_;
  if (loginKey == 0) q.aheadSlack = AheadSlack();
  if (readAhead != nullptr) q.readAhead = *readAhead;
  Admission a = storage_.AdmitRequest(q);
  // Storage returns the session even when it refused the number; checking in this order lets the
  // caller tell an expired session or a wrong account from a replay.
  auto live = Live(a.session, now);
  if (!live) return Admitted::NoSession;
  if (!q.anyAccount && live->userNo != userNo) return Admitted::OtherAccount;
  if (!a.executed) return Admitted::Replay;
  session = *live;
  session.client = client;
  session.socketIndex = socketIndex;
  session.newestMsgNo = std::max(session.newestMsgNo, msgNo);
  session.lastSeen = std::max(session.lastSeen, now);
  if (read != nullptr && a.read) *read = std::move(*a.read);
  return Admitted::Execute;
}

void SessionTable::Spend(const Session& s, int64_t msgNo) {
  if (!storage_.MarkExecuted(s.loginKey, msgNo)) return;
  Store(s, s.newestMsgNo);
}

void SessionTable::Store(const Session& s, int64_t previousNewest) {
  // Numbers that fell out of the window are refused by the age rule; they are forgotten a
  // window at a time rather than on every request.
  int64_t prune = 0;
  // With a window of 100, going from 295 to 310 crosses a multiple (2 becomes 3) and prunes below
  // 210.
  if (window_ > 0 && s.newestMsgNo / window_ != previousNewest / window_) {
    prune = s.newestMsgNo - window_;
  }
  // created is passed as 0 because TouchSession does not write that column.
  storage_.TouchSession(ToRecord(s, 0), prune);
}

int SessionTable::Sweep(int64_t now) {
  if (idle_ <= 0) return 0;
  return storage_.DeleteIdleSessions(now - idle_);
}

}  // namespace varnok::server
