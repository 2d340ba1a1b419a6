/*
 * Keeps per-frame updates and timers in two lists and runs them from update(). Removal has two
 * stages: the unschedule methods mark entries, and compact() erases them, but not while updating_
 * is set, so a callback may unschedule anything, itself included. Entries share a Target record
 * with the map, so pausing a target is a single flag that they all see. The mutex guards just the
 * queue of functions; the other state has no lock and belongs to the main thread.
 */
#include "platform/scene/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace varnok::scene {

struct Scheduler::Target {
  bool paused = false;
};

// Times are in microseconds. `elapsed` is the time gathered towards the next run, and `runs`
// counts the calls made so far.
struct Scheduler::Timer {
  Callback fn;
  const void* target = nullptr;
  std::shared_ptr<Target> state;
  std::string key;
  int64_t interval = 0;
  int64_t delay = 0;
  int64_t elapsed = 0;
  unsigned repeat = 0;  // further runs after the first
  unsigned runs = 0;
  // Set until the first run of a timer that has a start delay; from then on the interval applies.
  bool delayPending = false;
  bool removed = false;
};

struct Scheduler::Update {
  Callback fn;
  const void* target = nullptr;
  std::shared_ptr<Target> state;
  int priority = 0;
  bool removed = false;
};

namespace {
int64_t ToMicros(float seconds) {
  // Written as a negated test so that NaN also gives 0, along with zero and negative values. 0.5 s
  // becomes 500000.
  if (!(seconds > 0)) return 0;
  return std::llround(static_cast<double>(seconds) * 1e6);
}
}  // namespace

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

// `paused` matters just for a new record. A target that already has one keeps its state, so
// scheduling more work neither pauses nor resumes it.
Scheduler::Target& Scheduler::targetFor(const void* target, bool paused) {
  auto it = targets_.find(target);
  if (it == targets_.end()) {
    auto t = std::make_shared<Target>();
    t->paused = paused;
    it = targets_.emplace(target, t).first;
  }
  return *it->second;
}

void Scheduler::schedule(Callback fn, const void* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
  targetFor(target, paused);
  for (auto& t : timers_) {
    if (!t->removed && t->target == target && t->key == key) {
      // Rescheduling keeps the timer and its callback; only the timing changes.
      t->interval = ToMicros(interval);
      return;
    }
  }
  auto t = std::make_shared<Timer>();
  t->fn = std::move(fn);
  t->target = target;
  // targetFor() above made sure the record exists. The copied pointer raises its use count, which
  // keeps compact() from dropping it.
  t->state = targets_[target];
  t->key = key;
  t->interval = ToMicros(interval);
  t->delay = ToMicros(delay);
  // Without a delay the first call comes after one full interval, not at once: interval 0.5 and
  // delay 0 first fire at 0.5 s.
  t->delayPending = t->delay > 0;
  t->repeat = repeat;
  timers_.push_back(std::move(t));
}

void Scheduler::schedule(Callback fn, const void* target, float interval, bool paused,
                         const std::string& key) {
  schedule(std::move(fn), target, interval, kRepeatForever, 0.f, paused, key);
}

void Scheduler::scheduleUpdate(Callback fn, const void* target, int priority, bool paused) {
  targetFor(target, paused);
  for (auto& u : updates_)
    if (!u->removed && u->target == target) return;
  auto u = std::make_shared<Update>();
  u->fn = std::move(fn);
  u->target = target;
  u->state = targets_[target];
  u->priority = priority;
  // Inserts after entries of equal priority, so those run in the order they were added: a new 0 in
  // the list 0, 0, 5 goes to index 2.
  auto it = std::upper_bound(updates_.begin(), updates_.end(), priority,
                             [](int p, const std::shared_ptr<Update>& x) { return p < x->priority; });
  updates_.insert(it, std::move(u));
}

void Scheduler::unschedule(const std::string& key, const void* target) {
  for (auto& t : timers_) {
    if (!t->removed && t->target == target && t->key == key) {
      t->removed = true;
      needsCompact_ = true;
    }
  }
  compact();
}

void Scheduler::unscheduleUpdate(const void* target) {
  for (auto& u : updates_) {
    if (!u->removed && u->target == target) {
      u->removed = true;
      needsCompact_ = true;
    }
  }
  compact();
}

void Scheduler::unscheduleAllForTarget(const void* target) {
  for (auto& t : timers_)
    if (t->target == target) t->removed = true;
  for (auto& u : updates_)
    if (u->target == target) u->removed = true;
  needsCompact_ = true;
  compact();
}

