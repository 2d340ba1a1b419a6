#pragma once
// The datagram transport: one UDP socket with acknowledgements, resends, reply matching and
// duplicate suppression. A receive thread does all socket work; two per-frame tasks on the
// main thread move outgoing packet sets into the sending list and deliver events.
//
// Threads: the main thread owns the delegate list and calls copySendMsg, pushSendPacketReal
// and processEventFrame; the receive thread runs runReceivePass. They share only the sending
// list and the event queue, each under its own mutex (sending list first when both are held),
// every lock attempt giving up after Timing::lockTimeoutMs; work that finds a lock busy (an
// event to queue, an OK to mark, a reply that clears its request) is kept and done on a later
// pass, never dropped.
//
// Receiving: every data part that arrives is acknowledged, repeats included, so a lost OK
// costs one resend and never a time-out. A message counts (clears its request, enters the
// duplicate memory of the last 100 headers, raises an event) only after its header and digest
// checked out. Sending: one datagram per pass; a resend pass carries only the parts not yet
// acknowledged. The loop is paced for one request at a time: about 30 datagrams a second in
// and out with the default timing.
#include <Poco/Runnable.h>
#include <Poco/Thread.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "net/codec/ABSocketAddress.h"
#include "net/ComServerManagerDelegateProtocol.h"
#include "net/DatagramLink.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/JDPacketClass.h"
#include "net/codec/MessageAssembly.h"
#include "net/codec/PacketLayer.h"
#include "net/RecvMsgClass.h"
#include "platform/core/Clock.h"

class ComServerManager;

// The runnable of the receive thread: calls runReceivePass until stopped.
class ComServerThread : public Poco::Runnable {
 public:
  explicit ComServerThread(ComServerManager* manager) : manager_(manager) {}
  void run() override;

 private:
  ComServerManager* manager_;
};

class ComServerManager {
 public:
  // Transport error codes carried by error events.
  static constexpr int ErrTimedOut = -3303;        // no complete OK after the last pass
  static constexpr int ErrExpired = -3304;         // acknowledged, no reply within 20 s
  static constexpr int ErrTimedOutMany = -3308;    // the 20th time-out in a row
  static constexpr int ErrTimedOutRepeated = -3309;  // time-outs keep coming after that

  // Fixed ports of the protocol.
  static constexpr uint16_t ServicePort = 21001;
  static constexpr uint16_t RouterPort = 21101;
  static constexpr uint16_t HostCheckPort = 21201;

  // Event kinds.
  enum EventKind { EventSuccess = 0, EventOk = 1, EventError = 2, EventProgress = 3, EventCheck = 4 };

  // An event for the main thread.
  struct Message {
    int kind = EventSuccess;
    uint16_t command = 0;
    int value = 0;  // error code or progress value
    int64_t msgNo = 0;
    ABSocketAddress address;
    JDMsgPtr msg;
  };

  // Waits of the receive loop (milliseconds).
  struct Timing {
    int receiveTimeoutMs = 10;  // socket receive wait
    int passSleepMs = 20;       // after every receive
    int idleSleepMs = 10;       // extra when nothing arrived
    int lockTimeoutMs = 50;     // every lock attempt
  };

  // The per-frame delivery task: schedule it every frame on the main thread.
  class Helper {
   public:
    explicit Helper(ComServerManager* m) : m_(m) {}
    void update(float) { m_->processEventFrame(); }

   private:
    ComServerManager* m_;
  };
  // The per-frame send task: schedule it every frame on the main thread.
  class HelperSender {
   public:
    explicit HelperSender(ComServerManager* m) : m_(m) {}
    void update(float) { m_->pushSendPacketReal(); }

   private:
    ComServerManager* m_;
  };

  // The process-wide transport over a UDP socket and the real clock, created on first use.
  static ComServerManager* getInstance();
  // Makes `manager` the instance getInstance() and the free send functions use (tests);
  // returns the previous replacement (nullptr when none; never deleted). nullptr goes back
  // to the built-in instance.
  static ComServerManager* replaceInstance(ComServerManager* manager);

  // A transport over the given link and clock (tests and the desktop program).
  ComServerManager(std::shared_ptr<varnok::net::DatagramLink> link,
                   std::shared_ptr<varnok::platform::Clock> clock, Timing timing);
  ~ComServerManager();
  ComServerManager(const ComServerManager&) = delete;
  ComServerManager& operator=(const ComServerManager&) = delete;

  // Starts the receive thread (logs "udp received thread start." / "... started.").
  void startThread();
  // Stops and joins the receive thread (bounded wait); a no-op when not running.
  void stopThread();

  // Puts d at the front of the delegate list (main thread).
  void setComServerDelegate(ComServerManagerDelegateProtocol* d);
  // Removes the first entry that is d (main thread).
  void resetComServerDelegate(ComServerManagerDelegateProtocol* d);

