#include "server/UdpServer.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketAddress.h>

#include <algorithm>
#include <cstring>

#include "platform/core/Log.h"
#include "server/ConflictRetry.h"

namespace varnok::server {

namespace {
constexpr int64_t kSenderIdleMicros = 10LL * 60 * 1000000;
constexpr int64_t kExpireEveryMicros = 1000000;
constexpr int64_t kDropSummaryMicros = 10000000;
constexpr size_t kSummarySenders = 1000;
constexpr size_t kMaxOutgoing = 50000;
constexpr int64_t kSweepEveryMicros = 60LL * 1000000;

net::AssemblyLimits AssemblyLimitsOf(const ServerConfig& c) {
  net::AssemblyLimits l;
  l.maxParts = c.maxMessageBytes / net::kMaxPayload + 1;
  l.maxPerSender = static_cast<size_t>(c.assemblyPerSender);
  l.maxBytes = static_cast<size_t>(c.assemblyBytes);
  // Entries are bounded by bytes; this only keeps the bookkeeping of tiny ones in check.
  l.maxEntries = l.maxBytes / (net::AssemblyTable::kEntryOverhead + net::AssemblyTable::kPartOverhead);
  l.maxAgeMicros = c.assemblyMicros;
  l.logParts = false;  // anyone can send parts; the drop summary speaks for them
  return l;
}
}  // namespace

UdpServer::UdpServer(const ServerConfig& config, CommandTable& table,
                     std::shared_ptr<platform::Clock> clock, Storage* storage,
                     const PasswordHasher* hasher, int workers)
    : config_(config), table_(table), clock_(std::move(clock)), storage_(storage),
      assembly_(AssemblyLimitsOf(config)), buffer_(65536) {
  if (hasher != nullptr) {
    wake_ = std::make_unique<Poco::Net::DatagramSocket>(
        Poco::Net::SocketAddress("127.0.0.1", 0), false);
    wake_->setBlocking(false);
    wakeSender_ = std::make_unique<Poco::Net::DatagramSocket>(
        Poco::Net::SocketAddress("127.0.0.1", 0), false);
    Poco::Net::SocketAddress target = wake_->address();
    int threads = workers > 0 ? workers : config_.PasswordWorkerCount();
    pool_ = std::make_unique<PasswordPool>(*hasher, threads, [this, target] {
      // One wake-up datagram at a time is enough: the loop takes every finished job.
      if (wakeSent_.exchange(true)) return;
      try {
        uint8_t byte = 1;
        wakeSender_->sendTo(&byte, 1, target);
      } catch (const Poco::Exception&) {
        // The loop finds the answers on its next pass all the same.
      }
    });
  }
}

UdpServer::~UdpServer() { pool_.reset(); }

void UdpServer::Bind(int loopIndex) {
  std::vector<uint16_t> ports = {config_.servicePort, config_.routerPort, config_.hostCheckPort};
  for (int i = 0; i < config_.mainPortCount; ++i) {
    int port = config_.mainPort + loopIndex * config_.mainPortCount + i;
    if (config_.mainPort != 0 && port > 65535) {
      throw Poco::InvalidArgumentException("main port beyond 65535 for loop " +
                                           std::to_string(loopIndex));
    }
    ports.push_back(config_.mainPort == 0 ? 0 : static_cast<uint16_t>(port));
  }
  sockets_.clear();
  for (size_t i = 0; i < ports.size(); ++i) {
    if (loopIndex > 0 && i < 3) {
      sockets_.push_back(nullptr);  // loop 0 serves the directory ports
      continue;
    }
    std::unique_ptr<Poco::Net::DatagramSocket> s;
    try {
      s = std::make_unique<Poco::Net::DatagramSocket>(Poco::Net::SocketAddress(config_.bindHost, ports[i]), false);
    } catch (const Poco::Exception& e) {
      // Say which port failed and why (Poco's own text names neither the role nor the errno).
      static const char* const kRoles[] = {"service", "router", "host-check"};
      const std::string role = i < 3 ? kRoles[i] : "main";
      throw Poco::Net::NetException("cannot bind the " + role + " port " + config_.bindHost + ":" +
                                        std::to_string(ports[i]) + ": " + e.message() +
                                        (e.code() ? " (errno " + std::to_string(e.code()) + ")" : ""),
                                    e.code());
    }
    s->setBlocking(false);
    s->setReceiveBufferSize(4 << 20);
    sockets_.push_back(std::move(s));
  }
  table_.SetMainPorts(MainPorts());
}

uint16_t UdpServer::Port(size_t index) const {
  return index < sockets_.size() && sockets_[index] ? sockets_[index]->address().port() : 0;
}

std::vector<uint16_t> UdpServer::MainPorts() const {
  std::vector<uint16_t> out;
  for (size_t i = 3; i < sockets_.size(); ++i) out.push_back(Port(i));
  return out;
}

void UdpServer::Run(const std::atomic<bool>& stop) {
  while (!stop.load()) RunOnce(20000);
}

void UdpServer::RunOnce(int64_t timeoutMicros) {
  Poco::Net::Socket::SocketList readable, writable, failed;
  for (auto& s : sockets_) {
    if (s) readable.push_back(*s);
  }
  if (wake_) readable.push_back(*wake_);
  int ready = 0;
  try {
    ready = Poco::Net::Socket::select(readable, writable, failed, Poco::Timespan(timeoutMicros));
  } catch (const Poco::Exception& e) {
    if (Loggable("select failed")) VLOG("select failed: %s", e.displayText().c_str());
  }
  if (pool_) TakeFinishedPasswordWork();
  if (ready > 0) {
    for (size_t i = 0; i < sockets_.size(); ++i) {
      if (!sockets_[i]) continue;
      for (const auto& r : readable) {
        if (r == *sockets_[i]) {
          Receive(i);
          break;
        }
      }
    }
  }
  Step();
}

void UdpServer::Step() {
  if (!batch_.empty()) RunBatch();
  Resend();
  int64_t now = clock_->NowMicros();
  if (now - lastExpire_ >= kExpireEveryMicros) {
    lastExpire_ = now;
    Expire();
  }
  if (now - lastSweep_ >= kSweepEveryMicros) {
    lastSweep_ = now;
    table_.Sweep();
  }
  if (drops_.count > 0 && now - drops_.since >= kDropSummaryMicros) LogDropped(now);
  // Lines held back in a flood are counted as soon as their second is over.
  auto tell = [](const std::string& kind, int64_t count) {
    VLOG("%lld more \"%s\" lines held back", static_cast<long long>(count), kind.c_str());
  };
  logThrottle_.Flush(now, tell);
  table_.FlushHeldLogLines();
}

bool UdpServer::Loggable(const char* kind) {
  int64_t heldBack = 0;
  bool admitted = logThrottle_.Admit(kind, clock_->NowMicros(), heldBack);
  if (heldBack > 0) VLOG("%lld more \"%s\" lines held back", static_cast<long long>(heldBack), kind);
  return admitted;
}

void UdpServer::TakeFinishedPasswordWork() {
  // The flag is cleared before the socket is drained and the results taken, so a job that
  // finishes after this sends a new wake-up.
  wakeSent_ = false;
  uint8_t byte[16];
  Poco::Net::SocketAddress from;
  try {
    while (wake_->receiveFrom(byte, sizeof byte, from) > 0) {
    }
  } catch (const Poco::Exception&) {
    // drained
  }
  for (auto& done : pool_->Finished()) {
    auto tag = waitingTags_.find(done.tag);
    if (tag == waitingTags_.end()) continue;
    auto w = waiting_.find(tag->second);
    waitingTags_.erase(tag);
    if (w == waiting_.end()) continue;
    Waiting waiting = std::move(w->second);
    waiting_.erase(w);
    waiting.request.answers->Merge(done.answers);
    // The request first, then what its sender sent meanwhile; if it needs more work, those
    // are held again behind it.
    batch_.push_back(std::move(waiting.request));
    for (auto& held : waiting.held) batch_.push_back(std::move(held));
  }
}

void UdpServer::Receive(size_t socketIndex) {
  // Drain what is queued on this socket, bounded so one busy socket cannot starve the rest.
  for (int round = 0; round < 256; ++round) {
    Poco::Net::SocketAddress sender;
    int n = 0;
    try {
      n = sockets_[socketIndex]->receiveFrom(buffer_.data(), static_cast<int>(buffer_.size()), sender);
    } catch (const Poco::TimeoutException&) {
      return;
    } catch (const Poco::Net::NetException& e) {
      if (Loggable("receive failed")) VLOG("receive failed: %s", e.displayText().c_str());
      return;
    } catch (const Poco::IOException&) {
      return;  // would block: nothing more queued
    }
    if (n <= 0) return;
    HandleDatagram(socketIndex, ClientAddress{sender.host().toString(), sender.port()},
                   buffer_.data(), static_cast<size_t>(n));
  }
}

void UdpServer::HandleDatagram(size_t socketIndex, const ClientAddress& from, const uint8_t* data,
                               size_t n) {
  ++stats_.datagrams;
  Heard(from, n);
  if (n > static_cast<size_t>(net::kMaxDatagram)) {
    ++stats_.badPackets;
    NoteDropped(from, "oversized datagram");
    return;
  }
  auto spans = net::SplitDatagram(data, n, false);
  if (spans.empty()) {
    ++stats_.badPackets;
    NoteDropped(from, "datagram without a packet");
  }
  for (const auto& span : spans) HandlePacket(socketIndex, from, data + span.offset, span.size);
}

void UdpServer::NoteDropped(const ClientAddress& from, const char* what) {
  ++stats_.dropped;
  if (drops_.count == 0) drops_.since = clock_->NowMicros();
  ++drops_.count;
  ++drops_.reasons[what];
  if (drops_.senders.size() < kSummarySenders) drops_.senders.insert(from);
  drops_.last = from;
}

void UdpServer::LogDropped(int64_t now) {
  // One line per interval, however fast bad datagrams arrive: a flood must not fill the disk.
  std::string reasons;
  for (const auto& [what, count] : drops_.reasons) {
    reasons += (reasons.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  }
  VLOG("dropped %llu in %lld s from %s%zu senders (last %s:%d): %s",
       static_cast<unsigned long long>(drops_.count), static_cast<long long>((now - drops_.since) / 1000000),
       drops_.senders.size() >= kSummarySenders ? "at least " : "", drops_.senders.size(),
       drops_.last.host.c_str(), drops_.last.port, reasons.c_str());
  drops_ = DropSummary{};
}

void UdpServer::HandlePacket(size_t socketIndex, const ClientAddress& from, const uint8_t* data,
                             size_t n) {
  net::PacketHeader h;
  int check = net::ParsePacketHeader(data, n, h);
  if (check != net::kPacketSound) {
    ++stats_.badPackets;
    NoteDropped(from, "bad packet header");
    return;
  }
  Key key{from, h.msgNo};
  switch (h.kind) {
    case net::kPacketData: {
      // The table bounds parts, entries and bytes itself; a single part never waits in it.
      ByteBufferPtr whole;
      auto result = assembly_.Add(h, data + net::kPacketHeaderSize, n - net::kPacketHeaderSize,
                                  ABSocketAddress(from.host, from.port), clock_->NowMicros(), whole);
      if (result == net::AssemblyResult::Rejected) {
        ++stats_.badPackets;
        NoteDropped(from, "data part out of range");
        return;
      }
      // Every data part is acknowledged, repeats too, so that a lost OK is made good.
      ByteBufferPtr ok = net::BuildOkPacket(h);
      Send(socketIndex, from, ok->data, static_cast<size_t>(ok->len));
      if (result != net::AssemblyResult::Complete) return;
      batch_.push_back({socketIndex, from, whole, nullptr});
      return;
    }
    case net::kPacketOk: {
      auto it = outgoing_.find(key);
      if (it == outgoing_.end()) return;
      Outgoing& o = it->second;
      // Only the receiver of a push knows its number: the address receives.
      if (o.push) Proven(from);
      if (h.index >= 0 && static_cast<size_t>(h.index) < o.acked.size()) o.acked[h.index] = true;
      // The client acknowledges only the first part it receives of a message, so a
      // single-part message is done with its OK; of a longer one the other parts go out once
      // more (the client drops parts it already holds) in case one of them was lost.
      bool all = true;
      for (bool b : o.acked) all = all && b;
      if (all || o.packets.size() == 1) {
        outgoing_.erase(it);
      } else {
        o.passes = std::max(o.passes, config_.replyResends - 1);
      }
      return;
    }
    case net::kPacketHostCheck: {
      ByteBufferPtr answer = net::BuildPacket(h.msgNo, net::kPacketHostCheck, 0, 1, nullptr, 0);
      Send(socketIndex, from, answer->data, static_cast<size_t>(answer->len));
      return;
    }
    default:
      return;
  }
}

void UdpServer::RunBatch() {
  std::vector<Incoming> batch;
  batch.swap(batch_);
  // Every loop sharing the database takes the senders' rows (their sessions) in the same
  // order, so two batches holding rows of the same two senders wait for each other rather
  // than deadlock. A sender's own requests keep their order.
  std::stable_sort(batch.begin(), batch.end(),
                   [](const Incoming& a, const Incoming& b) { return a.from < b.from; });
  ++stats_.batches;
  // The batch runs as one transaction, or as several when a request meets a concurrent
  // transaction: the requests before it are committed and answered, and it runs first in
  // the next one, where it holds no other request's locks and may retry on its own.
  size_t next = 0;
  int beginFailures = 0;
  while (next < batch.size()) {
    const size_t first = next;
    std::vector<Queued> out;
    bool ran = false;
    auto run = [&] {
      ran = true;
      for (; next < batch.size(); ++next) {
        if (!HandleMessage(batch[next], out, next != first)) {
          conflictRetries_.fetch_add(1, std::memory_order_relaxed);
          return;
        }
      }
    };
    if (storage_ == nullptr) {
      run();
    } else {
      try {
        storage_->InTransaction(run);
      } catch (const StorageConflict& e) {
        if (!ran && ++beginFailures < kConflictAttempts) {
          // Not even begun (another connection holds the write lock): nothing ran yet.
          conflictRetries_.fetch_add(1, std::memory_order_relaxed);
          PauseAfterConflict(beginFailures);
          continue;
        }
        AnswerUnstored(out, batch.size() - first, e.what());
      } catch (const StorageError& e) {
        AnswerUnstored(out, batch.size() - first, e.what());
      }
      if (!ran) return;  // never begun: the clients' resends try again
    }
    // Replies leave only now that what they report is durable.
    for (const auto& q : out) {
      SendMessage(q.socketIndex, q.to, q.bytes.data(), q.bytes.size(), q.msgNo, q.session,
                  q.requestCommand == 0);
    }
  }
}

void UdpServer::AnswerUnstored(std::vector<Queued>& out, size_t requests, const char* why) {
  // Nothing of the transaction is stored: its fresh replies become storage errors (kept as
  // the stored replies, so a resend hears the same), and its pushes are dropped.
  VLOG("batch of %d requests not stored: %s", static_cast<int>(requests), why);
  std::vector<Queued> kept;
  for (auto& q : out) {
    if (q.requestCommand == 0) continue;  // a push
    CachedReply* stored = nullptr;
    auto sender = cache_.find(q.to);
    if (sender != cache_.end()) {
      auto entry = sender->second.replies.find(q.msgNo);
      if (entry != sender->second.replies.end()) stored = &entry->second;
    }
    if (q.fresh) {
      JDMsgPtr err = CommandTable::MakeError(q.requestCommand, q.msgNo, kErrStorage);
      q.bytes.assign(err->Bytes(), err->Bytes() + err->Length);
      if (stored != nullptr) {
        sender->second.bytes = sender->second.bytes - stored->reply.size() + q.bytes.size();
        sender->second.charged = sender->second.charged - stored->reply.size() + q.bytes.size();
        cacheBytes_ = cacheBytes_ - stored->reply.size() + q.bytes.size();
        stored->reply = q.bytes;
      }
    } else if (stored != nullptr) {
      q.bytes = stored->reply;  // a resend hears what is stored now
    }
    kept.push_back(std::move(q));
  }
  out.swap(kept);
}

bool UdpServer::HandleMessage(Incoming& in, std::vector<Queued>& out, bool handBackConflicts) {
  const ClientAddress& from = in.from;
  ByteBufferPtr bytes = in.bytes;
  if (bytes->len > config_.maxMessageBytes) {
    ++stats_.badMessages;
    NoteDropped(from, "oversized message");
    return true;
  }
  JDMsgPtr msg(JDMsgClass::create(bytes.get(), ABSocketAddress(from.host, from.port)));
  msg->ParseHeader();
  if (msg->Status != JDMsgClass::StatusOk) {
    ++stats_.badMessages;
    NoteDropped(from, "bad message header");
    return true;
  }
  std::vector<uint8_t> header(bytes->data, bytes->data + JDMsgClass::HeaderSize);
  SenderCache& sender = TouchSender(from);
  auto cached = sender.replies.find(msg->MsgNo);
  if (cached != sender.replies.end()) {
    if (cached->second.requestHeader != header) {
      ++stats_.badMessages;
      NoteDropped(from, "message number reused with other content");
      return true;
    }
    // A resent request: its stored reply goes out again, nothing runs twice.
    ++stats_.repliesFromCache;
    const auto& reply = cached->second.reply;
    if (!reply.empty()) out.push_back({in.socketIndex, from, reply, msg->MsgNo, msg->Command, false});
    return true;
  }

  auto waiting = waiting_.find(from);
  if (waiting != waiting_.end()) {
    // One request of a sender at a time: a copy of the waiting one is answered when it is
    // done, a later one waits behind it (bounded, as a well-behaved client sends few).
    if (waiting->second.msgNo == msg->MsgNo) return true;
    if (waiting->second.held.size() < 256) {
      waiting->second.held.push_back(in);
    } else {
      ++stats_.badMessages;
      NoteDropped(from, "too many requests behind a password check");
    }
    return true;
  }

  // Kept with the request, so that a run again after a conflict reuses what was decided.
  if (pool_ && !in.answers) in.answers = std::make_shared<PasswordAnswers>();
  std::shared_ptr<PasswordAnswers> answers = in.answers;
  Outcome result = table_.Handle(*msg, from, static_cast<int>(in.socketIndex), answers.get(),
                                 handBackConflicts);
  if (result.conflict) return false;
  if (result.inSession) Proven(from);
  if (result.conflictRetries > 0) {
    conflictRetries_.fetch_add(static_cast<uint64_t>(result.conflictRetries),
                               std::memory_order_relaxed);
  }
  if (result.pending) {
    ++stats_.passwordJobs;
    Waiting w;
    w.request = in;
    w.request.answers = answers;
    w.msgNo = msg->MsgNo;
    w.tag = nextTag_++;
    waitingTags_[w.tag] = from;
    pool_->Submit(w.tag, *result.pending);
    waiting_[from] = std::move(w);
    return true;
  }
  ++stats_.executed;
  CachedReply entry;
  entry.requestHeader = std::move(header);
  if (result.reply) {
    entry.reply.assign(result.reply->Bytes(), result.reply->Bytes() + result.reply->Length);
    out.push_back({in.socketIndex, from, entry.reply, msg->MsgNo, msg->Command, true});
  }
  StoreReply(sender, msg->MsgNo, std::move(entry));
  for (const auto& p : result.pushes) {
    size_t index = p.socketIndex >= 0 && static_cast<size_t>(p.socketIndex) < sockets_.size()
                       ? static_cast<size_t>(p.socketIndex)
                       : in.socketIndex;
    out.push_back({index, p.client,
                   std::vector<uint8_t>(p.message->Bytes(), p.message->Bytes() + p.message->Length),
                   p.message->MsgNo, 0, false, !(p.client == from)});
  }
  return true;
}

UdpServer::SenderCache& UdpServer::TouchSender(const ClientAddress& from) {
  auto it = cache_.find(from);
  if (it == cache_.end()) {
    it = cache_.emplace(from, SenderCache{}).first;
    it->second.recency = recency_.insert(recency_.end(), from);
    it->second.charged = kSenderOverhead;
    cacheBytes_ += kSenderOverhead;
  } else {
    recency_.splice(recency_.end(), recency_, it->second.recency);
  }
  it->second.lastSeen = clock_->NowMicros();
  return it->second;
}

void UdpServer::StoreReply(SenderCache& sender, int64_t msgNo, CachedReply entry) {
  auto old = sender.replies.find(msgNo);
  if (old != sender.replies.end()) EraseReply(sender, old);
  size_t charge = entry.reply.size() + entry.requestHeader.size() + kCachedReplyOverhead;
  sender.bytes += entry.reply.size();
  sender.charged += charge;
  cacheBytes_ += charge;
  sender.replies.emplace(msgNo, std::move(entry));
  // The oldest numbers go first; a resend of one of them is then refused as a replay.
  while (sender.replies.size() > 1 &&
         (static_cast<int>(sender.replies.size()) > config_.replyCachePerSender ||
          sender.bytes > static_cast<size_t>(config_.replyCacheBytesPerSender))) {
    EraseReply(sender, sender.replies.begin());
  }
  // Then the senders heard from least recently lose their stored replies, so that the memory
  // of all caches stays bounded however many addresses send (the sender just served is the
  // most recent one and goes last).
  while (cacheBytes_ > static_cast<size_t>(config_.replyCacheBytes) && recency_.size() > 1) {
    EraseSender(cache_.find(recency_.front()));
  }
}

void UdpServer::EraseReply(SenderCache& sender, std::map<int64_t, CachedReply>::iterator it) {
  size_t charge = it->second.reply.size() + it->second.requestHeader.size() + kCachedReplyOverhead;
  sender.bytes -= it->second.reply.size();
  sender.charged -= charge;
  cacheBytes_ -= charge;
  sender.replies.erase(it);
}

void UdpServer::EraseSender(std::map<ClientAddress, SenderCache>::iterator it) {
  cacheBytes_ -= it->second.charged;
  recency_.erase(it->second.recency);
  cache_.erase(it);
}

void UdpServer::Heard(const ClientAddress& from, size_t n) {
  auto it = reach_.find(from);
  if (it == reach_.end()) {
    if (reach_.size() >= kMaxReach) {
      // Forgetting an unproven address forgets what it was sent too: whatever it sends next,
      // it is still sent at most the factor times that.
      for (auto e = reach_.begin(); e != reach_.end() && reach_.size() >= kMaxReach * 9 / 10;) {
        e = e->second.proven ? std::next(e) : reach_.erase(e);
      }
    }
    it = reach_.emplace(from, Reach{}).first;
  }
  it->second.received += n;
  it->second.lastHeard = clock_->NowMicros();
}

void UdpServer::Proven(const ClientAddress& from) {
  auto it = reach_.find(from);
  if (it == reach_.end()) it = reach_.emplace(from, Reach{}).first;
  it->second.proven = true;
  it->second.lastHeard = clock_->NowMicros();
}

bool UdpServer::MaySend(const ClientAddress& to, size_t n) {
  auto it = reach_.find(to);
  if (it == reach_.end()) return false;
  Reach& r = it->second;
  if (r.proven) return true;
  if (r.sent + n > kUnprovenFactor * r.received) return false;
  r.sent += n;
  return true;
}

void UdpServer::Send(size_t socketIndex, const ClientAddress& to, const uint8_t* data, size_t n,
                     bool session) {
  if (!session && !MaySend(to, n)) {
    ++stats_.heldBack;
    return;
  }
  if (transmit_) {
    transmit_(socketIndex, to, data, n);
    return;
  }
  if (socketIndex >= sockets_.size()) return;
  try {
    sockets_[socketIndex]->sendTo(data, static_cast<int>(n), Poco::Net::SocketAddress(to.host, to.port));
  } catch (const Poco::Exception& e) {
    if (Loggable("send failed")) {
      VLOG("send to %s:%d failed: %s", to.host.c_str(), to.port, e.displayText().c_str());
    }
  }
}

void UdpServer::SendMessage(size_t socketIndex, const ClientAddress& to, const uint8_t* data,
                            size_t n, int64_t msgNo, bool session, bool push) {
  Outgoing o;
  o.socketIndex = static_cast<int>(socketIndex);
  o.session = session;
  o.push = push;
  o.packets = net::CutIntoPackets(data, n, msgNo);
  if (o.packets.empty()) {
    VLOG("message of %d bytes could not be cut into packets", static_cast<int>(n));
    return;
  }
  o.acked.assign(o.packets.size(), false);
  o.lastSend = clock_->NowMicros();
  for (const auto& p : o.packets) Send(socketIndex, to, p->data, static_cast<size_t>(p->len), session);
  if (outgoing_.size() >= kMaxOutgoing) outgoing_.erase(outgoing_.begin());
  outgoing_[Key{to, msgNo}] = std::move(o);
}

void UdpServer::Resend() {
  int64_t now = clock_->NowMicros();
  for (auto it = outgoing_.begin(); it != outgoing_.end();) {
    Outgoing& o = it->second;
    if (now - o.lastSend < config_.replyResendMicros) {
      ++it;
      continue;
    }
    if (o.passes >= config_.replyResends) {
      it = outgoing_.erase(it);
      continue;
    }
    ++o.passes;
    o.lastSend = now;
    for (size_t i = 0; i < o.packets.size(); ++i) {
      if (!o.acked[i]) {
        ++stats_.resends;
        Send(static_cast<size_t>(o.socketIndex), it->first.client, o.packets[i]->data,
             static_cast<size_t>(o.packets[i]->len), o.session);
      }
    }
    ++it;
  }
}

void UdpServer::Expire() {
  int64_t now = clock_->NowMicros();
  assembly_.Expire(now);
  // Once a minute: addresses not heard for the idle time of a sender (a proven one for that
  // of a session, as pushes may still go to it) are forgotten.
  if (now - lastReachSweep_ >= kSweepEveryMicros) {
    lastReachSweep_ = now;
    const int64_t provenIdle = std::max(kSenderIdleMicros, config_.sessionIdleMicros);
    for (auto it = reach_.begin(); it != reach_.end();) {
      int64_t idle = now - it->second.lastHeard;
      it = idle > (it->second.proven ? provenIdle : kSenderIdleMicros) ? reach_.erase(it) : std::next(it);
    }
  }
  // The least recent senders are at the front: stop at the first one still active.
  while (!recency_.empty()) {
    auto it = cache_.find(recency_.front());
    if (now - it->second.lastSeen <= kSenderIdleMicros) break;
    EraseSender(it);
  }
}

}  // namespace varnok::server
