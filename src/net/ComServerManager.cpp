#include "net/ComServerManager.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/core/Deployment.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/ErrorReply.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/Helpers.h"

using varnok::net::AssemblyResult;
using varnok::net::PacketHeader;

namespace {

// Overrides the built-in manager while set. It is a plain pointer without a lock, so swap it while
// no other thread is asking for the instance.
ComServerManager* g_replacement = nullptr;

// How long an answer to a host check is awaited.
constexpr int64_t kHostCheckAnswerWindow = 60'000'000;

// Built on the first call and never deleted. If the settings cannot be read, the default idle time
// stays in force and the manager is still created.
ComServerManager* BuiltIn() {
  static ComServerManager* instance = [] {
    ComServerManager::Timing timing;
    try {
      timing.idleSleepMs = AppIni::getInstance()->ReceiveIdleSleepMs;
    } catch (const std::exception& e) {
      VLOG("AppIni unavailable, default idle time: %s", e.what());
    }
    auto link = std::make_shared<varnok::net::UdpDatagramLink>();
    return new ComServerManager(link, varnok::platform::RealClock::Shared(), timing);
  }();
  return instance;
}

}  // namespace

// Exceptions are caught inside the loop, so a failed pass is logged and the next one still runs.
// Poco::Exception derives from std::exception and must therefore be caught first to get its fuller
// text.
void ComServerThread::run() {
  while (manager_ && manager_->running()) {
    try {
      manager_->runReceivePass();
    } catch (const Poco::Exception& e) {
      VLOG("receive pass failed: %s", e.displayText().c_str());
    } catch (const std::exception& e) {
      VLOG("receive pass failed: %s", e.what());
    }
  }
}

ComServerManager* ComServerManager::getInstance() { return g_replacement ? g_replacement : BuiltIn(); }

namespace {

// A main-server reply decoded by AppIni points the transport's server socket at the server
// it names (the instance of the moment, as getInstance() gives it).
const bool kMainServerSinkSet = [] {
  AppIni::SetMainServerSink(
      [](const std::string& host, uint16_t port) { ComServerManager::getInstance()->MakeServerSocket(host, port); });
  return true;
}();

}  // namespace

// Returns the previous replacement so that the caller can put it back. Null restores the built-in
// manager; neither object is deleted here.
ComServerManager* ComServerManager::replaceInstance(ComServerManager* manager) {
  ComServerManager* old = g_replacement;
  g_replacement = manager;
  return old;
}

ComServerManager::ComServerManager(std::shared_ptr<varnok::net::DatagramLink> link,
                                   std::shared_ptr<varnok::platform::Clock> clock, Timing timing)
    : link_(std::move(link)), clock_(std::move(clock)), timing_(timing), runnable_(this) {
  recvBuffer_.resize(varnok::net::kMaxDatagram);
  std::string router = varnok::platform::Deployment::Shared().Text("server.router.host", "127.0.0.1");
  // The three router lists run in parallel: one index describes one router in all of them.
  RouterHosts.push_back(router);
  RouterPorts.push_back(RouterPort);
  RouterNames.push_back("MAIN");
  ServiceAddress = ABSocketAddress(router, ServicePort);
}

ComServerManager::~ComServerManager() { stopThread(); }

void ComServerManager::startThread() {
  // The flag is raised before the thread starts, because run() tests it at once and would
  // otherwise end immediately. A second call finds it raised and does nothing.
  if (running_.exchange(true)) return;
  VLOG("udp received thread start.");
  thread_.start(runnable_);
  VLOG("udp received thread started.");
}

void ComServerManager::stopThread() {
  // Only the call that lowers the flag goes on to join, so stopping twice, or without a start,
  // returns at once.
  if (!running_.exchange(false)) return;
  // One pass lasts a few tens of milliseconds; a second is ample.
  if (!thread_.tryJoin(2000)) {
    VLOG("receive thread did not stop within 2 s; waiting on");
    thread_.join();  // the manager must not go away under a running pass
  }
}

// ---- main thread ----

void ComServerManager::setComServerDelegate(ComServerManagerDelegateProtocol* d) {
  // The newest delegate goes to the front and is asked first, so it can consume an event before
  // older ones see it.
  if (d) delegates_.push_front(d);
}

void ComServerManager::resetComServerDelegate(ComServerManagerDelegateProtocol* d) {
  auto it = std::find(delegates_.begin(), delegates_.end(), d);
  if (it != delegates_.end()) delegates_.erase(it);
}