// Functions queued by performInMainThread() are not affected and still run at the next update.
void Scheduler::unscheduleAll() {
  for (auto& t : timers_) t->removed = true;
  for (auto& u : updates_) u->removed = true;
  needsCompact_ = true;
  compact();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
  for (const auto& t : timers_)
    if (!t->removed && t->target == target && t->key == key) return true;
  return false;
}

void Scheduler::pauseTarget(const void* target) {
  auto it = targets_.find(target);
  // A target without a record is ignored and the pause is not remembered; pass `paused` when
  // scheduling instead.
  if (it != targets_.end()) it->second->paused = true;
}

void Scheduler::resumeTarget(const void* target) {
  auto it = targets_.find(target);
  if (it != targets_.end()) it->second->paused = false;
}

bool Scheduler::isTargetPaused(const void* target) const {
  auto it = targets_.find(target);
  return it != targets_.end() && it->second->paused;
}

void Scheduler::performInMainThread(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.push_back(std::move(fn));
}

void Scheduler::compact() {
  if (updating_ || !needsCompact_) return;
  needsCompact_ = false;
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [](const std::shared_ptr<Timer>& t) { return t->removed; }),
                timers_.end());
  updates_.erase(std::remove_if(updates_.begin(), updates_.end(),
                                [](const std::shared_ptr<Update>& u) { return u->removed; }),
                 updates_.end());
  // Forget targets that have nothing scheduled any more.
  for (auto it = targets_.begin(); it != targets_.end();) {
    // A count of one means that just the map holds the record. The lists must be purged first,
    // because their entries hold the other references.
    if (it->second.use_count() == 1) it = targets_.erase(it);
    else ++it;
  }
}

void Scheduler::update(int64_t dtMicros) {
  if (dtMicros < 0) dtMicros = 0;
  // Scale 1 skips the floating-point step and keeps the time exact. At scale 0.5 a frame of 16667
  // becomes 8334.
  if (timeScale_ != 1.f) dtMicros = std::llround(static_cast<double>(dtMicros) * timeScale_);
  std::deque<std::function<void()>> queued;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // The queue is swapped out under the lock and run after it is released, so a queued function
    // may queue another without deadlock; that one waits for the next update.
    queued.swap(queue_);
  }
  for (auto& fn : queued) fn();

  updating_ = true;
  const float dt = static_cast<float>(dtMicros) / 1e6f;
  // Callbacks may schedule or unschedule; iterate over what existed at the start of the frame.
  std::vector<std::shared_ptr<Update>> updates = updates_;
  for (auto& u : updates) {
    // Both flags are read just before the call, so an entry removed or paused by an earlier
    // callback is skipped in this same frame.
    if (u->removed || u->state->paused) continue;
    u->fn(dt);
  }
  // Copied after the updates have run, so a timer scheduled by an update callback already counts
  // this frame, while one scheduled by a timer callback waits for the next.
  std::vector<std::shared_ptr<Timer>> timers = timers_;
  for (auto& t : timers) {
    if (t->removed || t->state->paused) continue;
    t->elapsed += dtMicros;
    if (t->delayPending) {
      if (t->elapsed < t->delay) continue;
      // Time beyond the delay carries over to the first interval: with a delay of 1 s and 1.02 s
      // elapsed, 0.02 s remains. No further run happens this frame.
      t->elapsed -= t->delay;
      t->delayPending = false;
      ++t->runs;
      if (t->repeat != kRepeatForever && t->runs > t->repeat) t->removed = true;
      Callback fn = t->fn;
      fn(static_cast<float>(t->delay) / 1e6f);
      needsCompact_ = needsCompact_ || t->removed;
      continue;
    }
    // An interval of zero must not reach the loop below, where subtracting it would never bring
    // the elapsed time down.
    if (t->interval == 0) {
      ++t->runs;
      t->elapsed = 0;
      if (t->repeat != kRepeatForever && t->runs > t->repeat) t->removed = true;
      Callback fn = t->fn;
      fn(dt);
      needsCompact_ = needsCompact_ || t->removed;
      continue;
    }
    // A long frame can fire several times and the remainder is kept. With an interval of 10000 and
    // frames of 16667, the first frame fires once and leaves 6667, the second fires twice and
    // leaves 3334.
    while (!t->removed && !t->state->paused && t->elapsed >= t->interval) {
      t->elapsed -= t->interval;
      ++t->runs;
      // Marked before the last call, so the callback can schedule the same key again and get a new
      // timer. With repeat 2 this happens on the third run.
      if (t->repeat != kRepeatForever && t->runs > t->repeat) t->removed = true;
      Callback fn = t->fn;
      fn(static_cast<float>(t->interval) / 1e6f);
    }
    needsCompact_ = needsCompact_ || t->removed;
  }
  // Must be cleared before compact(), which returns at once while it is set.
  updating_ = false;
  compact();
}

}  // namespace varnok::scene
