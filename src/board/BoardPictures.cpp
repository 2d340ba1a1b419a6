/*
 * Builds the full list of picture names afresh on each call: 29 fixed names, then 48 emoticon
 * names generated from patterns, 77 in all.
 */
#include "board/BoardPictures.h"

#include <cstdio>

std::vector<std::string> BoardPictureNames() {
  std::vector<std::string> names = {
      "board_big.png", "board_small.png", "circle-10.png",
      "stone_bk_b.png", "stone_wh_b.png", "stone_bk.png", "stone_wh.png", "stone_bk_s.png", "stone_wh_s.png",
      "icon_dol_target_120.png", "triangle_b.png", "triangle.png", "triangle_s.png",
      "stone_target_b.png", "stone_target.png",
      "mpbattle_pass_bk.png", "mpbattle_pass_wh.png",
      "icon_death_black.png", "icon_death_white.png",
      "icon_bk_01.png", "icon_wh_01.png", "icon_bk_02.png", "icon_wh_02.png", "icon_bk_03.png", "icon_wh_03.png",
      "icon_castle_bk.png", "icon_castle_wh.png", "icon_tent_bk.png", "icon_tent_wh.png",
  };
  char buf[64];
  for (const char* pattern :
       {"emoticon_bk%d_%02d.png", "emoticon_wh%d_%02d.png", "emoticon_bk%d_%02d_s.png", "emoticon_wh%d_%02d_s.png"})
    for (int variant = 0; variant <= 2; ++variant)
      for (int kind = 1; kind <= 4; ++kind) {
        // Kind is padded to two digits and variant is not, so variant 0, kind 1 of the first
        // pattern gives "emoticon_bk0_01.png". Even the longest result, 21 characters, fits buf
        // with room to spare.
        std::snprintf(buf, sizeof buf, pattern, variant, kind);
        names.push_back(buf);
      }
  return names;
}