// The packet set is built before the lock is taken, so the pending list is blocked just for the
// append.
void ComServerManager::copySendMsg(JDMsgClass* message, const ABSocketAddress& address, int resends) {
  JDPacketPtr set(JDPacketClass::createData(message, address, resends));
  if (!set) {
    VLOG("--- ERROR : ALLOC nullptr cmd[%d] MsgNo[%lld] Resend[%d]", message ? message->Command : 0,
         static_cast<long long>(message ? message->MsgNo : 0), resends);
    return;
  }
  std::lock_guard<std::mutex> lock(pendingMutex_);
  pending_.push_back(set);
}

// Uses ServerSocket as it stands at this moment, so MakeServerSocket has to run before the first
// such message.
void ComServerManager::copySendMsg(JDMsgClass* message, int resends) { copySendMsg(message, ServerSocket, resends); }

void ComServerManager::SendAdminCheckMsgDNS(const std::string& host) {
  JDPacketPtr set(JDPacketClass::createSignal(varnok::net::kPacketHostCheck, GetLocalTimeStamp(),
                                              ABSocketAddress(host, HostCheckPort)));
  std::lock_guard<std::mutex> lock(pendingMutex_);
  // Signals join at the front, so they overtake messages still waiting in the pending list.
  pending_.push_front(set);
}

void ComServerManager::SendCheckMsg(const ABSocketAddress& address) {
  JDPacketPtr set(JDPacketClass::createSignal(varnok::net::kPacketCheck, GetLocalTimeStamp(), address));
  std::lock_guard<std::mutex> lock(pendingMutex_);
  pending_.push_front(set);
}

void ComServerManager::MakeRouterAddress() {
  if (RouterIndex < 0 || static_cast<size_t>(RouterIndex) >= RouterHosts.size()) RouterIndex = 0;
  if (RouterHosts.empty()) return;
  size_t i = static_cast<size_t>(RouterIndex);
  // A port list shorter than the host list is allowed: with three hosts, one port and index 2,
  // RouterPort is used.
  uint16_t port = i < RouterPorts.size() ? RouterPorts[i] : RouterPort;
  RouterAddress = ABSocketAddress(RouterHosts[i], port);
}

void ComServerManager::MakeServerSocket(const std::string& host, uint16_t port) {
  VLOG("MakeServerSocket %s:%d", host.c_str(), port);
  ServerSocket = ABSocketAddress(host, port);
}

// Moves at most one set per call. The pending lock is taken before the sending lock, and code
// needing both must keep that order to avoid a deadlock. If the sending list stays busy, the set
// remains at the head for the next call.
void ComServerManager::pushSendPacketReal() {
  std::lock_guard<std::mutex> lock(pendingMutex_);
  if (pending_.empty()) return;
  std::unique_lock<std::timed_mutex> sending(sendingMutex_, std::defer_lock);
  if (!sending.try_lock_for(LockWait())) {
    VLOG("pushSendPacketReal Poco::TimeoutException occur");
    return;
  }
  sending_.push_back(pending_.front());
  pending_.pop_front();
}

// Fetching and delivering an event take separate calls: one moves it to held_, the next delivers
// it. Three queued events therefore need six calls. Delivery happens before the event lock is
// taken, so delegates run without it and do not hold up the receive thread.
void ComServerManager::processEventFrame() {
  if (holding_) {
    Message event = std::move(held_);
    held_ = Message();
    // Cleared before the delivery, so an exception in a delegate or a nested call does not deliver
    // the same event twice.
    holding_ = false;
    deliver(event);
    return;
  }
  std::unique_lock<std::timed_mutex> lock(eventMutex_, std::defer_lock);
  if (!lock.try_lock_for(LockWait())) return;  // nothing taken, so nothing lost: next frame
  if (events_.empty()) return;
  held_ = std::move(events_.front());
  events_.pop_front();
  holding_ = true;
}

