// A territory library that lacks its second entry point: it marks every cell black's point.
extern "C" __attribute__((visibility("default"))) int PB_GetTerritory(int size, int handicap, unsigned char* board) {
  (void)handicap;
  for (int col = 0; col < size; ++col) {
    for (int row = 0; row < size; ++row) board[col * 19 + row] = 1;
  }
  return 1;
}
