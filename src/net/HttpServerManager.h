#pragma once
// The HTTP channel: form-encoded POST requests to one web server, JSON replies delivered to
// delegates on the main thread. A worker thread sends queued requests one at a time.
//
// Threads: the main thread queues requests, owns the delegate list and runs the delivery
// task; the worker thread owns the HTTP sessions. They share the request queue and the event
// queue, each under its own mutex, every lock attempt giving up after Timing::lockTimeoutMs.
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "net/HttpMsgClass.h"
#include "platform/core/Clock.h"

// Receives the answered requests of the HTTP channel.
class HttpServerManagerDelegateProtocol {
 public:
  virtual ~HttpServerManagerDelegateProtocol() = default;
  // A request was answered (its reply parsed, or its error flag set by a bad reply); returns
  // true when consumed, which ends the walk over the delegates.
  virtual bool onHttpSuccess(HttpMsgClass* /*message*/) { return false; }
};

class HttpServerManager;

// The runnable of the worker thread: calls runWorkerPass until stopped.
class HttpServerThread : public Poco::Runnable {
 public:
  explicit HttpServerThread(HttpServerManager* manager) : manager_(manager) {}
  void run() override;

 private:
  HttpServerManager* manager_;
};

class HttpServerManager {
 public:
  // The web server's port unless the deployment setting "http.port" says otherwise.
  static constexpr uint16_t ServerPort = 52273;

  struct Timing {
    int passSleepMs = 20;        // after every pass of the worker
    int lockTimeoutMs = 50;      // every lock attempt
    int ioTimeoutMs = 10000;     // connect, send and receive of one request
    size_t maxReplyBytes = 4u << 20;  // a longer reply is refused
  };

  // The per-frame delivery task: schedule it every frame on the main thread.
  class Helper {
   public:
    explicit Helper(HttpServerManager* m) : m_(m) {}
    void update(float) { m_->processEventFrame(); }

   private:
    HttpServerManager* m_;
  };

  // The process-wide channel to the deployment settings "http.host" and "http.port"
  // (default 52273) over the real clock, created on first use.
  static HttpServerManager* getInstance();
  // Makes `manager` the instance getInstance() returns (tests); returns the previous one
  // (not deleted). nullptr goes back to the built-in instance.
  static HttpServerManager* replaceInstance(HttpServerManager* manager);

  // A channel to host:port with the given clock (tests and the desktop program).
  HttpServerManager(std::string host, uint16_t port, std::shared_ptr<varnok::platform::Clock> clock,
                    Timing timing);
  ~HttpServerManager();
  HttpServerManager(const HttpServerManager&) = delete;
  HttpServerManager& operator=(const HttpServerManager&) = delete;

  // Starts the worker thread; a no-op when it runs.
  void startThread();
  // Stops and joins the worker thread (bounded by the request time-out); a no-op when idle.
  void stopThread();
  // Whether the worker thread is meant to run.
  bool IsRunning() const { return running_.load(); }

  // Queues a request (a new reference is kept). When the queue's lock is not had within the
  // lock time-out, logs "HttpServerManager pushSendPacket Poco::TimeoutException occur" and
  // drops the request.
  void pushSendPacket(HttpMsgClass* message);

  // Puts d at the front of the delegate list (main thread).
  void setComServerDelegate(HttpServerManagerDelegateProtocol* d);
  // Removes the first entry that is d (main thread).
  void resetComServerDelegate(HttpServerManagerDelegateProtocol* d);

  // Delivery task: delivers the held event, or takes the oldest queued event to hold it for
  // the next call, so one event is delivered every second call.
  void processEventFrame();
  // Hands one answered request to the delegates, most recently registered first, until one
  // consumes it (main thread).
  void deliver(HttpMsgClass* message);

  // One pass of the worker: take the most recently queued request, send it, sleep.
  void runWorkerPass();
  // Sends one request and waits for its reply; posts an event when a reply arrived, sets the
  // error flag and posts nothing on a network failure (worker thread).
  void SendMsg(HttpMsgClass* message);

  const std::string& Name() const { return name_; }
  const std::string& Host() const { return host_; }
  uint16_t Port() const { return port_; }
  // Inspection (tests).
  size_t QueueCount() const;
  size_t EventCount() const;

 private:
  void PostEvent(HttpMsgClass* message);
  std::chrono::milliseconds LockWait() const { return std::chrono::milliseconds(timing_.lockTimeoutMs); }

  std::string host_;
  uint16_t port_;
  std::string name_ = "TEST#2";
  std::shared_ptr<varnok::platform::Clock> clock_;
  Timing timing_;

  mutable std::timed_mutex queueMutex_;
  std::deque<HttpMsgPtr> queue_;

  // main thread
  std::list<HttpServerManagerDelegateProtocol*> delegates_;
  HttpMsgPtr held_;

  mutable std::timed_mutex eventMutex_;
  std::deque<HttpMsgPtr> events_;

  std::atomic<bool> running_{false};
  HttpServerThread runnable_{this};
  Poco::Thread thread_{"HttpServerThread"};
};
