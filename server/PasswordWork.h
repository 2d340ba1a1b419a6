#pragma once
// The slow password work of one request, moved off the server loop. A handler asks for a
// hash check or a new hash; when the answer is not known yet, PendingPasswordWork is thrown,
// the request's transaction is undone, the work runs on the worker pool, and the request runs
// again from the start with the answers known. Values a handler draws at random (a mailed
// password) are kept with the answers, so that the rerun uses the same ones.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "server/PasswordHasher.h"

namespace varnok::server {

struct PasswordJob {
  enum class Kind { Verify, Hash };
  Kind kind = Kind::Verify;
  std::string secret;
  std::string stored;  // Verify: the stored hash text
};

class PasswordAnswers {
 public:
  // The answer of a check done before; false when it is not known yet.
  bool Known(const PasswordJob& job, std::string& answer) const;
  // Does the job with the hasher and keeps its answer ("1"/"0" for a check, the hash text).
  void Work(const PasswordJob& job, const PasswordHasher& hasher);
  // The value kept under name, made by make the first time.
  template <class Make>
  std::string Remember(const std::string& name, Make&& make) {
    auto it = values_.find(name);
    if (it == values_.end()) it = values_.emplace(name, make()).first;
    return it->second;
  }
  // Takes over the answers of other (the finished work of the pool).
  void Merge(const PasswordAnswers& other);

 private:
  static std::string Key(const PasswordJob& job);
  std::map<std::string, std::string> answers_;
  std::map<std::string, std::string> values_;
};

// Thrown by a handler that needs the answer of job first.
struct PendingPasswordWork {
  PasswordJob job;
};

}  // namespace varnok::server
