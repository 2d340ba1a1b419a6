// Messages built, digested and parsed per second (64-byte and 1 KB bodies), and the raw
// HMAC-SHA1 speeds next to it: our digest (OpenSSL's SHA-1 with the key pads computed once),
// POCO's HMAC over POCO Crypto's digest engine, POCO's HMAC over Foundation's own SHA-1, and
// OpenSSL's one-shot HMAC().
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <Poco/Crypto/DigestEngine.h>
#include <Poco/HMACEngine.h>
#include <Poco/SHA1Engine.h>

#include <string>
#include <vector>

#include "net/codec/Crc32.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/MsgDigest.h"
#include "net/codec/PacketLayer.h"
#include "platform/core/Deployment.h"
#include "platform/core/Log.h"
#include "settings/Helpers.h"

namespace {

const std::string kKey = "bench-key-15chr";

void Setup() {
  static const bool done = [] {
    varnok::platform::Deployment::Shared().Set("secret.digest", kKey);
    varnok::platform::SetLogSink([](const std::string&) {});
    return true;
  }();
  (void)done;
}

std::vector<uint8_t> Body(int64_t n) { return std::vector<uint8_t>(static_cast<size_t>(n), 0x5A); }

// Build: push a small header of fields and the body, MakeHeader (digest); parse: wrap the
// bytes, ParseHeader (digest check), read the fields back.
void BM_MessageBuildDigestParse(benchmark::State& state) {
  Setup();
  const auto body = Body(state.range(0) - 14);  // 14 bytes of typed fields + buffer field
  int64_t no = 1;
  for (auto _ : state) {
    JDMsgPtr m(JDMsgClass::create(static_cast<int>(state.range(0))));
    m->push(int32_t{7});
    m->push(int64_t{no});
    m->pushbuf(body.data(), static_cast<int>(body.size()));
    m->MakeHeader(1100, ++no, true);
    ByteBufferPtr wire = ByteBuffer::copyOf(m->Bytes(), m->Length);
    JDMsgPtr r(JDMsgClass::create(wire.get(), ABSocketAddress("127.0.0.1", 1)));
    r->ParseHeader();
    benchmark::DoNotOptimize(r->pop32() + r->pop64());
    ByteBufferPtr b = r->popbuf();
    if (r->Status != JDMsgClass::StatusOk || !b) state.SkipWithError("parse failed");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MessageBuildDigestParse)->Arg(64)->Arg(1024);

// The same message also cut into a packet and checked again, as the transport does.
void BM_MessageThroughPacketLayer(benchmark::State& state) {
  Setup();
  const auto body = Body(state.range(0) - 2);
  for (auto _ : state) {
    JDMsgPtr m(JDMsgClass::create(static_cast<int>(state.range(0))));
    m->pushbuf(body.data(), static_cast<int>(body.size()));
    m->MakeHeader(1100);
    auto parts = varnok::net::CutIntoPackets(m->Bytes(), static_cast<size_t>(m->Length), m->MsgNo);
    varnok::net::PacketHeader h;
    for (auto& p : parts) benchmark::DoNotOptimize(varnok::net::ParsePacketHeader(p->data, static_cast<size_t>(p->len), h));
    ByteBufferPtr wire = ByteBuffer::copyOf(m->Bytes(), m->Length);
    JDMsgPtr r(JDMsgClass::create(wire.get(), ABSocketAddress("127.0.0.1", 1)));
    r->ParseHeader();
    benchmark::DoNotOptimize(r->Status);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageThroughPacketLayer)->Arg(64)->Arg(1024);

void BM_HmacOurs_OpenSslCachedPads(benchmark::State& state) {
  Setup();
  const auto data = Body(state.range(0));
  uint8_t out[20];
  for (auto _ : state) {
    varnok::net::HmacSha1(kKey, data.data(), data.size(), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HmacOurs_OpenSslCachedPads)->Arg(64)->Arg(1024);

class CryptoSha1 : public Poco::Crypto::DigestEngine {
 public:
  enum { BLOCK_SIZE = 64, DIGEST_SIZE = 20 };
  CryptoSha1() : Poco::Crypto::DigestEngine("SHA1") {}
};

void BM_Hmac_PocoCrypto(benchmark::State& state) {
  const auto data = Body(state.range(0));
  Poco::HMACEngine<CryptoSha1> h(kKey);
  for (auto _ : state) {
    h.update(data.data(), data.size());
    benchmark::DoNotOptimize(h.digest());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Hmac_PocoCrypto)->Arg(64)->Arg(1024);

void BM_Hmac_PocoFoundation(benchmark::State& state) {
  const auto data = Body(state.range(0));
  Poco::HMACEngine<Poco::SHA1Engine> h(kKey);
  for (auto _ : state) {
    h.update(data.data(), data.size());
    benchmark::DoNotOptimize(h.digest());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Hmac_PocoFoundation)->Arg(64)->Arg(1024);

void BM_Hmac_OpenSslRaw(benchmark::State& state) {
  const auto data = Body(state.range(0));
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  for (auto _ : state) {
    HMAC(EVP_sha1(), kKey.data(), static_cast<int>(kKey.size()), data.data(), data.size(), out, &len);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Hmac_OpenSslRaw)->Arg(64)->Arg(1024);

// Every new message number reads the local wall clock.
void BM_NewMessageNumber(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(JDMsgClass::GetNewMsgNo());
}
BENCHMARK(BM_NewMessageNumber);

void BM_Crc32(benchmark::State& state) {
  const auto data = Body(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(GetCRC32(data.data(), static_cast<uint32_t>(data.size())));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
