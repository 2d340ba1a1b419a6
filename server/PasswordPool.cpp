/*
 * Passes jobs from Submit through queue_ to the workers, which leave results in finished_ for
 * Finished to take; mutex_ guards both containers and stopping_. Results come in the order the
 * jobs finish, so only the tag pairs them with their jobs.
 */
#include "server/PasswordPool.h"

namespace varnok::server {

PasswordPool::PasswordPool(const PasswordHasher& hasher, int threads, std::function<void()> done)
    : hasher_(hasher), done_(std::move(done)) {
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) threads_.emplace_back([this] { Work(); });
}

PasswordPool::~PasswordPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that a worker between its test and its wait cannot miss the wake-up.
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void PasswordPool::Submit(uint64_t tag, const PasswordJob& job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(tag, job);
  }
  wake_.notify_one();
}

std::vector<PasswordPool::Result> PasswordPool::Finished() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Result> out;
  out.swap(finished_);
  return out;
}

void PasswordPool::Work() {
  for (;;) {
    std::pair<uint64_t, PasswordJob> item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    Result r;
    r.tag = item.first;
    // Runs without the lock, so a slow hash holds up neither Submit nor the other workers.
    r.answers.Work(item.second, hasher_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(std::move(r));
    }
    if (done_) done_();
  }
}

}  // namespace varnok::server