  // Cuts a header-made message into a packet set for address with resend limit `resends`
  // and appends it to the pending list; a set that cannot be built is logged and dropped.
  void copySendMsg(JDMsgClass* message, const ABSocketAddress& address, int resends);
  // The same to the server socket.
  void copySendMsg(JDMsgClass* message, int resends);
  // Sends one host-check packet (kind 140) to host port 21201 at once. Only an answer that
  // echoes the number of a host check sent in the last minute raises onComCheck.
  void SendAdminCheckMsgDNS(const std::string& host);
  // Queues one check packet (kind 130) to address; the next send step sends it once, with no
  // resend.
  void SendCheckMsg(const ABSocketAddress& address);

  // Router address := router host at the current index with that entry's port.
  void MakeRouterAddress();
  // Server socket := host:port (logs "MakeServerSocket %s:%d").
  void MakeServerSocket(const std::string& host, uint16_t port);

  // Send task: moves the first pending set into the sending list (one per call).
  void pushSendPacketReal();
  // Delivery task: delivers the held event, or takes the oldest queued event to hold it for
  // the next call, so one event is delivered every second call.
  void processEventFrame();
  // Delivers one event to the delegates (main thread).
  void deliver(const Message& event);

  // One pass of the receive loop: receive one datagram, sleep, process the packets it held,
  // run one send step.
  void runReceivePass();

  // Inspection (tests): sizes of the lists.
  size_t PendingCount() const;
  size_t SendingCount() const;
  size_t EventCount() const;
  size_t AssemblyCount() const { return assembly_.Size(); }
  varnok::platform::Clock& clock() { return *clock_; }
  // Takes the event-queue or sending-list lock as a busy main thread would (tests).
  std::unique_lock<std::timed_mutex> lockEventQueue() { return std::unique_lock<std::timed_mutex>(eventMutex_); }
  std::unique_lock<std::timed_mutex> lockSendingList() { return std::unique_lock<std::timed_mutex>(sendingMutex_); }
  // Whether the receive thread should keep running.
  bool running() const { return running_.load(); }

  // Endpoints (server directory). Main thread.
  ABSocketAddress ServiceAddress;
  ABSocketAddress RouterAddress;
  ABSocketAddress ServerSocket;
  std::vector<std::string> RouterHosts;
  std::vector<uint16_t> RouterPorts;
  std::vector<std::string> RouterNames;
  int RouterIndex = 0;

 private:
  bool ReceiveOne();
  void ProcessQueuedPackets();
  void ProcessPacket(const RecvMsgClass& piece);
  void ProcessRecvMsg(ByteBufferPtr bytes, const ABSocketAddress& from);
  void MarkAck(const varnok::net::PacketHeader& h, const ABSocketAddress& from);
  void SendStep();
  void SendOk(const varnok::net::PacketHeader& h, const ABSocketAddress& to);
  void SendNow(const ByteBuffer& datagram, const ABSocketAddress& to);
  void PostEvent(Message event);
  void FlushEvents();
  void PostTimeout(const JDPacketClass& set, bool expired);
  void ApplyDeferred();
  void NoteHostCheck(int64_t stamp, int64_t now);
  void RemoveSet(int64_t msgNo, const ABSocketAddress& from);

  // Sending-list work the receive thread could not do because the lock was not had in time;
  // done at the next successful lock so no acknowledgement or reply is forgotten.
  struct Deferred {
    bool ack = false;  // true: an OK to mark; false: a reply that removes its request
    varnok::net::PacketHeader header;
    ABSocketAddress from;
  };
  std::chrono::milliseconds LockWait() const { return std::chrono::milliseconds(timing_.lockTimeoutMs); }

  std::shared_ptr<varnok::net::DatagramLink> link_;
  std::shared_ptr<varnok::platform::Clock> clock_;
  Timing timing_;

  // main thread
  std::list<ComServerManagerDelegateProtocol*> delegates_;
  Message held_;
  bool holding_ = false;
  mutable std::mutex pendingMutex_;
  std::deque<JDPacketPtr> pending_;

  // shared
  mutable std::timed_mutex sendingMutex_;
  std::list<JDPacketPtr> sending_;
  mutable std::timed_mutex eventMutex_;
  std::deque<Message> events_;

  // receive thread
  std::deque<RecvMsgPtr> received_;
  varnok::net::AssemblyTable assembly_;
  varnok::net::RecentMessages recent_;
  std::deque<Message> unposted_;  // events whose queue lock was not had yet
  std::deque<Deferred> deferred_;
  std::map<int64_t, int64_t> hostChecks_;  // number of each host check sent -> clock micros
  int sendTimeOutCount_ = 0;
  int timeOutPassCount_ = 0;
  std::vector<uint8_t> recvBuffer_;

  std::atomic<bool> running_{false};
  ComServerThread runnable_;
  Poco::Thread thread_;
};

// Hands a message to the transport for the server socket (logs "SendMsgToServer").
void SendMsgToMainServer(JDMsgClass* message, int resends);
void SendMsgToServer(JDMsgClass* message, int resends);
// Hands a message to the transport for the given endpoint with resend limit 3.
void SendMsgToServer(JDMsgClass* message, const ABSocketAddress& address);
