#pragma once
// The bridge to the computer Go engine. It keeps no game state: every call looks the
// installed engine up anew and answers 0 (false) when there is none. Position codes: low byte
// column, high byte engine row (board size - 1 - board row); 0x2020 is a pass. Colours 1 black,
// 2 white.
#include <cstdint>

class ProEngine {
 public:
  // Live instances, for leak logging.
  static int _count;

  ProEngine();
  ~ProEngine();
  ProEngine(const ProEngine&) = delete;
  ProEngine& operator=(const ProEngine&) = delete;

  // Starts an empty board of that size (9, 13 or 19) with that handicap (always 0).
  bool PB_InitGame(short size, short handicap);
  // Adds a stone to the engine's position (every stone is replayed into the evaluator).
  bool PB_PutStone2(short pos, short colour);
  // Starts the engine's evaluation of the position after the last stone, in its own thread.
  void PB_GetLastWorthThread();
  // Non-zero while that evaluation (or a move search) runs; 0 when results may be read.
  int PB_GetLastWorthFlag();
  // 0: the score of the last move; 1: its worth (signed 16-bit, tenths of a point).
  short PB_GetLastWorth2(short which);
  // Lets the engine choose its move for that colour (may block while it thinks).
  bool PB_GetAIEnginePos(short colour);
  // The chosen move as a position code (0x2020 = pass).
  short PB_GetAIEnginePos2();
  // Commits the engine's own move to its position.
  bool PB_PutStone(short pos, short colour);
  // Read once after PB_PutStone.
  short PB_GetRet();

  // Starts the engine's choice of its move for that colour in the engine's own thread; the
  // busy flag (PB_GetLastWorthFlag) is non-zero until PB_GetAIEnginePos2 may be read.
  void PB_GetAIEnginePosThread(short colour);
  // False when there is no engine or it failed since the last PB_InitGame: its 0 reads are
  // then no move and no value, and a test must not grade them.
  bool PB_IsReady();
  // Ends engine work that does not come back; the next PB_InitGame starts the engine again.
  void PB_Abort();
};
