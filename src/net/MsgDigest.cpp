#include "net/MsgDigest.h"

#include <Poco/Crypto/DigestEngine.h>
#include <Poco/HMACEngine.h>

#include <memory>
#include <mutex>

#include "platform/core/Deployment.h"
#include "platform/core/Log.h"

namespace varnok::net {
namespace {

// SHA-1 on OpenSSL's digest engine: several times faster than the portable one.
class OpenSslSha1 : public Poco::Crypto::DigestEngine {
 public:
  enum { BLOCK_SIZE = 64, DIGEST_SIZE = 20 };
  OpenSslSha1() : Poco::Crypto::DigestEngine("SHA1") {}
};

using Hmac = Poco::HMACEngine<OpenSslSha1>;

// Setting the inner and outer pads up costs two block hashes; a message digest reuses them
// while the key stays the same. One engine per thread, so no locking.
struct CachedHmac {
  std::string key;
  std::unique_ptr<Hmac> engine;
};

Hmac& EngineFor(const std::string& key) {
  thread_local CachedHmac cache;
  if (!cache.engine || cache.key != key) {
    cache.engine = std::make_unique<Hmac>(key);
    cache.key = key;
  }
  return *cache.engine;
}

void Finish(Hmac& engine, uint8_t out[kDigestSize]) {
  const Poco::DigestEngine::Digest& d = engine.digest();  // also resets the engine
  for (size_t i = 0; i < kDigestSize && i < d.size(); ++i) out[i] = d[i];
}

}  // namespace

std::string GetPassword() {
  std::string secret = platform::Deployment::Shared().Text("secret.digest");
  // Register each distinct value once; the log masks it from then on.
  static std::mutex mutex;
  static std::string registered;
  std::lock_guard<std::mutex> lock(mutex);
  if (secret != registered) {
    platform::RegisterLogSecret(secret);
    registered = secret;
  }
  return secret;
}

void HmacSha1(const std::string& key, const void* data, size_t n, uint8_t out[kDigestSize]) {
  Hmac& engine = EngineFor(key);
  engine.reset();
  if (n > 0) engine.update(data, n);
  Finish(engine, out);
}

void ComputeMsgDigest(const uint8_t* body, size_t n, int64_t msgNo, uint8_t out[kDigestSize]) {
  Hmac& engine = EngineFor(GetPassword());
  engine.reset();
  if (n > 0) engine.update(body, n);
  uint8_t number[8];
  uint64_t v = static_cast<uint64_t>(msgNo);
  for (int i = 0; i < 8; ++i) number[i] = static_cast<uint8_t>(v >> (8 * i));
  engine.update(number, sizeof number);
  Finish(engine, out);
}

bool DigestEquals(const uint8_t* a, const uint8_t* b) {
  uint8_t diff = 0;
  for (size_t i = 0; i < kDigestSize; ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace varnok::net

std::string GetPasswordString(const std::string& text) {
  if (text.empty()) return std::string();
  uint8_t d[varnok::net::kDigestSize];
  varnok::net::HmacSha1(varnok::net::GetPassword(), text.data(), text.size(), d);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(2 * varnok::net::kDigestSize);
  for (uint8_t b : d) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}
