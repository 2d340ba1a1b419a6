#pragma once
// Counts events per key (an account, an address) in a sliding window and says when a key has
// had its share. Memory stays bounded: beyond maxKeys the key heard from least recently is
// forgotten first. Lives in memory only; a restart starts every count afresh.
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>

namespace varnok::server {

class RateLimiter {
 public:
  RateLimiter(int perWindow, int64_t windowMicros, size_t maxKeys = 100000)
      : perWindow_(perWindow), window_(windowMicros), maxKeys_(maxKeys) {}

  // True, and the event counted, when key has had fewer than perWindow events in the window
  // that ends at now; false (nothing counted) otherwise.
  bool Allow(const std::string& key, int64_t now);
  // The events of key still in the window ending at now.
  int Count(const std::string& key, int64_t now);

 private:
  struct Entry {
    std::deque<int64_t> times;
    std::list<std::string>::iterator recency;
  };
  Entry& Touch(const std::string& key, int64_t now);

  int perWindow_;
  int64_t window_;
  size_t maxKeys_;
  std::map<std::string, Entry> keys_;
  std::list<std::string> recency_;  // least recently heard first
};

}  // namespace varnok::server
