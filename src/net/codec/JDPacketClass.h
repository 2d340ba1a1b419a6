#pragma once
// A packet set: one outgoing message cut into datagrams with its acknowledgement and resend
// state, and the send-step decision table. Pure: time is passed in, nothing is sent here.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>
#include "net/codec/ABSocketAddress.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/ByteBuffer.h"

// What a packet set may do now (the send-step decision table).
enum class SendDecision {
  Wait,      // nothing to send yet
  Send,      // send NextDatagram()
  TimedOut,  // every pass sent, no complete acknowledgement
  Expired,   // acknowledged and kept, but no reply within the keep time
};

class JDPacketClass : public Poco::RefCountedObject {
 public:
  // Milliseconds to wait for an OK before starting a new pass.
  static int RecvOkTime;  // 1000
  // Milliseconds an acknowledged, kept request waits for its reply.
  static constexpr int KeepTimeMs = 20000;

  // The data packet set of a header-made message for `to` with resend limit `resends`;
  // nullptr when the message has no bytes or cannot be cut. Count starts at 1.
  static JDPacketClass* createData(JDMsgClass* msg, const ABSocketAddress& to, int resends);
  // A single-datagram set of another kind (check or host check) carrying `stamp` as number.
  static JDPacketClass* createSignal(int16_t kind, int64_t stamp, const ABSocketAddress& to);

  // The decision table, evaluated at nowMicros:
  //   acknowledged                       -> Wait; Expired after more than 20000 ms since last send
  //   never sent                         -> Send
  //   parts left in this pass            -> Send (next unacknowledged part)
  //   RecvOkTime ms or less since a send -> Wait
  //   passes sent > resend limit         -> TimedOut
  //   otherwise                          -> Send (new pass from the first unacknowledged part)
  SendDecision Decide(int64_t nowMicros) const;

  // The datagram to send after Decide() said Send; advances the pass, counts a finished pass
  // and sets the last send time to nowMicros. Parts already acknowledged are not resent.
  ByteBufferPtr NextDatagram(int64_t nowMicros);

  // Marks part `index` acknowledged. Returns true when this OK completed the set (every part
  // acknowledged for the first time); repeats and out-of-range indexes change nothing.
  bool MarkAck(int16_t index, int16_t count);

  // True when destination and message number match.
  bool Matches(int64_t msgNo, const ABSocketAddress& from) const {
    return MsgNo == msgNo && Port == from.port && Host == from.host;
  }
  ABSocketAddress Address() const { return ABSocketAddress(Host, Port); }

  JDMsgPtr Msg;
  int64_t MsgNo = 0;
  int16_t Kind = 110;
  int16_t NextPart = 0;
  int16_t PartCount = 0;
  int16_t PartsDone = 0;
  int16_t PassesSent = 0;
  int16_t ResendLimit = 0;
  std::string Host;
  uint16_t Port = 0;
  std::vector<ByteBufferPtr> Parts;
  std::vector<int16_t> PartFlags;
  int TotalLength = 0;
  int64_t LastSendTime = 0;  // clock micros of the last datagram sent
  bool Acknowledged = false;
  uint16_t Command = 0;
  bool Keep = false;      // stays after the OK until the reply arrives
  bool Sent = false;      // at least one datagram went out
  bool PassOpen = false;  // a pass is under way

  static int LiveCount() { return live_.load(); }

 protected:
  JDPacketClass();
  ~JDPacketClass() override;

 private:
  int16_t FirstUnacked(int16_t from) const;
  static std::atomic<int> live_;
};

using JDPacketPtr = Poco::AutoPtr<JDPacketClass>;
