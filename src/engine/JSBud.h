#pragma once
// The bundle behind JSMain: owns the engine components and runs them in a fixed order for
// every placed stone and every take-back.
#include <cstdint>

#include "engine/JSC1SafetyForm.h"
#include "engine/JSKill.h"
#include "engine/JSPan.h"
#include "engine/JSSCPanSpaceChasu.h"
#include "engine/JSSpaceCount.h"
#include "engine/JSSpaceSub.h"
#include "engine/JSStone.h"
#include "engine/JSString.h"

namespace JSEngine {

class JSBud {
 public:
  JSBud();
  ~JSBud();
  JSBud(const JSBud&) = delete;
  JSBud& operator=(const JSBud&) = delete;

  // Sizes every component for a size x size board.
  void SetSize(int size);
  // Binds the components to each other.
  void Init();
  // Empties every component.
  void Clear();
  // Full computation for the current (empty) position: placement liberties, territory, safety.
  void WorkAll();
  // Switches the analysis components on or off; while off they ignore every update.
  void SetExtraFlag(bool on) { extraFlag = on; }

  // 1 when a stone of colour may be placed at (col, row); otherwise 0 with errorCode set.
  int EnabledPutStone(int col, int row, int color, int16_t moveCount);
  // The per-stone pipeline for stone seq.
  void WorkOne(int16_t seq, int8_t col, int8_t row, int8_t color);
  // The take-back pipeline for the last stone.
  void Murgi();

  // Grip value of the safety forms at a point for a colour.
  int GetGripValue(int col, int row, int color) const { return safety.GetGrip(col, row, color); }

  // Colour of the stone at (col, row), -1 for empty; the point must lie on the board.
  int8_t ColorAt(int col, int row) const {
    int16_t s = pan.array[col][row];
    return s < 0 ? JS_NO_COLOR : stone.Get(s).color;
  }
  // String number of the stone at (col, row), -1 for empty.
  int16_t StringAt(int col, int row) const {
    int16_t s = pan.array[col][row];
    return s < 0 ? static_cast<int16_t>(-1) : string.StringNo(s);
  }
  // True when (col, row) lies on the board.
  bool OnBoard(int col, int row) const { return col >= 0 && row >= 0 && col < size && row < size; }

  int8_t lastCol = -1;
  int8_t lastRow = -1;
  int8_t lastColor = -1;
  JSPan pan;
  JSStone stone;
  JSString string;
  JSKill kill;
  JSSpaceCount spaceCount;
  JSSCPanSpaceChasu chasu;
  JSC1SafetyForm safety;
  JSSpaceSub spaceSub;
  bool extraFlag = false;
  int8_t size = 0;
  int16_t errorCode = 0;
};

}  // namespace JSEngine
