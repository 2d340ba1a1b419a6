// Fuzzes the game-file reader: any text is read or refused with a message, a game read is
// written and read again to the same game, and building its record never breaks the rules
// engine (an illegal stone is refused, not played).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "board/GameSgf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SgfGame game;
  std::string error;
  if (!ReadSgf(text, &game, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  SgfGame again;
  if (!ReadSgf(WriteSgf(game), &again, &error)) std::abort();
  if (again.moves != game.moves || again.setupBlack != game.setupBlack || again.size != game.size) std::abort();
  auto record = RecordFromSgf(game, &error);
  if (!record && error.empty()) std::abort();
  return 0;
}
