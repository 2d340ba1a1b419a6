#pragma once
/* The territory library's C entry points (loaded by path with the dynamic loader).
 *
 * Board layout: 19 x 19 unsigned bytes indexed [column][engine row] (offset column * 19 + row);
 * only the n x n cells with column, row < n are used. Input cells: 0 empty, 1 black stone,
 * 2 white stone. After a successful call every used cell holds one of the codes below. */

#ifdef __cplusplus
extern "C" {
#endif

/* Output codes. */
enum UbTerritoryCode {
  UB_BLACK_POINT = 1,   /* black's point: empty territory of black, or a dead white stone */
  UB_WHITE_POINT = 2,   /* white's point: empty territory of white, or a dead black stone */
  UB_BLACK_ALIVE = 3,   /* a living black stone */
  UB_WHITE_ALIVE = 4,   /* a living white stone */
  UB_NEUTRAL = 5,       /* an empty point that belongs to nobody (dame, or an eye in seki) */
  UB_SEKI_STONE = 6     /* a living stone of either colour in seki (shares a liberty it cannot fill) */
};

/* Rewrites every used cell of a finished position with its code; 1 on success, 0 (board left
 * untouched) for a size outside 2..19, a null board or a cell value other than 0, 1, 2. */
int PB_GetTerritory(int size, int handicap, unsigned char* board);

/* Gives the numbers of black points (code 1) and white points (code 2) of the last successful
 * PB_GetTerritory call in this process (0 and 0 before any); null pointers are skipped. */
void PB_EnumTerritory(short* black, short* white);

#ifdef __cplusplus
}
#endif
