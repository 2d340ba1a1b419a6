#pragma once
// Counting a finished position with the territory library, loaded by path for each call.

// Loads "<package data path>/lib/libubterritory.so", rewrites the 19 x 19 board (indexed
// [column][engine row], cells 0 empty, 1 black, 2 white) with the library's territory codes
// and fills black and white with its counts. 1 on success; 0 after logging the reason.
int PositionJudge(int size, int handicap, unsigned char* board, short* black, short* white);
