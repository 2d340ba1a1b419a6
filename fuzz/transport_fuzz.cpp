// Fuzzes the transport's whole receive path (split, header check, OK, assembly, message check,
// duplicates, events, delivery) with datagrams from the input: records of [2-byte length][bytes].
// With the first input byte odd every packet's CRC is mended first, so the paths behind the
// packet check are reached. A request is kept in flight so OKs and replies meet a real set.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "NetFuzzSupport.h"
#include "net/ComServerManager.h"
#include "net/codec/Crc32.h"
#include "settings/Helpers.h"

namespace {

class FeedLink : public varnok::net::DatagramLink {
 public:
  bool SendTo(const uint8_t*, size_t, const ABSocketAddress&) override { return true; }
  size_t ReceiveFrom(uint8_t* buffer, size_t capacity, ABSocketAddress& from, int64_t) override {
    if (queue.empty()) return 0;
    std::vector<uint8_t> d = std::move(queue.front());
    queue.pop_front();
    size_t n = d.size() < capacity ? d.size() : capacity;
    std::copy(d.begin(), d.begin() + static_cast<long>(n), buffer);
    from = ABSocketAddress("10.0.0.2", 21300);
    return n;
  }
  std::deque<std::vector<uint8_t>> queue;
};

struct Sink : ComServerManagerDelegateProtocol {
  bool onComSuccess(JDMsgClass* m, int, const ABSocketAddress&, int64_t) override {
    netfuzz::Require(m && m->Status == JDMsgClass::StatusOk);
    while (m->Remaining() > 0 && m->Status == JDMsgClass::StatusOk) m->popjdptr();
    return true;
  }
  bool onComError(JDMsgClass*, int, int, int64_t) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netfuzz::Init();
  if (size < 1) return 0;
  const bool mend = data[0] & 1;
  auto link = std::make_shared<FeedLink>();
  auto clock = std::make_shared<varnok::platform::ManualClock>(1'000'000);
  ComServerManager manager(link, clock, ComServerManager::Timing{});
  Sink sink;
  manager.setComServerDelegate(&sink);
  JDMsgPtr request(JDMsgClass::create());
  request->push("fuzz");
  request->MakeHeader(1100, int64_t{0x1122334455667788}, true);
  manager.copySendMsg(request.get(), ABSocketAddress("10.0.0.2", 21300), 2);
  manager.pushSendPacketReal();

  size_t at = 1;
  while (at + 2 <= size && link->queue.size() < 256) {
    size_t n = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
    at += 2;
    if (n > size - at) n = size - at;
    std::vector<uint8_t> d(data + at, data + at + n);
    at += n;
    if (mend) {
      for (const auto& span : varnok::net::SplitDatagram(d.data(), d.size())) {
        if (span.size < 20) continue;
        uint8_t* p = d.data() + span.offset;
        uint32_t crc = GetCRC32(p + 6, static_cast<uint32_t>(span.size - 6));
        for (int i = 0; i < 4; ++i) p[2 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
      }
    }
    link->queue.push_back(std::move(d));
  }
  const size_t passes = link->queue.size() * 4 + 8;
  for (size_t i = 0; i < passes; ++i) {
    manager.runReceivePass();
    manager.processEventFrame();
  }
  manager.resetComServerDelegate(&sink);
  return 0;
}
