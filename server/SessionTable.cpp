#include "server/SessionTable.h"

#include <algorithm>

namespace varnok::server {

std::vector<Session> SessionTable::Open(const Session& session) {
  std::vector<Session> closed;
  for (auto it = byKey_.begin(); it != byKey_.end();) {
    if (it->second.userNo == session.userNo || it->second.client == session.client) {
      closed.push_back(it->second);
      auto a = byAddress_.find(it->second.client);
      if (a != byAddress_.end() && a->second == it->first) byAddress_.erase(a);
      it = byKey_.erase(it);
    } else {
      ++it;
    }
  }
  Session& s = byKey_[session.loginKey] = session;
  s.newestMsgNo = std::max(s.loginMsgNo, s.restoredNewestMsgNo);
  s.executed.insert(s.loginMsgNo);
  byAddress_[s.client] = s.loginKey;
  return closed;
}

void SessionTable::Close(int64_t loginKey) {
  auto it = byKey_.find(loginKey);
  if (it == byKey_.end()) return;
  auto a = byAddress_.find(it->second.client);
  if (a != byAddress_.end() && a->second == loginKey) byAddress_.erase(a);
  byKey_.erase(it);
}

Session* SessionTable::ByKey(int64_t loginKey) {
  auto it = byKey_.find(loginKey);
  return it == byKey_.end() ? nullptr : &it->second;
}

Session* SessionTable::ByAddress(const ClientAddress& client) {
  auto it = byAddress_.find(client);
  return it == byAddress_.end() ? nullptr : ByKey(it->second);
}

ReplayVerdict SessionTable::Admit(Session& s, int64_t msgNo) {
  // Numbers rise within a client's run but may arrive out of order under loss, so a number
  // somewhat older than the newest is still fresh; one seen before never runs twice.
  if (msgNo < s.loginMsgNo) return ReplayVerdict::Replay;
  // Across a restart nothing proves a number up to the stored newest unexecuted, and its
  // reply is lost: refusing it means a client that resends over a restart hears an error,
  // never a second execution.
  if (msgNo <= s.restoredNewestMsgNo) return ReplayVerdict::Replay;
  if (msgNo < s.newestMsgNo - window_) return ReplayVerdict::Replay;
  if (!s.executed.insert(msgNo).second) return ReplayVerdict::Replay;
  if (msgNo > s.newestMsgNo) {
    s.newestMsgNo = msgNo;
    // Numbers that fell out of the window are refused by the age rule; forget them.
    while (!s.executed.empty() && *s.executed.begin() < s.newestMsgNo - window_) {
      s.executed.erase(s.executed.begin());
    }
  }
  return ReplayVerdict::Execute;
}

}  // namespace varnok::server