// Offers one event to the delegates in list order until one returns true. A delegate added by a
// callback is not in the copied list and first sees the next event.
void ComServerManager::deliver(const Message& event) {
  VLOG("--- [Recv] Cmd[%d] msgno[%lld] sender[%s:%d]", event.command, static_cast<long long>(event.msgNo),
       event.address.host.c_str(), event.address.port);
  // Callbacks may register or remove delegates; walk a copy and skip any removed meanwhile.
  const std::vector<ComServerManagerDelegateProtocol*> walk(delegates_.begin(), delegates_.end());
  JDMsgPtr held = event.msg;  // keeps the message alive even if a delegate drops its copy
  JDMsgClass* message = held.get();
  // A delegate may read the body and still decline it; the next one reads it from the start.
  const int startPosition = message ? message->Position : 0;
  const int startStatus = message ? message->Status : 0;
  for (ComServerManagerDelegateProtocol* d : walk) {
    if (std::find(delegates_.begin(), delegates_.end(), d) == delegates_.end()) continue;
    if (message) {
      message->Position = startPosition;
      message->Status = startStatus;
    }
    bool consumed = false;
    switch (event.kind) {
      case EventSuccess:
        consumed = d->onComSuccess(message, event.command, event.address, event.msgNo);
        break;
      case EventOk:
        consumed = d->onComRecvOk(message, event.command, event.address, event.msgNo);
        break;
      case EventError:
        consumed = d->onComError(message, event.command, event.value, event.msgNo);
        break;
      case EventCheck:
        consumed = d->onComCheck(event.address, event.msgNo);
        break;
      case EventProgress:
        d->onComProgress(event.command, event.value);  // every delegate sees progress
        break;
      default:
        // An unknown kind ends the walk, since no delegate has a callback for it.
        return;
    }
    if (consumed) return;
  }
}

size_t ComServerManager::PendingCount() const {
  std::lock_guard<std::mutex> lock(pendingMutex_);
  return pending_.size();
}

// Waits for the lock without a time limit, unlike the working paths, which give up after LockWait.
size_t ComServerManager::SendingCount() const {
  std::lock_guard<std::timed_mutex> lock(sendingMutex_);
  return sending_.size();
}

size_t ComServerManager::EventCount() const {
  std::lock_guard<std::timed_mutex> lock(eventMutex_);
  // Counts an event that has left the queue but still waits in held_, so zero means that nothing
  // is left to deliver from either place.
  return events_.size() + (holding_ ? 1 : 0);
}

// ---- receive thread ----

void ComServerManager::runReceivePass() {
  // Events left over from a busy queue go first, ahead of those this pass produces. Receiving
  // comes before sending, so an OK that has just arrived can settle its set before SendStep
  // decides on a resend.
  FlushEvents();
  const bool got = ReceiveOne();
  clock_->SleepMicros(int64_t{timing_.passSleepMs} * 1000);
  // A pass without a datagram sleeps longer to spare the processor. The settings are in
  // milliseconds and are widened to 64 bits before the conversion to microseconds.
  if (!got) clock_->SleepMicros(int64_t{timing_.idleSleepMs} * 1000);
  ProcessQueuedPackets();
  SendStep();
}

// Takes one datagram, which may carry several packets. Each piece is copied, because the next
// receive overwrites the shared buffer, and keeps the sender's address for the matching later on.
bool ComServerManager::ReceiveOne() {
  ABSocketAddress from;
  size_t n = link_->ReceiveFrom(recvBuffer_.data(), recvBuffer_.size(), from,
                                int64_t{timing_.receiveTimeoutMs} * 1000);
  if (n == 0) return false;
  VLOG("receiveFrom recv_len %d from[%s]", static_cast<int>(n), from.ToString().c_str());
  for (const auto& span : varnok::net::SplitDatagram(recvBuffer_.data(), n)) {
    ByteBufferPtr piece = ByteBuffer::copyOf(recvBuffer_.data() + span.offset, static_cast<int32_t>(span.size));
    received_.push_back(RecvMsgPtr(new RecvMsgClass(piece, from)));
  }
  return true;
}

void ComServerManager::ProcessQueuedPackets() {
  assembly_.Expire(clock_->NowMicros());
  // Every piece of the datagram is dealt with in this pass. One piece per pass would let a
  // single stray datagram (up to 512 pieces of two bytes) hold up the OKs and replies behind
  // it for many seconds, long enough for answered requests to time out.
  while (!received_.empty()) {
    RecvMsgPtr piece = received_.front();
    // Removed before it is processed: if processing throws, the next pass continues with the
    // following piece instead of failing on this one again.
    received_.pop_front();
    ProcessPacket(*piece);
  }
}

