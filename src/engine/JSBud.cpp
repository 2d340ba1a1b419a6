#include "engine/JSBud.h"

#include "engine/JSLiveCount.h"

namespace JSEngine {

JSBud::JSBud() {
  live::buds.Up();
  string.SetBud(this);
  kill.SetBud(this);
  spaceCount.SetBud(this);
  chasu.SetBud(this);
  safety.SetBud(this);
  spaceSub.SetBud(this);
}

JSBud::~JSBud() { live::buds.Down(); }

void JSBud::SetSize(int newSize) {
  size = static_cast<int8_t>(newSize);
  pan.SetSize(newSize);
  string.SetSize(newSize);
  kill.SetSize(newSize);
  spaceCount.SetSize(newSize);
  chasu.SetSize(newSize);
  safety.SetSize(newSize);
  spaceSub.SetSize(newSize);
}

void JSBud::Init() {
  string.Init();
  kill.Init();
  spaceSub.Init();
  safety.Init();
}

void JSBud::Clear() {
  lastCol = lastRow = lastColor = -1;
  errorCode = 0;
  pan.Clear();
  stone.Clear();
  string.Clear();
  kill.Clear();
  spaceCount.Clear();
  chasu.Clear();
  safety.Clear();
  spaceSub.Clear();
}

void JSBud::WorkAll() {
  spaceCount.WorkAll();
  if (!extraFlag) return;
  chasu.WorkAll();
  safety.WorkAll();
}

int JSBud::EnabledPutStone(int col, int row, int color, int16_t moveCount) {
  if (col < 0 || row < 0 || col >= size || row >= size) {
    errorCode = JS_ERR_OUT_OF_BOARD;
    return 0;
  }
  if (pan.array[col][row] >= 0) {
    errorCode = JS_ERR_OCCUPIED;
    return 0;
  }
  if (color != JS_BLACK && color != JS_WHITE) {
    // Only the two colours have placement-liberty boards; anything else is refused like a bad point.
    errorCode = JS_ERR_OUT_OF_BOARD;
    return 0;
  }
  // Legal unless the stone would have no liberty: an empty neighbour, an own neighbour
  // string with a liberty besides this point, or an enemy neighbour string in atari (captured)
  // each give it one. The exact value is needed only on the ko point, where 1 means retaking.
  int16_t** board = pan.array;
  bool breathes = false;
  for (int k = 0; k < 4 && !breathes; ++k) {
    int c = col + kNeighDCol[k], r = row + kNeighDRow[k];
    if (c < 0 || r < 0 || c >= size || r >= size) continue;
    const int16_t s = board[c][r];
    if (s < 0) {
      breathes = true;
    } else {
      const int16_t libs = string.Info(string.StringNo(s)).libertyCount;
      breathes = stone.Get(s).color == color ? libs >= 2 : libs == 1;
    }
  }
  if (!breathes) {
    errorCode = JS_ERR_SUICIDE;
    return 0;
  }
  if (kill.koSeq >= 0 && moveCount - 1 == kill.koSeq && kill.koCol == col && kill.koRow == row &&
      kill.koColor == color && spaceCount.Get(col, row, color) == 1) {
    errorCode = JS_ERR_KO;
    return 0;
  }
  return 1;
}

void JSBud::WorkOne(int16_t seq, int8_t col, int8_t row, int8_t color) {
  stone.WorkOne(seq, col, row, color);
  pan.array[col][row] = seq;
  string.WorkOne(seq, col, row, color);
  kill.WorkOne(seq, col, row, color);
  string.MakeSpaceCount(seq, col, row, color);
  const int killed = kill.KillCount();
  for (int16_t t : kill.LastKilledStones()) string.WorkAfterKill(stone.Get(t).col, stone.Get(t).row);
  string.WorkSpaceCount();
  // The placed point, its neighbours and every captured point in one pass.
  spaceCount.WorkOne(col, row);
  if (extraFlag) {
    chasu.WorkOne(col, row, color);
    spaceSub.WorkOne(seq, col, row, color);
    if (killed > 0) chasu.WorkAfterKill();
    for (int i = 0; i < killed; ++i) spaceSub.WorkAfterKill(seq, kill.KillGetCol(i), kill.KillGetRow(i));
    spaceSub.WorkOther(seq);
    spaceSub.MoveLastWorkStringNo(seq);
    safety.WorkOne(seq, col, row);
    safety.WorkAfterKill();
    safety.WorkOther(seq, col, row);
  }
  kill.CheckPae(seq, color);
}

void JSBud::Murgi() {
  const int count = stone.Count();
  if (count <= 0) return;
  const StoneInfo last = stone.Get(count - 1);
  lastCol = last.col;
  lastRow = last.row;
  lastColor = last.color;
  pan.array[lastCol][lastRow] = -1;
  // The stone's entry stays readable until the strings have been taken back.
  kill.Murgi();
  string.Murgi();
  stone.Murgi();
  spaceCount.Murgi(lastCol, lastRow);
  if (extraFlag) {
    chasu.Murgi();
    spaceSub.Murgi();
    safety.Murgi();
  }
  kill.koSeq = -1;
  if (stone.Count() > 0) {
    const StoneInfo& now = stone.Get(stone.Count() - 1);
    kill.CheckPae(now.seq, now.color);
  }
  if (extraFlag) {
    spaceSub.TakeBackDeleteStruct();
    safety.TakeBackDeleteStruct();
  }
}

}  // namespace JSEngine
