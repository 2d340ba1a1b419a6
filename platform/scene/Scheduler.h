#pragma once
// The main-thread scheduler: per-frame updates, interval callbacks, one-shot timers, pause
// and resume by target. Time is counted in whole microseconds so virtual time is exact.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace varnok::scene {

class Scheduler {
 public:
  using Callback = std::function<void(float dt)>;
  // Repeat count meaning "until unscheduled".
  static constexpr unsigned kRepeatForever = 0xFFFFFFFFu;

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Calls fn after `delay` seconds, then every `interval` seconds (0 = every frame), in all
  // 1 + repeat times (kRepeatForever: until unscheduled). The key and target name the timer;
  // scheduling an existing key of the target replaces its interval and keeps its callback.
  void schedule(Callback fn, const void* target, float interval, unsigned repeat, float delay,
                bool paused, const std::string& key);
  // Every `interval` seconds until unscheduled.
  void schedule(Callback fn, const void* target, float interval, bool paused,
                const std::string& key);
  // Calls fn every frame before the interval timers; lower priority values run first.
  void scheduleUpdate(Callback fn, const void* target, int priority, bool paused);
  void unschedule(const std::string& key, const void* target);
  void unscheduleUpdate(const void* target);
  // Removes every timer and the update of the target.
  void unscheduleAllForTarget(const void* target);
  void unscheduleAll();
  bool isScheduled(const std::string& key, const void* target) const;
  // Timers of a paused target keep their elapsed time and do not fire.
  void pauseTarget(const void* target);
  void resumeTarget(const void* target);
  bool isTargetPaused(const void* target) const;

  // Queues fn to run on the main thread at the start of the next update; callable from any
  // thread.
  void performInMainThread(std::function<void()> fn);

  // Runs one frame of dtMicros: queued functions, updates, then timers in scheduling order.
  void update(int64_t dtMicros);

  // Multiplies the time passed to every callback (1 = real time).
  void setTimeScale(float scale) { timeScale_ = scale; }

 private:
  struct Timer;
  struct Update;
  struct Target;
  Target& targetFor(const void* target, bool paused);
  void compact();

  std::map<const void*, std::shared_ptr<Target>> targets_;
  std::vector<std::shared_ptr<Timer>> timers_;    // scheduling order
  std::vector<std::shared_ptr<Update>> updates_;  // priority order
  bool updating_ = false;
  bool needsCompact_ = false;
  float timeScale_ = 1.f;
  std::mutex queueMutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace varnok::scene