void ComServerManager::ProcessPacket(const RecvMsgClass& piece) {
  const uint8_t* data = piece.Buffer->data;
  const size_t size = static_cast<size_t>(piece.Buffer->len);
  PacketHeader h;
  int ret = varnok::net::ParsePacketHeader(data, size, h);
  if (ret != varnok::net::kPacketSound) {
    VLOG("ParseHeader Error ret %d len = %d", ret, static_cast<int>(size));
    return;
  }
  switch (h.kind) {
    case varnok::net::kPacketData: {
      ByteBufferPtr whole;
      AssemblyResult r = assembly_.Add(h, data + varnok::net::kPacketHeaderSize,
                                       size - varnok::net::kPacketHeaderSize, piece.From, clock_->NowMicros(), whole);
      if (r == AssemblyResult::Rejected) {
        VLOG("part %d/%d of msgno %lld rejected", h.index, h.count, static_cast<long long>(h.msgNo));
        // A rejected part gets no OK, so the sender does not count it as delivered.
        return;
      }
      // Every part that arrives is acknowledged, repeats included: the OK of the first copy
      // may have been lost, and without a new one the sender resends until it gives up.
      SendOk(h, piece.From);
      if (r == AssemblyResult::Complete) ProcessRecvMsg(whole, piece.From);
      return;
    }
    case varnok::net::kPacketOk:
      MarkAck(h, piece.From);
      // An OK shows that the other side can be reached, so both timeout counters restart, even
      // when the OK matches no set in the list.
      sendTimeOutCount_ = 0;
      timeOutPassCount_ = 0;
      return;
    case varnok::net::kPacketHostCheck: {
      // The answer names the address the checked host is reached at, so only an answer to a
      // check of ours counts: it must echo the number that check carried.
      auto asked = hostChecks_.find(h.msgNo);
      if (asked == hostChecks_.end() || clock_->NowMicros() - asked->second > kHostCheckAnswerWindow) {
        VLOG("host check answer %lld from %s matches no check sent; dropped", static_cast<long long>(h.msgNo),
             piece.From.ToString().c_str());
        return;
      }
      // One check yields at most one event: a second answer with the same number no longer finds
      // an entry.
      hostChecks_.erase(asked);
      Message event;
      event.kind = EventCheck;
      event.msgNo = h.msgNo;
      event.address = piece.From;
      PostEvent(std::move(event));
      return;
    }
    default:
      return;
  }
}

void ComServerManager::SendOk(const PacketHeader& h, const ABSocketAddress& to) {
  ByteBufferPtr ok = varnok::net::BuildOkPacket(h);
  SendNow(*ok, to);
}

// The result of the send is not examined. A lost data part is covered by the resends that Decide
// orders, and a lost OK by the peer repeating its part.
void ComServerManager::SendNow(const ByteBuffer& datagram, const ABSocketAddress& to) {
  link_->SendTo(datagram.data, static_cast<size_t>(datagram.len), to);
}

void ComServerManager::ProcessRecvMsg(ByteBufferPtr bytes, const ABSocketAddress& from) {
  JDMsgPtr msg(JDMsgClass::create(bytes.get(), from));
  msg->ParseHeader();
  if (msg->Status < 0) {
    VLOG("ProcessRecvMsg ParseHeader error %d", msg->Status);
    return;
  }
  // Only a message whose digest checked out is remembered, so a forged copy cannot make the
  // real one look like a duplicate.
  if (recent_.SeenOrAdd(msg->Bytes())) {
    VLOG("double msgno %lld length = %d", static_cast<long long>(msg->MsgNo), msg->Length);
    return;
  }
  // The first copy of a reply proves its request arrived. A repeated copy removes nothing:
  // on an answering side a late repeat of a request would otherwise cancel its own reply.
  RemoveSet(msg->MsgNo, from);
  Message event;
  event.msgNo = msg->MsgNo;
  event.address = from;
  if (varnok::net::Command::IsErrorReply(msg->Command)) {
    event.kind = EventError;
    // Only the command and the code: the screen that hears the refusal reads what follows.
    try {
      varnok::wire::WireReader in(*msg);
      const varnok::wire::ErrorReply head = varnok::wire::ErrorReply::ReadHead(in);
      event.command = head.command;
      event.value = head.code;
    } catch (const varnok::wire::WireError&) {
      VLOG("error reply msgno %lld too short", static_cast<long long>(msg->MsgNo));
      event.command = 0;
      event.value = JDMsgClass::ErrReadPastEnd;
    }
  } else {
    event.kind = EventSuccess;
    event.command = msg->Command;
  }
  event.msg = msg;
  PostEvent(std::move(event));
}

