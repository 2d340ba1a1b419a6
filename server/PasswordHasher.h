#pragma once
// Slow salted hashing of the password digests that clients send: PBKDF2-HMAC-SHA256 with a
// random 16-byte salt, stored as "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>", and a
// constant-time comparison. The received digest itself is never stored.
#include <cstdint>
#include <string>

namespace varnok::server {

class PasswordHasher {
 public:
  // The default work factor; deployments may only raise it (tests lower it in their config).
  static constexpr int kDefaultIterations = 200000;

  explicit PasswordHasher(int iterations = kDefaultIterations);

  // A new stored text for the secret, with a fresh random salt.
  std::string Hash(const std::string& secret) const;
  // True when the secret matches the stored text; compares in constant time. A malformed
  // stored text never matches.
  bool Verify(const std::string& secret, const std::string& stored) const;

  int Iterations() const { return iterations_; }

 private:
  int iterations_;
};

// Fills n bytes from the system's cryptographic random source; throws when it fails.
void RandomBytes(void* out, int n);
// A random 64-bit value that is not 0.
int64_t RandomNonZero64();

}  // namespace varnok::server
