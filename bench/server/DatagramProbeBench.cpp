// The outside probes of the datagram side, repeated in-process (UdpServer driven without
// sockets, virtual time): each reports the memory the process grew by, the bytes the server
// holds for it, and whether other senders are still served.
//   first_parts      20 000 first parts (20 bytes) of two-part messages from one sender
//   filled_parts     2 000 senders each sending 65 of 66 full parts (130 MB offered)
//   reply_senders    10 000 senders x 256 small requests each
//   one_request      60 000 senders with one request each
#include <benchmark/benchmark.h>

#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "net/codec/PacketLayer.h"
#include "net/codec/ProtocolNumbers.h"
#include "platform/core/Clock.h"
#include "platform/core/Deployment.h"
#include "platform/core/Log.h"
#include "server/CommandTable.h"
#include "server/SqliteStorage.h"
#include "server/UdpServer.h"

using namespace varnok::server;
namespace net = varnok::net;

namespace {

// The second field of statm is the resident set in pages, so it is scaled by the page size: with
// 4096-byte pages, 2560 pages give 10240 KiB. If the file can't be read, the result is 0.
long RssKiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One complete server without sockets: datagrams go in through HandleDatagram, work runs in Step,
// and replies come out through the transmit callback, which only notes their destination.
// Construction goes storage, command table, UDP server, since each is built on the one before.
struct Rig {
  // The process id keeps the databases of concurrent runs apart, and a memory-backed directory is
  // preferred so that disk speed stays out of the run.
  Rig() : dir(Poco::File("/dev/shm").exists() ? "/dev/shm/varnok-probe-" + std::to_string(getpid()) : Poco::TemporaryFile::tempName()) {
    varnok::platform::Deployment::Shared().Set("secret.digest", "bench-only-key-12");
    varnok::platform::SetLogSink([](const std::string&) {});
    Poco::File(dir).createDirectories();
    config = ServerConfig::Defaults();
    config.pbkdf2Iterations = 1;
    config.databasePath = dir + "/probe.db";
    db = std::make_unique<SqliteStorage>(config.databasePath);
    table = std::make_unique<CommandTable>(config, *db, hasher, [this] { return clock->NowMicros(); });
    udp = std::make_unique<UdpServer>(config, *table, clock, db.get());
    udp->SetTransmit([this](size_t, const ClientAddress& to, const uint8_t* d, size_t n) {
      net::PacketHeader h;
      // Only a well-formed data packet counts as an answer; other packet kinds leave last
      // untouched.
      if (net::ParsePacketHeader(d, n, h) == net::kPacketSound && h.kind == net::kPacketData) last = to;
    });
  }
  ~Rig() {
    // Torn down in reverse order of construction, and the directory goes only once the database in
    // it is closed.
    udp.reset();
    table.reset();
    db.reset();
    Poco::File(dir).remove(true);
    varnok::platform::SetLogSink(nullptr);
  }
  // Distinct for every i below 2^24. For i = 70000 the last three octets are 1, 17 and 112 and the
  // port is 1024 + 10000 = 11024; the modulus keeps the port within 16 bits.
  static ClientAddress Sender(int i) {
    return {"10." + std::to_string((i >> 16) & 255) + "." + std::to_string((i >> 8) & 255) + "." +
                std::to_string(i & 255),
            static_cast<uint16_t>(1024 + i % 60000)};
  }
  void Message(const ClientAddress& from, const JDMsgClass& m) {
    for (const auto& p : net::CutIntoPackets(m.Bytes(), static_cast<size_t>(m.Length), m.MsgNo)) {
      udp->HandleDatagram(3, from, p->data, static_cast<size_t>(p->len));
    }
  }
  // True when a request from a fresh sender is still answered.
  bool OthersServed() {
    // This address lies outside the range Sender produces, so no flood has used it.
    ClientAddress other{"192.0.2.1", 999};
    JDMsgPtr m(JDMsgClass::create());
    m->MakeHeader(net::Command::ServiceStopInfo, ++msgNo, true);
    // Cleared first, so that a reply sent before this request cannot pass for its answer.
    last = {};
    Message(other, *m);
    udp->Step();
    return last == other;
  }

