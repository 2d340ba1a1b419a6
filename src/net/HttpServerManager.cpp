/*
 * Sends queued form posts to one web server from a worker thread and hands the answered messages
 * to delegates through a per-frame call. A message travels from pushSendPacket through the request
 * queue to SendMsg, then through the event queue to processEventFrame and deliver. Each queue has
 * its own timed mutex, and no lock is held during network work or while delegates run. The
 * delegate list and the held event have no lock, so registration and delivery belong on the same
 * thread. Queues hold counted references, which keep a message alive between the steps.
 */
#include "net/HttpServerManager.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Timespan.h>

#include <exception>
#include <istream>
#include <ostream>
#include <vector>

#include "platform/core/Deployment.h"
#include "platform/core/Log.h"

namespace {

HttpServerManager* gOverride = nullptr;

HttpServerManager* BuiltIn() {
  // Built once, at the first call, so later changes to the settings do not reach it. It is never
  // deleted and stays valid until the process ends.
  static HttpServerManager* manager = [] {
    auto& settings = varnok::platform::Deployment::Shared();
    std::string host = settings.Text("http.host", "");
    long long port = HttpServerManager::ServerPort;
    try {
      port = settings.Int("http.port", HttpServerManager::ServerPort);
    } catch (const std::exception& e) {
      VLOG("%s; using %d", e.what(), static_cast<int>(HttpServerManager::ServerPort));
    }
    // Checked while still a long long, because narrowing first would hide the error: 70000 would
    // become port 4464.
    if (port <= 0 || port > 65535) {
      VLOG("http.port %lld out of range; using %d", port, static_cast<int>(HttpServerManager::ServerPort));
      port = HttpServerManager::ServerPort;
    }
    return new HttpServerManager(host, static_cast<uint16_t>(port), varnok::platform::RealClock::Shared(),
                                 HttpServerManager::Timing{});
  }();
  return manager;
}

}  // namespace

// The flag is read between passes only, so a stop request takes effect after the current request
// and its sleep have finished.
void HttpServerThread::run() {
  while (manager_->IsRunning()) manager_->runWorkerPass();
}

HttpServerManager* HttpServerManager::getInstance() { return gOverride ? gOverride : BuiltIn(); }

// Ownership does not move: the caller keeps the replacement alive while it is installed, and
// passing null brings the built-in instance back.
HttpServerManager* HttpServerManager::replaceInstance(HttpServerManager* manager) {
  HttpServerManager* previous = gOverride;
  gOverride = manager;
  return previous;
}

HttpServerManager::HttpServerManager(std::string host, uint16_t port,
                                     std::shared_ptr<varnok::platform::Clock> clock, Timing timing)
    : host_(std::move(host)), port_(port), clock_(std::move(clock)), timing_(timing) {
  if (!clock_) clock_ = varnok::platform::RealClock::Shared();
}

// The worker uses this object's members, so it has to be joined before they are destroyed.
HttpServerManager::~HttpServerManager() { stopThread(); }

void HttpServerManager::startThread() {
  // The flag is raised before the thread starts, since run would otherwise see false and return at
  // once. The exchange also makes a second call do nothing.
  if (running_.exchange(true)) return;
  thread_.start(runnable_);
}

void HttpServerManager::stopThread() {
  // Only the call that turns the flag off joins. Requests still queued stay there and are sent if
  // the thread is started again.
  if (!running_.exchange(false)) return;
  thread_.join();
}

void HttpServerManager::pushSendPacket(HttpMsgClass* message) {
  if (!message) return;
  std::unique_lock<std::timed_mutex> lock(queueMutex_, std::defer_lock);
  if (!lock.try_lock_for(LockWait())) {
    VLOG("HttpServerManager pushSendPacket Poco::TimeoutException occur");
    return;
  }
  // The true argument adds a reference for the queue, so the caller still owns its own and must
  // release it.
  queue_.push_back(HttpMsgPtr(message, true));
}

void HttpServerManager::setComServerDelegate(HttpServerManagerDelegateProtocol* d) {
  // Null is kept out because deliver calls each listed delegate without checking it.
  if (d) delegates_.push_front(d);
}

void HttpServerManager::resetComServerDelegate(HttpServerManagerDelegateProtocol* d) {
  for (auto it = delegates_.begin(); it != delegates_.end(); ++it) {
    if (*it == d) {
      // Only the first match goes, so a delegate registered twice stays registered once.
      delegates_.erase(it);
      return;
    }
  }
}

