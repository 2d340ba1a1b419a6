/*
 * Holds the process-wide engine pointer behind a mutex; a caller gets its own shared_ptr, so a
 * replaced engine lives until its last user lets go.
 */
#include "platform/gtp/AIEngineService.h"

#include <mutex>

namespace varnok::platform {
namespace {

std::mutex g_mutex;
std::shared_ptr<AIEngineService> g_engine;

}  // namespace

void InstallAIEngine(std::shared_ptr<AIEngineService> engine) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_engine = std::move(engine);
}

std::shared_ptr<AIEngineService> InstalledAIEngine() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_engine;
}

}  // namespace varnok::platform
