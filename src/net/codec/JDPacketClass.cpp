#include "net/codec/JDPacketClass.h"

#include "net/codec/PacketLayer.h"

int JDPacketClass::RecvOkTime = 1000;
std::atomic<int> JDPacketClass::live_{0};

JDPacketClass::JDPacketClass() { ++live_; }
JDPacketClass::~JDPacketClass() { --live_; }

JDPacketClass* JDPacketClass::createData(JDMsgClass* msg, const ABSocketAddress& to, int resends) {
  if (!msg || !msg->Buffer || msg->Length < JDMsgClass::HeaderSize || msg->Length > msg->Buffer->len) {
    return nullptr;
  }
  std::vector<ByteBufferPtr> parts =
      varnok::net::CutIntoPackets(msg->Buffer->data, static_cast<size_t>(msg->Length), msg->MsgNo);
  if (parts.empty()) return nullptr;
  JDPacketClass* set = new JDPacketClass();
  set->Msg = JDMsgPtr(msg, true);
  set->MsgNo = msg->MsgNo;
  set->Kind = varnok::net::kPacketData;
  set->PartCount = static_cast<int16_t>(parts.size());
  set->ResendLimit = static_cast<int16_t>(resends < 0 ? 0 : (resends > 32767 ? 32767 : resends));
  set->Host = to.host;
  set->Port = to.port;
  set->Parts = std::move(parts);
  set->PartFlags.assign(set->Parts.size(), 0);
  set->Command = msg->Command;
  set->Keep = msg->Keep;
  return set;
}

JDPacketClass* JDPacketClass::createSignal(int16_t kind, int64_t stamp, const ABSocketAddress& to) {
  JDPacketClass* set = new JDPacketClass();
  set->MsgNo = stamp;
  set->Kind = kind;
  set->PartCount = 1;
  set->Host = to.host;
  set->Port = to.port;
  set->Parts.push_back(varnok::net::BuildPacket(stamp, kind, 0, 1, nullptr, 0));
  set->PartFlags.assign(1, 0);
  return set;
}

SendDecision JDPacketClass::Decide(int64_t nowMicros) const {
  const int64_t sinceMs = (nowMicros - LastSendTime) / 1000;
  if (Acknowledged) return sinceMs > KeepTimeMs ? SendDecision::Expired : SendDecision::Wait;
  if (!Sent) return SendDecision::Send;
  if (PassOpen) return SendDecision::Send;
  if (sinceMs <= RecvOkTime) return SendDecision::Wait;
  if (PassesSent > ResendLimit) return SendDecision::TimedOut;
  return SendDecision::Send;
}

int16_t JDPacketClass::FirstUnacked(int16_t from) const {
  for (int i = from; i < PartCount; ++i) {
    if (!PartFlags[static_cast<size_t>(i)]) return static_cast<int16_t>(i);
  }
  return -1;
}

ByteBufferPtr JDPacketClass::NextDatagram(int64_t nowMicros) {
  if (PartCount <= 0) return ByteBufferPtr();
  if (!PassOpen) {
    // A new pass resends only what the peer has not acknowledged yet.
    int16_t first = FirstUnacked(0);
    NextPart = first < 0 ? 0 : first;
    PassOpen = true;
  } else {
    int16_t open = FirstUnacked(NextPart);
    if (open >= 0) NextPart = open;
  }
  ByteBufferPtr datagram = Parts[static_cast<size_t>(NextPart)];
  int16_t next = FirstUnacked(static_cast<int16_t>(NextPart + 1));
  if (next < 0) {
    ++PassesSent;
    NextPart = 0;
    PassOpen = false;
  } else {
    NextPart = next;
  }
  Sent = true;
  LastSendTime = nowMicros;
  return datagram;
}

bool JDPacketClass::MarkAck(int16_t index, int16_t count) {
  if (Acknowledged || count != PartCount || index < 0 || index >= PartCount) return false;
  int16_t& flag = PartFlags[static_cast<size_t>(index)];
  if (flag) return false;
  flag = 1;
  ++PartsDone;
  if (PartsDone < PartCount) return false;
  Acknowledged = true;
  return true;
}
