// Load on the reference server over loopback: N simulated clients, each with its own socket
// and thread, log in (one PBKDF2 check each at the configured work factor) and then run a
// closed loop of group and test requests for a few seconds. Prints requests per second and
// the 50th/99th percentile latencies of both phases.
// Three set-ups: one loop on SQLite, one on PostgreSQL, four loops (four servers sharing the
// database, each its own connection and port; VARNOK_BENCH_LOOPS=N for another count) on
// PostgreSQL; clients spread over the ports.
// The 300-client runs at the default work factor are the login storm.
//   server_load_bench [--benchmark_filter=...]   (env VARNOK_BENCH_SECONDS, default 3)
// PostgreSQL runs need a cluster: VARNOK_TEST_POSTGRES="host=... port=... user=... dbname=..."
// (scripts/test-postgres start <folder> with FSYNC=on starts one); each run gets a fresh
// database on it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "server/ServerApp.h"
#include "tests/server/RawClient.h"
#include "tests/server/ServerTestKit.h"

using namespace varnok::server;
using namespace varnok::server::testkit;

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
  return v[i];
}

struct Seeded {
  uint32_t userNo;
  int64_t groupKey;
  uint32_t studentNo;
};

const char* kBackends[] = {"SQLite", "PostgreSQL", "PostgreSQL"};

