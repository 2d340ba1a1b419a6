#pragma once
// The computer Go engine as the strength test's bridge sees it: an empty board per game,
// stones handed over one at a time, an evaluation in the engine's own thread, and moves of
// its own. Position codes: low byte column (0 = left), high byte engine row (0 = top line,
// i.e. board size - 1 - board row); 0x2020 is a pass. Colours: 1 black, 2 white.
#include <cstdint>
#include <memory>

namespace varnok::platform {

// The pass code.
constexpr int16_t kEnginePass = 0x2020;

class AIEngineService {
 public:
  virtual ~AIEngineService() = default;
  // Starts an empty board of that size; true when the engine holds it.
  virtual bool PB_InitGame(int16_t size, int16_t handicap) = 0;
  // Hands one stone to the engine for its position (and for the next evaluation).
  virtual bool PB_PutStone2(int16_t pos, int16_t colour) = 0;
  // Starts valuing the last stone handed over, in the engine's own thread.
  virtual void PB_GetLastWorthThread() = 0;
  // Non-zero while an evaluation runs; 0 when its results may be read.
  virtual int32_t PB_GetLastWorthFlag() = 0;
  // 0: the score of the last stone; 1: its worth (tenths of a point, signed 16-bit).
  virtual int16_t PB_GetLastWorth2(int16_t which) = 0;
  // Chooses the engine's move for that colour (may block while the engine thinks).
  virtual bool PB_GetAIEnginePos(int16_t colour) = 0;
  // The move chosen by the last PB_GetAIEnginePos as a position code (0x2020 = pass).
  virtual int16_t PB_GetAIEnginePos2() = 0;
  // Commits the engine's own move to its position.
  virtual bool PB_PutStone(int16_t pos, int16_t colour) = 0;
  // Result of the last PB_PutStone: 1 when it was accepted, else 0.
  virtual int16_t PB_GetRet() = 0;

  // Starts choosing the engine's move for that colour in the engine's own thread, so that
  // the caller never waits while it thinks: PB_GetLastWorthFlag reads non-zero until the
  // choice is made, then PB_GetAIEnginePos2 holds it. By default the choice is made at once.
  virtual void PB_GetAIEnginePosThread(int16_t colour) { PB_GetAIEnginePos(colour); }
  // False when the engine cannot answer (none started, or it failed since the last
  // PB_InitGame): its reads of 0 are then no move and no value, only the absence of one.
  virtual bool PB_IsReady() { return true; }
  // Ends work that does not come back (an engine that hangs): the busy flag falls soon after,
  // the engine answers 0 and the next PB_InitGame starts it again. Nothing by default.
  virtual void PB_Abort() {}
};

// Installs the engine the bridge talks to from now on (null: no engine, every call reads 0).
void InstallAIEngine(std::shared_ptr<AIEngineService> engine);
// The installed engine, or null.
std::shared_ptr<AIEngineService> InstalledAIEngine();

}  // namespace varnok::platform
