#pragma once
// Worker threads for the slow password work (PBKDF2), so that the server loop goes on
// serving other senders while a login's hash is checked. Work is queued with a tag; its
// answers are collected by the loop with Finished(). done is called from a worker after each
// job (the loop uses it to wake up).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/PasswordHasher.h"
#include "server/PasswordWork.h"

namespace varnok::server {

class PasswordPool {
 public:
  struct Result {
    uint64_t tag = 0;
    PasswordAnswers answers;
  };

  PasswordPool(const PasswordHasher& hasher, int threads, std::function<void()> done);
  // Stops the workers; queued work is dropped.
  ~PasswordPool();

  // Queues the job; its answer comes back under tag.
  void Submit(uint64_t tag, const PasswordJob& job);
  // The results finished since the last call.
  std::vector<Result> Finished();

  size_t Threads() const { return threads_.size(); }

 private:
  void Work();

  const PasswordHasher& hasher_;
  std::function<void()> done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<uint64_t, PasswordJob>> queue_;
  std::vector<Result> finished_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace varnok::server
