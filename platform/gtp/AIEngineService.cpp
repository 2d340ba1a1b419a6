/*
 * Holds the process's one installed engine behind a mutex and translates position codes to and
 * from the moves the virtual calls take. PB_InitGame sets the size that both directions use to
 * flip rows, so it comes before the calls that carry a position. InstalledAIEngine hands out a
 * shared_ptr, so a replaced engine lives on until its last user lets go.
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

// The position codes count rows from the engine's side (the top line) and colours from 1.
std::optional<GoMove> AIEngineService::FromCode(int16_t pos, int16_t colour) const {
  if (pos == kEnginePass || (colour != 1 && colour != 2)) return std::nullopt;
  const int col = pos & 0xFF;
  const int engineRow = pos >> 8;
  if (col >= size_ || engineRow < 0 || engineRow >= size_) return std::nullopt;
  // On 9 x 9 the code 0x0203 is column 3, engine row 2, hence board row 8 - 2 = 6.
  return GoMove::Stone(col, size_ - 1 - engineRow, colour - 1);
}

bool AIEngineService::PB_InitGame(int16_t size, int16_t) {
  size_ = size;
  ret_ = 0;
  return NewBoard(size);
}

bool AIEngineService::PB_PutStone2(int16_t pos, int16_t colour) {
  const auto stone = FromCode(pos, colour);
  return stone && HandOver(*stone);
}

int16_t AIEngineService::PB_GetLastWorth2(int16_t which) {
  const StoneValue v = LastValue();
  return which == 0 ? v.score : which == 1 ? v.worth : 0;
}

bool AIEngineService::PB_GetAIEnginePos(int16_t colour) { return Choose(colour - 1); }

int16_t AIEngineService::PB_GetAIEnginePos2() {
  // 0 is also the code of the top left point; PB_IsReady tells the two apart.
  if (!IsReady()) return 0;
  const GoMove m = Chosen();
  if (m.IsPass()) return kEnginePass;
  return static_cast<int16_t>(m.col | (size_ - 1 - m.row) << 8);
}

bool AIEngineService::PB_PutStone(int16_t pos, int16_t colour) {
  const auto stone = FromCode(pos, colour);
  ret_ = stone && PlayOwn(*stone) ? 1 : 0;
  return ret_ == 1;
}

}  // namespace varnok::platform
