#pragma once
// The computer Go engine as the strength test sees it: an empty board per game, stones handed
// over one at a time and valued in the engine's own thread, and moves of its own chosen there
// too. Every call takes and gives moves (engine/GoMove.h: board points with row 0 at the
// bottom, colours 0 black and 1 white); an engine's own notation is made only inside the class
// that talks to it.
//
// Threading: every call is made from one thread (the test's main thread); the engine works on
// a thread of its own and the caller only polls Busy(). A call made while the engine is busy
// waits for it, so a caller that must not wait checks Busy() first.
//
// The Part of the phone's bridge that speaks in 16-bit position codes (low byte column, high
// byte engine row = size - 1 - board row, 0x2020 a pass) and colours 1 black / 2 white is kept
// as the PB_ calls below, converted here once, for the tools and tests that speak it.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/GoMove.h"

namespace varnok::platform {

// The pass code of the position-code calls.
constexpr int16_t kEnginePass = 0x2020;

// What the engine measured for the last stone valued (tenths of a point, signed 16-bit).
struct StoneValue {
  int16_t score = 0;  // the game after the stone, from its colour's side
  int16_t worth = 0;  // how the stone compares with the engine's own choice
};

class AIEngineService {
 public:
  virtual ~AIEngineService() = default;
  // Starts an empty board of that size; true when the engine holds it.
  virtual bool NewBoard(int size) = 0;
  // Hands one stone to the engine's position (and to the next valuation); false when the
  // engine cannot take it.
  virtual bool HandOver(const GoMove& stone) = 0;
  // Starts valuing the last stone handed over, in the engine's thread.
  virtual void StartValuation() = 0;
  // True while a valuation or a choice runs; its results may be read once it is false.
  virtual bool Busy() = 0;
  // The last valued stone's score and worth (zeros while busy or without a valuation).
  virtual StoneValue LastValue() = 0;
  // Chooses the engine's move for that colour, waiting while the engine thinks.
  virtual bool Choose(int colour) = 0;
  // Starts that choice in the engine's thread instead; by default it is made at once.
  virtual void StartChoice(int colour) { Choose(colour); }
  // The move the last choice made (a pass when it chose none); read when not busy.
  virtual GoMove Chosen() = 0;
  // Commits the engine's own chosen stone to its position (at once when the engine is idle,
  // else as soon as its valuation ends: the call never waits); false when it refused it.
  virtual bool PlayOwn(const GoMove& stone) = 0;
  // True when the engine can choose a move on a second process of its own, in a position it
  // is given, while the first one values stones (StartChoiceAside).
  virtual bool CanChooseAside() { return false; }
  // Starts choosing the move for that colour in the position of those stones (every stone of
  // the game in order, captured ones included; passes are never given), on the second
  // process; ChoosingAside() is true until Chosen() holds the choice. Valuing goes on meanwhile.
  virtual void StartChoiceAside(int colour, const std::vector<GoMove>& stones) {
    (void)stones;
    StartChoice(colour);
  }
  virtual bool ChoosingAside() { return false; }
  // The worth of the engine's own choice when the worth rule makes it known without asking
  // (the choice worth of the engine's choice is 0); none when it must be measured.
  virtual std::optional<int16_t> OwnChoiceWorth() { return std::nullopt; }
  // False when the engine cannot answer (none started, or it failed since the last
  // NewBoard): its zeros are then no move and no value, only the absence of one.
  virtual bool IsReady() { return true; }
  // Ends work that does not come back (an engine that hangs): Busy() falls soon after, the
  // engine answers nothing and the next NewBoard starts it again. Nothing by default.
  virtual void Abort() {}

  // ---- the position-code calls (their board size is the one PB_InitGame started) ----
  bool PB_InitGame(int16_t size, int16_t handicap);
  bool PB_PutStone2(int16_t pos, int16_t colour);
  void PB_GetLastWorthThread() { StartValuation(); }
  int32_t PB_GetLastWorthFlag() { return Busy() ? 1 : 0; }
  int16_t PB_GetLastWorth2(int16_t which);
  bool PB_GetAIEnginePos(int16_t colour);
  void PB_GetAIEnginePosThread(int16_t colour) { StartChoice(colour - 1); }
  int16_t PB_GetAIEnginePos2();
  bool PB_PutStone(int16_t pos, int16_t colour);
  int16_t PB_GetRet() { return IsReady() ? ret_ : 0; }
  bool PB_IsReady() { return IsReady(); }
  void PB_Abort() { Abort(); }

 private:
  std::optional<GoMove> FromCode(int16_t pos, int16_t colour) const;
  int size_ = 0;
  int16_t ret_ = 0;
};

// Installs the engine the test talks to from now on (null: no engine).
void InstallAIEngine(std::shared_ptr<AIEngineService> engine);
// The installed engine, or null.
std::shared_ptr<AIEngineService> InstalledAIEngine();

}  // namespace varnok::platform