// Ends the resending of a request once its reply is in. Both number and address must match, so a
// reply from elsewhere does not cancel it. When the list is busy the removal is noted, and
// ApplyDeferred carries it out later.
void ComServerManager::RemoveSet(int64_t msgNo, const ABSocketAddress& from) {
  std::unique_lock<std::timed_mutex> lock(sendingMutex_, std::defer_lock);
  if (!lock.try_lock_for(LockWait())) {
    VLOG("sending list busy; reply msgno %lld noted", static_cast<long long>(msgNo));
    Deferred d;
    d.header.msgNo = msgNo;
    d.from = from;
    deferred_.push_back(d);
    return;
  }
  for (auto it = sending_.begin(); it != sending_.end(); ++it) {
    if ((*it)->Matches(msgNo, from)) {
      sending_.erase(it);
      return;
    }
  }
}

void ComServerManager::MarkAck(const PacketHeader& h, const ABSocketAddress& from) {
  std::unique_lock<std::timed_mutex> lock(sendingMutex_, std::defer_lock);
  if (!lock.try_lock_for(LockWait())) {
    VLOG("sending list busy; OK msgno %lld noted", static_cast<long long>(h.msgNo));
    // The whole header is kept, because the part index and count are needed when the OK is applied
    // later.
    deferred_.push_back(Deferred{true, h, from});
    return;
  }
  for (auto it = sending_.begin(); it != sending_.end(); ++it) {
    JDPacketClass& set = **it;
    if (!set.Matches(h.msgNo, from)) continue;
    if (set.Kind != varnok::net::kPacketData) {
      sending_.erase(it);
      return;
    }
    // Until MarkAck returns true, the OK is just recorded in the set and no event is posted.
    if (!set.MarkAck(h.index, h.count)) return;
    Message event;
    event.kind = EventOk;
    event.command = set.Command;
    event.msgNo = set.MsgNo;
    event.address = set.Address();
    event.msg = set.Msg;
    // Posted while the sending lock is held, so the event lock is always taken second here. Taking
    // the two in the opposite order elsewhere could deadlock.
    PostEvent(std::move(event));
    // A set with Keep stays listed after its OK, until RemoveSet sees the reply or a timeout takes
    // it out. Other sets are finished here.
    if (!set.Keep) sending_.erase(it);
    return;
  }
}

// Replays, in order of arrival, the replies and OKs that met a busy list. A note without ack
// removes its set as RemoveSet would; one with ack acts like MarkAck. A note that matches nothing
// is dropped.
void ComServerManager::ApplyDeferred() {
  // Called with the sending-list lock held.
  while (!deferred_.empty()) {
    Deferred d = deferred_.front();
    deferred_.pop_front();
    for (auto it = sending_.begin(); it != sending_.end(); ++it) {
      JDPacketClass& set = **it;
      if (!set.Matches(d.header.msgNo, d.from)) continue;
      if (!d.ack || set.Kind != varnok::net::kPacketData) {
        sending_.erase(it);
      } else if (set.MarkAck(d.header.index, d.header.count)) {
        Message event;
        event.kind = EventOk;
        event.command = set.Command;
        event.msgNo = set.MsgNo;
        event.address = set.Address();
        event.msg = set.Msg;
        PostEvent(std::move(event));
        if (!set.Keep) sending_.erase(it);
      }
      // Leaves the list right after the first match; the erase above may have made the iterator
      // invalid.
      break;
    }
  }
}