// Takes an event in one call and delivers it in the next. With events A and B queued, the first
// call takes A, the second delivers A, the third takes B and the fourth delivers B.
void HttpServerManager::processEventFrame() {
  if (!held_.isNull()) {
    HttpMsgPtr event = held_;
    // Cleared before delivery, so a delegate that calls back into this method does not get the
    // same event again; the local pointer keeps the message alive meanwhile.
    held_ = nullptr;
    deliver(event.get());
    return;
  }
  std::unique_lock<std::timed_mutex> lock(eventMutex_, std::defer_lock);
  if (!lock.try_lock_for(LockWait())) return;
  if (events_.empty()) return;
  held_ = events_.front();
  events_.pop_front();
}

void HttpServerManager::deliver(HttpMsgClass* message) {
  if (!message) return;
  // A delegate may unregister itself or another one while it handles the event, so the walk
  // goes over a copy and skips any delegate that has left the list meanwhile.
  std::vector<HttpServerManagerDelegateProtocol*> walk(delegates_.begin(), delegates_.end());
  for (HttpServerManagerDelegateProtocol* d : walk) {
    bool present = false;
    for (HttpServerManagerDelegateProtocol* live : delegates_) {
      if (live == d) {
        present = true;
        break;
      }
    }
    // The first delegate to return true consumes the event, and the later ones do not see it.
    if (present && d->onHttpSuccess(message)) return;
  }
}

void HttpServerManager::runWorkerPass() {
  HttpMsgPtr next;
  {
    std::unique_lock<std::timed_mutex> lock(queueMutex_, std::defer_lock);
    if (lock.try_lock_for(LockWait()) && !queue_.empty()) {
      // The most recently pushed request is taken first, while finished events leave their queue
      // oldest first.
      next = queue_.back();
      queue_.pop_back();
    }
  }
  // The lock is already released here, so a slow server does not hold up pushSendPacket.
  if (!next.isNull()) SendMsg(next.get());
  clock_->SleepMicros(static_cast<int64_t>(timing_.passSleepMs) * 1000);
}

void HttpServerManager::SendMsg(HttpMsgClass* message) {
  if (!message) return;
  VLOG("SendMsg start");
  if (host_.empty()) {
    VLOG("Exception %s", "no web server host set (http.host)");
    message->SetError(true);
    return;
  }
  try {
    Poco::Net::HTTPClientSession session(host_, port_);
    session.setKeepAlive(false);
    // The time-out is given in milliseconds and Timespan counts microseconds; widening before the
    // multiplication avoids int overflow.
    session.setTimeout(Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(timing_.ioTimeoutMs) * 1000));

    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, message->Path(),
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType("application/x-www-form-urlencoded");
    request.setKeepAlive(true);
    request.setContentLength(static_cast<std::streamsize>(message->Body().length()));
    std::ostream& out = session.sendRequest(request);
    out << message->Body();

    Poco::Net::HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    // The reply comes from outside: read it in pieces and refuse one beyond the limit rather
    // than letting a runaway server fill the memory.
    std::string text;
    char piece[4096];
    // The last short read fails but still delivers bytes, hence the gcount test. A 5000-byte reply
    // comes as 4096, then 904, then 0, which ends the loop.
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
      text.append(piece, static_cast<size_t>(in.gcount()));
      if (text.size() > timing_.maxReplyBytes) {
        VLOG("Exception reply longer than %zu bytes", timing_.maxReplyBytes);
        message->SetError(true);
        return;
      }
    }
    message->SetResultJSon(text);
    // A reply that is not a JSON object is posted too, with its error flag set, so delegates
    // should check HasError. Network failures and oversized replies set the flag without raising
    // an event.
    PostEvent(message);
    VLOG("SendMsg resultt %s", text.c_str());
  } catch (const Poco::Net::NetException& e) {
    VLOG("NetException %s", e.displayText().c_str());
    message->SetError(true);
  } catch (const Poco::Exception& e) {
    VLOG("Exception %s", e.displayText().c_str());
    message->SetError(true);
  } catch (const std::exception& e) {
    VLOG("Exception %s", e.what());
    message->SetError(true);
  }
}

void HttpServerManager::PostEvent(HttpMsgClass* message) {
  std::unique_lock<std::timed_mutex> lock(eventMutex_, std::defer_lock);
  if (!lock.try_lock_for(LockWait())) {
    VLOG("HttpServerManager PostEvent Poco::TimeoutException occur");
    return;
  }
  events_.push_back(HttpMsgPtr(message, true));
}

// Counts waiting requests only; the one being sent has already left the queue.
size_t HttpServerManager::QueueCount() const {
  std::lock_guard<std::timed_mutex> lock(queueMutex_);
  return queue_.size();
}

// An event already held for the next delivery call is not included.
size_t HttpServerManager::EventCount() const {
  std::lock_guard<std::timed_mutex> lock(eventMutex_);
  return events_.size();
}
