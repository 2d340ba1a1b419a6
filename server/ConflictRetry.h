#pragma once
// How often, and after what pause, work that the database gave up because of a concurrent
// transaction (StorageConflict) is run again before its request is answered as failed.
namespace varnok::server {

// Runs of one request's transaction, the first included.
constexpr int kConflictAttempts = 6;

// Sleeps before run number `attempt` + 1 (attempt counts from 1): a few milliseconds,
// doubling, with jitter so that two loops that collided do not collide again in step.
void PauseAfterConflict(int attempt);

}  // namespace varnok::server