  std::string dir;
  ServerConfig config;
  PasswordHasher hasher{1};
  // No probe advances this clock, so what the server holds does not age during a flood.
  std::shared_ptr<varnok::platform::ManualClock> clock = std::make_shared<varnok::platform::ManualClock>(1000000);
  std::unique_ptr<SqliteStorage> db;
  std::unique_ptr<CommandTable> table;
  std::unique_ptr<UdpServer> udp;
  ClientAddress last;
  // Incremented before each use and shared by the floods and OthersServed, so no two requests of a
  // rig carry the same number.
  int64_t msgNo = 1766500000LL * 1000000;
};

// Callers take before once the rig is built, which leaves the server's own start-up out of the
// growth. Growth and held bytes are both read before OthersServed adds traffic; the drop count is
// read after it.
void Report(benchmark::State& state, Rig& rig, long before, size_t held) {
  state.counters["rss_growth_MiB"] = static_cast<double>(RssKiB() - before) / 1024.0;
  state.counters["held_MiB"] = static_cast<double>(held) / (1024.0 * 1024.0);
  state.counters["others_served"] = rig.OthersServed() ? 1 : 0;
  state.counters["dropped_or_evicted"] = static_cast<double>(rig.udp->Assembly().Evicted() + rig.udp->Stats().badPackets);
}

void FirstParts(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig;
    long before = RssKiB();
    uint8_t payload[20] = {};
    for (int i = 0; i < 20000; ++i) {
      // A new message number each time makes every packet part 0 of another two-part message whose
      // second part is not sent. The payloads total 20 000 x 20 = 400 000 bytes, about 0.38 MiB,
      // so growth beyond that is overhead.
      auto p = net::BuildPacket(1000 + i, net::kPacketData, 0, 2, payload, sizeof payload);
      rig.udp->HandleDatagram(3, Rig::Sender(1), p->data, static_cast<size_t>(p->len));
    }
    rig.udp->Step();
    state.counters["entries"] = static_cast<double>(rig.udp->Assembly().Size());
    Report(state, rig, before, rig.udp->Assembly().Bytes());
  }
}

void FilledParts(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig;
    long before = RssKiB();
    std::vector<uint8_t> payload(net::kMaxPayload, 7);
    // One part more than the whole payloads that fit in maxMessageBytes. The loop below stops one
    // short, so no message completes, while the bytes sent for each stay within that limit.
    const int parts = rig.config.maxMessageBytes / net::kMaxPayload + 1;
    for (int s = 0; s < 2000; ++s) {
      for (int i = 0; i + 1 < parts; ++i) {
        // The message number is the same for all senders, so only the address tells their messages
        // apart.
        auto p = net::BuildPacket(5, net::kPacketData, static_cast<int16_t>(i), static_cast<int16_t>(parts),
                                  payload.data(), payload.size());
        rig.udp->HandleDatagram(3, Rig::Sender(s), p->data, static_cast<size_t>(p->len));
      }
    }
    state.counters["entries"] = static_cast<double>(rig.udp->Assembly().Size());
    Report(state, rig, before, rig.udp->Assembly().Bytes());
  }
}

void ReplySenders(benchmark::State& state) {
  const int senders = static_cast<int>(state.range(0));
  const int requests = static_cast<int>(state.range(1));
  for (auto _ : state) {
    Rig rig;
    long before = RssKiB();
    for (int s = 0; s < senders; ++s) {
      for (int r = 0; r < requests; ++r) {
        JDMsgPtr m(JDMsgClass::create());
        // A fresh number makes each one a new request rather than a repeat of an earlier one.
        m->MakeHeader(net::Command::ReqSystemSettingDate, ++rig.msgNo, true);
        rig.Message(Rig::Sender(s), *m);
      }
      // Stepping once per sender means at most one sender's requests are handed in between steps,
      // 256 in the larger case.
      rig.udp->Step();
    }
    state.counters["senders_cached"] = static_cast<double>(rig.udp->ReplyCacheSenders());
    Report(state, rig, before, rig.udp->ReplyCacheBytes());
  }
}

}  // namespace

// A single iteration is a whole flood on a new rig. Counters are assigned, not summed, so further
// iterations would only overwrite them.
BENCHMARK(FirstParts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FilledParts)->Unit(benchmark::kMillisecond)->Iterations(1);
// The two shapes load the reply cache differently: 10 000 x 256 = 2 560 000 requests with many per
// sender, then 60 000 senders with one each.
BENCHMARK(ReplySenders)->Args({10000, 256})->Args({60000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