void BM_ServerLoad(benchmark::State& state) {
  const int setup = static_cast<int>(state.range(0));
  const int clients = static_cast<int>(state.range(1));
  const int iterations = static_cast<int>(state.range(2));
  const char* secondsEnv = std::getenv("VARNOK_BENCH_SECONDS");
  const double seconds = secondsEnv ? std::atof(secondsEnv) : 3.0;
  UseTestSecret();
  if (!std::getenv("VARNOK_BENCH_LOG")) varnok::platform::SetLogSink([](const std::string&) {});
  for (auto _ : state) {
    TempDir dir;
    if (setup > 0) setenv("VARNOK_TEST_STORAGE", "postgresql", 1);
    ServerConfig config;
    try {
      config = TestConfig(dir);
    } catch (const std::exception& e) {
      unsetenv("VARNOK_TEST_STORAGE");
      state.SkipWithError(e.what());
      return;
    }
    unsetenv("VARNOK_TEST_STORAGE");
    config.pbkdf2Iterations = iterations;
    config.passwordWorkers = 0;  // one per core, as deployed
    config.loops = setup == 2 ? 4 : 1;
    // VARNOK_BENCH_LOOPS overrides the four loops (processes sharing the database behave alike).
    if (const char* loops = std::getenv("VARNOK_BENCH_LOOPS"); loops != nullptr && setup == 2) {
      config.loops = std::max(1, std::atoi(loops));
    }
    ServerApp app(config);
    // Accounts, groups with granted tests and one started test per client, written directly.
    PasswordHasher hasher(iterations);
    const std::string digest = Digest("bench-password");
    const std::string hash = hasher.Hash(digest);
    std::vector<Seeded> seeded;
    app.Store().InTransaction([&] {
      for (int i = 0; i < clients; ++i) {
        AccountRecord a;
        a.name = "bench" + std::to_string(i);
        a.passwordHash = hash;
        app.Store().InsertAccount(a);
        GroupRecord g;
        g.owner = a.userNo;
        g.groupKey = 1000 + i;
        g.status = 2;
        g.testCount = 1;
        g.name = "G";
        app.Store().PutGroup(g);
        StudentRecord s;
        s.owner = a.userNo;
        s.groupKey = g.groupKey;
        s.name = "kid";
        s.birthDate = 1;
        s.testStatus = 1;
        app.Store().PutStudent(s);
        TestRecord t;
        t.owner = a.userNo;
        t.groupKey = g.groupKey;
        t.studentNo = s.studentNo;
        t.state = 1;
        t.tryLevel = 15;
        app.Store().PutTest(t);
        seeded.push_back({a.userNo, g.groupKey, s.studentNo});
      }
    });
    app.Start();
    const std::vector<uint16_t> ports = app.MainPorts();

    std::mutex mutex;
    std::vector<double> loginMs, requestMs;
    std::atomic<long> requests{0}, failures{0};
    std::atomic<int> loggedIn{0};
    std::atomic<bool> go{false};
    Clock::time_point loadStart, loadEnd;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
      threads.emplace_back([&, i] {
        RawClient raw;
        const Seeded& me = seeded[i];
        const uint16_t port = ports[static_cast<size_t>(i) % ports.size()];
        // Like the client transport: resend every second while no answer came.
        auto ask = [&](JDMsgPtr m, std::vector<double>& into, int attempts = 3) {
          auto t0 = Clock::now();
          for (int attempt = 0; attempt < attempts; ++attempt) {
            raw.SendMessage(*m, port);
            auto bytes = raw.AwaitMessage(m->MsgNo, nullptr, 1000);
            if (!bytes.empty()) {
              double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
              std::lock_guard<std::mutex> lock(mutex);
              into.push_back(ms);
              return bytes;
            }
          }
          ++failures;
          return std::vector<uint8_t>();
        };
        std::vector<double> mine;
        auto reply = ask(Req(1342).u32(0).text("bench" + std::to_string(i)).text(digest).text("kr")
                             .text("x").text("").text("ko").text("").i8(0).i32(1).i8(0).Make(),
                         loginMs, 120);
        if (reply.size() < 38 + 8) return;
        int64_t key = 0;
        for (int b = 0; b < 8; ++b) key = key << 8 | reply[38 + b];
        ++loggedIn;
        while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int step = 0;
        while (Clock::now() < loadEnd) {
          JDMsgPtr m;
          switch (step++ % 5) {
            case 0: m = Req(3000).u32(me.userNo).i64(0).Make(); break;
            case 1: m = Req(3020).i64(key).u32(me.userNo).i64(me.groupKey).Make(); break;
            case 2: m = Req(3612).u32(me.userNo).i64(me.groupKey).u32(me.studentNo).i16(15).Make(); break;
            case 3:
              m = Req(3602).u32(me.userNo).i64(me.groupKey).u32(me.studentNo).i8(0).i32(step)
                      .i32(0).i32(step).i8(0).i16(0).u8(9).i16(2).u8(0x12).u8(0x34).Make();
              break;
            default: m = Req(3008).i64(key).u32(me.userNo).Make(); break;
          }
          if (!ask(m, requestMs).empty()) ++requests;
        }
      });
    }
    auto loginStart = Clock::now();
    while (loggedIn.load() + failures.load() < clients &&
           Clock::now() - loginStart < std::chrono::seconds(120)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    double loginSeconds = std::chrono::duration<double>(Clock::now() - loginStart).count();
    loadStart = Clock::now();
    loadEnd = loadStart + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    go = true;
    for (auto& t : threads) t.join();
    double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
    app.Stop();
    uint64_t executed = 0, batches = 0, conflicts = 0;
    for (size_t l = 0; l < app.Loops(); ++l) {
      executed += app.Udp(l).Stats().executed;
      batches += app.Udp(l).Stats().batches;
      conflicts += app.Udp(l).ConflictRetries();
    }

    state.counters["clients"] = clients;
    state.counters["logins_per_s"] = loginMs.size() / loginSeconds;
    state.counters["login_p99_ms"] = Percentile(loginMs, 0.99);
    state.counters["req_per_s"] = static_cast<double>(requests.load()) / loadSeconds;
    state.counters["req_p50_ms"] = Percentile(requestMs, 0.50);
    state.counters["req_p99_ms"] = Percentile(requestMs, 0.99);
    state.counters["failures"] = static_cast<double>(failures.load());
    state.counters["login_p50_ms"] = Percentile(loginMs, 0.50);
    std::printf("server load [%d loop%s, %s]: %d clients, PBKDF2 %d: logins %.1f/s (p50 %.1f ms, "
                "p99 %.1f ms); requests %.0f/s (p50 %.2f ms, p99 %.2f ms), %ld failed; "
                "%.1f requests per transaction, %llu conflicts retried\n",
                config.loops, config.loops == 1 ? "" : "s", kBackends[setup], clients, iterations,
                loginMs.size() / loginSeconds, Percentile(loginMs, 0.50), Percentile(loginMs, 0.99),
                static_cast<double>(requests.load()) / loadSeconds, Percentile(requestMs, 0.5),
                Percentile(requestMs, 0.99), failures.load(),
                batches == 0 ? 0.0 : static_cast<double>(executed) / static_cast<double>(batches),
                static_cast<unsigned long long>(conflicts));
  }
  varnok::platform::SetLogSink({});
}

}  // namespace

// Args: set-up (0 SQLite, 1 PostgreSQL, 2 four loops on PostgreSQL), clients, PBKDF2 work.
BENCHMARK(BM_ServerLoad)
    ->Args({0, 5, 1000})
    ->ArgsProduct({{0, 1, 2}, {100, 300, 1000}, {10000}})
    ->ArgsProduct({{0, 1, 2}, {300}, {200000}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
