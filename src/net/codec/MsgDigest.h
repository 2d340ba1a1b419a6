#pragma once
// The shared-secret HMAC-SHA1 that signs every message and turns passwords into digests.
// The secret is the deployment setting "secret.digest"; it is never logged.
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnok::net {

constexpr size_t kDigestSize = 20;
// The shortest shared secret accepted: a short one is guessed from one captured message.
constexpr size_t kMinSecretLength = 12;

// The shared secret read from the deployment settings; throws DeploymentError when it is
// missing, shorter than kMinSecretLength or the example file's placeholder. Registered with the log so it can never
// appear in a log line.
std::string GetPassword();

// HMAC-SHA1 keyed with key over data; writes 20 bytes to out.
void HmacSha1(const std::string& key, const void* data, size_t n, uint8_t out[kDigestSize]);

// The message digest: HMAC-SHA1 keyed with the shared secret over the body bytes followed by
// the message number as 8 bytes, least significant byte first.
void ComputeMsgDigest(const uint8_t* body, size_t n, int64_t msgNo, uint8_t out[kDigestSize]);

// Compares two digests in constant time.
bool DigestEquals(const uint8_t* a, const uint8_t* b);

}  // namespace varnok::net

// The 40-character lowercase hexadecimal HMAC-SHA1 of text keyed with the shared secret;
// the empty text gives the empty text.
std::string GetPasswordString(const std::string& text);
