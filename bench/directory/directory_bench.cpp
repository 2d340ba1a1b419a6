// Decoding the start-up replies and building the login request. Each decoder runs over one
// recorded-size reply: a server list of 50 hosts with 3 ports each, a step table of 120 rows
// with 20 groups, 30 notices, a user-details reply; the login request includes its password
// digest.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "device/DeviceServices.h"
#include "net/codec/JDMsgClass.h"
#include "net/Requests.h"
#include "net/UserData.h"
#include "platform/core/Deployment.h"
#include "platform/core/Log.h"
#include "settings/AppIni.h"
#include "settings/AppUserInfo.h"

namespace {

// Times the reply decoders and the login builder on messages made in memory, with no network
// involved. The decoding benchmarks build one reply before the timed loop and decode that same
// object in every iteration, so building stays out of their figures. Quiet comes first in each
// benchmark, because it sets the digest key and silences the log before a message is made; its
// static local does this once per process. Each push fixes a field's width and place, so the
// builders must stay in step with what the decoders read.
void Quiet() {
  static const bool done = [] {
    varnok::platform::Deployment::Shared().Set("secret.digest", "bench-only-key");
    varnok::platform::SetLogSink([](const std::string&) {});
    return true;
  }();
  (void)done;
}

// A reply as the decoders get it: header made, position at the body.
template <typename Fill>
JDMsgPtr Reply(uint16_t command, Fill fill) {
  JDMsgPtr m(JDMsgClass::create());
  // The body is pushed before MakeHeader, so the header is made over the finished content.
  fill(m.get());
  m->MakeHeader(command, false);
  return m;
}

JDMsgPtr ServerList() {
  return Reply(1005, [](JDMsgClass* m) {
    m->push(static_cast<uint32_t>(50));
    for (int i = 0; i < 50; ++i) {
      m->push(static_cast<int8_t>(1 + i % 4));
      m->push("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250));
      m->push(static_cast<uint16_t>(21300 + i));
      m->push(static_cast<uint8_t>(3));
    }
  });
}

JDMsgPtr SystemCodes() {
  return Reply(1217, [](JDMsgClass* m) {
    m->push(static_cast<int8_t>(1));
    m->push(static_cast<int8_t>(2));
    // Row 95 of the 120 carries 95, 9500, 5 (95 % 30) and 0, as only rows below 90 get a 1 in the
    // last field.
    m->push(static_cast<int32_t>(120));
    for (int i = 0; i < 120; ++i) {
      m->push(static_cast<uint8_t>(i));
      m->push(static_cast<int32_t>(i * 100));
      m->push(static_cast<int8_t>(i % 30));
      m->push(static_cast<int8_t>(i < 90));
    }
    // The 20 groups cover the rows without gap or overlap: group 0 spans 0 to 5, group 19 spans
    // 114 to 119.
    m->push(static_cast<int32_t>(20));
    for (int i = 0; i < 20; ++i) {
      m->push(static_cast<int8_t>(i));
      m->push(static_cast<uint8_t>(i * 6));
      m->push(static_cast<uint8_t>(i * 6 + 5));
    }
  });
}

JDMsgPtr Notices() {
  return Reply(11073, [](JDMsgClass* m) {
    m->push(static_cast<int16_t>(30));
    for (int i = 0; i < 30; ++i) {
      m->push(static_cast<int64_t>(i));
      // Each text is one letter repeated 200 times; the remainder wraps the alphabet, so notice 26
      // uses "a" again.
      m->push(std::string(200, static_cast<char>('a' + i % 26)));
    }
  });
}

void BM_ParseSystemServerInfo(benchmark::State& state) {
  Quiet();
  JDMsgPtr reply = ServerList();
  AppIni* ini = AppIni::getInstance();
  for (auto _ : state) benchmark::DoNotOptimize(ini->ParseSystemServerInfo(reply.get()));
  // Multiplying by the message length lets the report show bytes per second beside the time per
  // reply.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * reply->Length);
}
BENCHMARK(BM_ParseSystemServerInfo);

void BM_ParseSystemCode3(benchmark::State& state) {
  Quiet();
  JDMsgPtr reply = SystemCodes();
  AppIni* ini = AppIni::getInstance();
  for (auto _ : state) benchmark::DoNotOptimize(ini->ParseSystemCode3(reply.get()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * reply->Length);
}
BENCHMARK(BM_ParseSystemCode3);

void BM_ParseNoticeInfo(benchmark::State& state) {
  Quiet();
  JDMsgPtr reply = Notices();
  AppIni* ini = AppIni::getInstance();
  for (auto _ : state) benchmark::DoNotOptimize(ini->ParseNoticeInfo(reply.get()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * reply->Length);
}
BENCHMARK(BM_ParseNoticeInfo);

void BM_SetUserInfoData2(benchmark::State& state) {
  Quiet();
  // Set to the same number the reply below starts with, so the two agree on the user.
  AppUserInfo::getInstance()->UserNo = 7;
  JDMsgPtr reply = Reply(1371, [](JDMsgClass* m) {
    m->push(static_cast<uint32_t>(7));
    m->push(static_cast<int8_t>(1));
    m->push(static_cast<int8_t>(2));
    m->push(static_cast<int64_t>(123456789));
    m->push(static_cast<uint16_t>(600));
    m->push(static_cast<int64_t>(-1));
  });
  for (auto _ : state) benchmark::DoNotOptimize(SetUserInfoData2(reply.get()));
}
BENCHMARK(BM_SetUserInfoData2);

void BM_MakeLoginMsg(benchmark::State& state) {
  Quiet();
  // Building is the work measured here, so each iteration creates and releases its own message.
  // Reading Length gives the optimizer a result it must keep.
  for (auto _ : state) {
    JDMsgPtr m = MakeLoginMsg("teacher01", "0123456789abcdef0123456789abcdef01234567", 42);
    benchmark::DoNotOptimize(m->Length);
  }
}
BENCHMARK(BM_MakeLoginMsg);

}  // namespace

BENCHMARK_MAIN();
