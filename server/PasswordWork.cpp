/*
 * Files each answer under a text built from the whole job, so that Known finds on a rerun what
 * Work computed, once Merge has carried it over from the object that did the work.
 */
#include "server/PasswordWork.h"

namespace varnok::server {

// A check of secret "ab" against stored "c" gives "v2:ab1:c".
std::string PasswordAnswers::Key(const PasswordJob& job) {
  // Lengths first, so that no two different jobs give the same key.
  return std::string(job.kind == PasswordJob::Kind::Verify ? "v" : "h") +
         std::to_string(job.secret.size()) + ":" + job.secret + std::to_string(job.stored.size()) +
         ":" + job.stored;
}

bool PasswordAnswers::Known(const PasswordJob& job, std::string& answer) const {
  auto it = answers_.find(Key(job));
  if (it == answers_.end()) return false;
  answer = it->second;
  return true;
}

void PasswordAnswers::Work(const PasswordJob& job, const PasswordHasher& hasher) {
  std::string answer = job.kind == PasswordJob::Kind::Verify
                           ? (hasher.Verify(job.secret, job.stored) ? "1" : "0")
                           : hasher.Hash(job.secret);
  answers_[Key(job)] = std::move(answer);
}

void PasswordAnswers::Merge(const PasswordAnswers& other) {
  for (const auto& [k, v] : other.answers_) answers_[k] = v;
  // Unlike an answer, a value already kept here wins, since a handler may have used it.
  for (const auto& [k, v] : other.values_) values_.emplace(k, v);
}

}  // namespace varnok::server
