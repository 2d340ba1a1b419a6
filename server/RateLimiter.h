#pragma once
// Counts events of one kind per key (an account, an address) in a sliding window and says
// when a key has had its share. The events live in the shared storage, so that every process
// on the database, and one restarted, counts the same; the loop prunes old ones (Prune).
#include <cstdint>
#include <string>

#include "server/Storage.h"

namespace varnok::server {

class RateLimiter {
 public:
  RateLimiter(Storage& storage, std::string kind, int perWindow, int64_t windowMicros)
      : storage_(storage), kind_(std::move(kind)), perWindow_(perWindow), window_(windowMicros) {}

  // True when key has had fewer than perWindow events in the window that ends at now
  // (nothing counted).
  bool Open(const std::string& key, int64_t now);
  // Counts one event of key at now.
  void Count(const std::string& key, int64_t now);
  // Forgets the events of every kind older than the window ending at now, and the oldest
  // beyond the bound; returns how many.
  int Prune(int64_t now);

 private:
  Storage& storage_;
  std::string kind_;
  int perWindow_;
  int64_t window_;
};

}  // namespace varnok::server