// Handles at most one set per pass, the first in the list that does not have to wait, and sends at
// most one datagram. A message in three parts therefore needs at least three passes.
void ComServerManager::SendStep() {
  std::unique_lock<std::timed_mutex> lock(sendingMutex_, std::defer_lock);
  if (!lock.try_lock_for(LockWait())) {
    VLOG("sending list busy; send step skipped");
    return;
  }
  // Runs before any decision, so a set already answered is neither sent again nor reported as
  // timed out.
  ApplyDeferred();
  const int64_t now = clock_->NowMicros();
  for (auto it = sending_.begin(); it != sending_.end(); ++it) {
    // This handle keeps the set alive after it is erased from the list and after the lock is
    // released.
    JDPacketPtr set = *it;
    SendDecision decision = set->Decide(now);
    if (decision == SendDecision::Wait) continue;
    if (decision == SendDecision::TimedOut || decision == SendDecision::Expired) {
      sending_.erase(it);
      PostTimeout(*set, decision == SendDecision::Expired);
      return;
    }
    if (!set->Sent && set->Kind == varnok::net::kPacketData) {
      // OKs and replies come from the address, not the name: match them against that.
      ABSocketAddress to = link_->Canonical(set->Address());
      set->Host = to.host;
      set->Port = to.port;
    }
    // Read before NextDatagram, which may move the part number on; the value is used for the log
    // line.
    const int16_t part = set->PassOpen ? set->NextPart : 0;
    ByteBufferPtr datagram = set->NextDatagram(now);
    // Signals are sent once and leave the list straight away; only data sets remain for resends.
    if (set->Kind != varnok::net::kPacketData) sending_.erase(it);
    // The network call runs without the lock, so the main thread can add sets meanwhile. The
    // iterator must not be used from here on.
    lock.unlock();
    if (set->Kind == varnok::net::kPacketHostCheck) NoteHostCheck(set->MsgNo, now);
    if (!datagram) return;
    VLOG("--- [Send] : cmd[%d] MsgNo[%lld] Packet[%d] n[%d] [%s]", set->Command, static_cast<long long>(set->MsgNo),
         part, set->PassesSent, set->Address().ToString().c_str());
    SendNow(*datagram, set->Address());
    return;
  }
}

// Remembers when a host check went out, so that its answer can be recognised by number. Older
// entries are cleared first, or unanswered checks would pile up. The window is 60,000,000
// microseconds, which is 60 seconds; an entry exactly that old is still kept.
void ComServerManager::NoteHostCheck(int64_t stamp, int64_t now) {
  for (auto it = hostChecks_.begin(); it != hostChecks_.end();) {
    it = now - it->second > kHostCheckAnswerWindow ? hostChecks_.erase(it) : std::next(it);
  }
  hostChecks_[stamp] = now;
}

// Grades timeouts by how many have occurred without an OK in between. Numbers 1 to 19 give
// ErrTimedOut, and the 20th gives ErrTimedOutMany and restarts the count. After three such rounds
// timeOutPassCount_ is 3, so the 61st gives ErrTimedOutRepeated and clears it. An expired set has
// its own code and leaves both counters alone.
void ComServerManager::PostTimeout(const JDPacketClass& set, bool expired) {
  int code = ErrExpired;
  if (!expired) {
    ++sendTimeOutCount_;
    VLOG("_SendTimeOutCount %d", sendTimeOutCount_);
    if (timeOutPassCount_ > 2) {
      timeOutPassCount_ = 0;
      code = ErrTimedOutRepeated;
    } else if (sendTimeOutCount_ >= 20) {
      ++timeOutPassCount_;
      sendTimeOutCount_ = 0;
      code = ErrTimedOutMany;
    } else {
      code = ErrTimedOut;
    }
  }
  Message event;
  event.kind = EventError;
  event.command = set.Command;
  event.value = code;
  event.msgNo = set.MsgNo;
  event.address = set.Address();
  event.msg = set.Msg;
  PostEvent(std::move(event));
}

// New events queue behind those still unposted, so the order holds even after a busy lock.
void ComServerManager::PostEvent(Message event) {
  unposted_.push_back(std::move(event));
  FlushEvents();
}

void ComServerManager::FlushEvents() {
  if (unposted_.empty()) return;
  std::unique_lock<std::timed_mutex> lock(eventMutex_, std::defer_lock);
  if (!lock.try_lock_for(LockWait())) {
    // Kept, in order, for the next pass: an event is never dropped for a busy lock.
    VLOG("event queue busy; %d event(s) kept", static_cast<int>(unposted_.size()));
    return;
  }
  // The whole backlog moves under one hold of the lock.
  while (!unposted_.empty()) {
    events_.push_back(std::move(unposted_.front()));
    unposted_.pop_front();
  }
}

// ---- free send functions ----

void SendMsgToMainServer(JDMsgClass* message, int resends) {
  VLOG("SendMsgToServer");
  ComServerManager::getInstance()->copySendMsg(message, resends);
}

void SendMsgToServer(JDMsgClass* message, int resends) {
  VLOG("SendMsgToServer");
  ComServerManager::getInstance()->copySendMsg(message, resends);
}

// For a chosen address instead of ServerSocket, with the resend argument fixed at 3.
void SendMsgToServer(JDMsgClass* message, const ABSocketAddress& address) {
  ComServerManager::getInstance()->copySendMsg(message, address, 3);
}
