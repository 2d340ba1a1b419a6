// Fuzzes the server's datagram path as UdpServer handles packets: per-sender assembly, the
// reply cache, OKs and resends, and the commands behind them. The input is a list of records
// [kind][sender][length (2)][bytes]:
//   kind % 4 == 0  the bytes as one raw datagram
//   kind % 4 == 1  a message with a valid digest: command (2), number step (1), body; cut into
//                  packets, some left out or repeated as the kind's upper bits say
//   kind % 4 == 2  an OK for the newest message number of that sender
//   kind % 4 == 3  time passes (bytes[0] tenths of a second), then a step of the server
// Every input starts from an empty database and a new server.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ServerFuzzSupport.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/PacketLayer.h"

using varnok::server::ClientAddress;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  serverfuzz::Server& s = serverfuzz::Fresh();
  std::map<int, int64_t> newest;
  int64_t msgNo = s.clock->NowMicros();
  size_t at = 0;
  while (at + 4 <= size) {
    const uint8_t kind = data[at];
    const int sender = data[at + 1] % 8;
    size_t n = (static_cast<size_t>(data[at + 2]) << 8) | data[at + 3];
    at += 4;
    if (n > size - at) n = size - at;
    const uint8_t* bytes = data + at;
    at += n;
    const ClientAddress from{"10.0.0." + std::to_string(1 + sender % 4), static_cast<uint16_t>(40000 + sender)};
    switch (kind % 4) {
      case 0:
        s.udp->HandleDatagram(3, from, bytes, n);
        break;
      case 1: {
        if (n < 3) break;
        const uint16_t command = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
        msgNo += static_cast<int64_t>(bytes[2]) * 100000 - 1000000;  // sometimes older
        JDMsgPtr m(JDMsgClass::create(static_cast<int>(n)));
        for (size_t i = 3; i < n; ++i) m->push(static_cast<uint8_t>(bytes[i]));
        m->MakeHeader(command, msgNo, true);
        newest[sender] = msgNo;
        auto packets = varnok::net::CutIntoPackets(m->Bytes(), static_cast<size_t>(m->Length), msgNo);
        for (size_t i = 0; i < packets.size(); ++i) {
          if ((kind & 0x10) && i == 0 && packets.size() > 1) continue;  // a part lost
          s.udp->HandleDatagram(3, from, packets[i]->data, static_cast<size_t>(packets[i]->len));
          if (kind & 0x20) s.udp->HandleDatagram(3, from, packets[i]->data, static_cast<size_t>(packets[i]->len));
        }
        if (kind & 0x40) s.udp->Step();
        break;
      }
      case 2: {
        varnok::net::PacketHeader h;
        h.msgNo = newest[sender];
        h.kind = varnok::net::kPacketOk;
        h.index = n > 0 ? static_cast<int16_t>(bytes[0] % 4) : 0;
        h.count = n > 1 ? static_cast<int16_t>(1 + bytes[1] % 4) : 1;
        ByteBufferPtr ok = varnok::net::BuildOkPacket(h);
        s.udp->HandleDatagram(3, from, ok->data, static_cast<size_t>(ok->len));
        break;
      }
      default:
        s.clock->Advance((n > 0 ? bytes[0] : 10) * 100000LL);
        s.udp->Step();
        break;
    }
  }
  s.udp->Step();
  netfuzz::Require(s.udp->ReplyCacheBytes() <= static_cast<size_t>(s.config.replyCacheBytes) + 65536 * 2);
  netfuzz::Require(s.udp->Assembly().Bytes() <= static_cast<size_t>(s.config.assemblyBytes));
  return 0;
}
