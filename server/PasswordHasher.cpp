/*
 * Turns a secret into a text that carries its own salt and iteration count. Hash draws a new salt
 * and joins the four fields; Verify splits them again, repeats the derivation with the stored
 * parameters and compares the results. The random helpers throw rather than hand back unfilled
 * bytes.
 */
#include "server/PasswordHasher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace varnok::server {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const char kScheme[] = "pbkdf2-sha256";

std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}

// Accepts lowercase digits only, as Hex writes them: "af" gives 175, "AF" fails. On failure out
// may hold the bytes decoded so far.
bool Unhex(const std::string& text, std::vector<uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = nib(text[i]), lo = nib(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

void Derive(const std::string& secret, const uint8_t* salt, int saltLen, int iterations,
            uint8_t* out, int outLen) {
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt, saltLen,
                        iterations, EVP_sha256(), outLen, out) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
}

}  // namespace

void RandomBytes(void* out, int n) {
  if (RAND_bytes(static_cast<unsigned char*>(out), n) != 1) {
    throw std::runtime_error("no random bytes available");
  }
}

int64_t RandomNonZero64() {
  int64_t v = 0;
  while (v == 0) RandomBytes(&v, sizeof v);
  return v;
}

PasswordHasher::PasswordHasher(int iterations) : iterations_(iterations < 1 ? 1 : iterations) {}

std::string PasswordHasher::Hash(const std::string& secret) const {
  uint8_t salt[kSaltBytes];
  RandomBytes(salt, kSaltBytes);
  uint8_t hash[kHashBytes];
  Derive(secret, salt, kSaltBytes, iterations_, hash, kHashBytes);
  return std::string(kScheme) + "$" + std::to_string(iterations_) + "$" + Hex(salt, kSaltBytes) +
         "$" + Hex(hash, kHashBytes);
}

bool PasswordHasher::Verify(const std::string& secret, const std::string& stored) const {
  // scheme$iterations$salt$hash
  size_t a = stored.find('$');
  // Once a '$' is not found, npos carries through b and c, so the single test of c covers all
  // three.
  size_t b = a == std::string::npos ? a : stored.find('$', a + 1);
  size_t c = b == std::string::npos ? b : stored.find('$', b + 1);
  if (c == std::string::npos || stored.compare(0, a, kScheme) != 0) return false;
  long iterations = 0;
  try {
    // stol throws on a field without a number and on one too large for long; both count as no
    // match.
    iterations = std::stol(stored.substr(a + 1, b - a - 1));
  } catch (...) {
    return false;
  }
  // The count comes from the stored text, not from iterations_, so older hashes still verify after
  // the setting changes. The upper bound limits how long a damaged text can keep the thread busy.
  if (iterations < 1 || iterations > 100000000) return false;
  std::vector<uint8_t> salt, expected;
  // The length of expected must be checked here, because the comparison below reads kHashBytes
  // from it.
  if (!Unhex(stored.substr(b + 1, c - b - 1), salt) || !Unhex(stored.substr(c + 1), expected) ||
      expected.size() != kHashBytes || salt.empty()) {
    return false;
  }
  uint8_t actual[kHashBytes];
  Derive(secret, salt.data(), static_cast<int>(salt.size()), static_cast<int>(iterations), actual,
         kHashBytes);
  return CRYPTO_memcmp(actual, expected.data(), kHashBytes) == 0;
}

}  // namespace varnok::server
