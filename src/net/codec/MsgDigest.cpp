#include "net/codec/MsgDigest.h"

#include <algorithm>

#include <openssl/evp.h>

#include <memory>
#include <mutex>

#include "platform/core/Deployment.h"
#include "platform/core/Log.h"

namespace varnok::net {
namespace {

// HMAC-SHA1 (RFC 2104) on OpenSSL's SHA-1, the engine under POCO Crypto's digests. The SHA-1
// states after the inner and outer key blocks are computed once per key and copied for each
// message, and the digest is fetched once: re-initialising a digest by name on every message
// costs more than hashing a short message.
class HmacSha1Engine {
 public:
  explicit HmacSha1Engine(const std::string& key)
      : md_(EVP_MD_fetch(nullptr, "SHA1", nullptr)), inner_(EVP_MD_CTX_new()), outer_(EVP_MD_CTX_new()),
        work_(EVP_MD_CTX_new()) {
    // EVP_MD_free leaves the built-in digest alone, so the fallback needs no special case.
    if (!md_) md_ = const_cast<EVP_MD*>(EVP_sha1());
    unsigned char block[kBlock] = {0};
    if (key.size() > kBlock) {
      unsigned int n = 0;
      EVP_Digest(key.data(), key.size(), block, &n, md_, nullptr);
    } else if (!key.empty()) {
      std::copy(key.begin(), key.end(), block);
    }
    unsigned char ipad[kBlock], opad[kBlock];
    for (size_t i = 0; i < kBlock; ++i) {
      ipad[i] = static_cast<unsigned char>(block[i] ^ 0x36);
      opad[i] = static_cast<unsigned char>(block[i] ^ 0x5c);
    }
    EVP_DigestInit_ex(inner_, md_, nullptr);
    EVP_DigestUpdate(inner_, ipad, kBlock);
    EVP_DigestInit_ex(outer_, md_, nullptr);
    EVP_DigestUpdate(outer_, opad, kBlock);
    OPENSSL_cleanse(block, kBlock);
    OPENSSL_cleanse(ipad, kBlock);
    OPENSSL_cleanse(opad, kBlock);
  }
  ~HmacSha1Engine() {
    EVP_MD_CTX_free(work_);
    EVP_MD_CTX_free(outer_);
    EVP_MD_CTX_free(inner_);
    EVP_MD_free(md_);
  }
  HmacSha1Engine(const HmacSha1Engine&) = delete;
  HmacSha1Engine& operator=(const HmacSha1Engine&) = delete;

  void Begin() { EVP_MD_CTX_copy_ex(work_, inner_); }
  void Update(const void* data, size_t n) {
    if (n > 0) EVP_DigestUpdate(work_, data, n);
  }
  void Finish(uint8_t out[kDigestSize]) {
    unsigned char innerDigest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(work_, innerDigest, &n);
    EVP_MD_CTX_copy_ex(work_, outer_);
    EVP_DigestUpdate(work_, innerDigest, n);
    unsigned char result[EVP_MAX_MD_SIZE];
    EVP_DigestFinal_ex(work_, result, &n);
    std::copy(result, result + kDigestSize, out);
  }

 private:
  static constexpr size_t kBlock = 64;
  EVP_MD* md_;
  EVP_MD_CTX* inner_;
  EVP_MD_CTX* outer_;
  EVP_MD_CTX* work_;
};

// One engine per thread (no locking), rebuilt when the key changes.
HmacSha1Engine& EngineFor(const std::string& key) {
  thread_local std::string cachedKey;
  thread_local std::unique_ptr<HmacSha1Engine> engine;
  if (!engine || cachedKey != key) {
    engine = std::make_unique<HmacSha1Engine>(key);
    cachedKey = key;
  }
  return *engine;
}

}  // namespace

std::string GetPassword() {
  std::string secret = platform::Deployment::Shared().Text("secret.digest");
  // An empty key or the example file's placeholder would sign messages with a value anyone
  // knows; refuse them as clearly as a missing setting.
  if (secret.empty() || secret == "CHANGE-ME") {
    throw platform::DeploymentError("setting secret.digest is empty or still the example value");
  }
  if (secret.size() < kMinSecretLength) {
    throw platform::DeploymentError("setting secret.digest is " + std::to_string(secret.size()) +
                                    " characters long; at least " + std::to_string(kMinSecretLength) +
                                    " are needed");
  }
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
  HmacSha1Engine& engine = EngineFor(key);
  engine.Begin();
  engine.Update(data, n);
  engine.Finish(out);
}

void ComputeMsgDigest(const uint8_t* body, size_t n, int64_t msgNo, uint8_t out[kDigestSize]) {
  HmacSha1Engine& engine = EngineFor(GetPassword());
  engine.Begin();
  engine.Update(body, n);
  uint8_t number[8];
  uint64_t v = static_cast<uint64_t>(msgNo);
  for (int i = 0; i < 8; ++i) number[i] = static_cast<uint8_t>(v >> (8 * i));
  engine.Update(number, sizeof number);
  engine.Finish(out);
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
