#pragma once
// A finished board as an SGF FF[4] game file: what we write for trainers' Go editors, and a
// reader for what we write plus what common editors add (other properties, variations, point
// lists). Pure text in, text out; the record conversion goes through the rules engine so a
// file can never put an illegal position on screen.
#include <Poco/AutoPtr.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/BKPanData.h"

struct SgfPoint {
  int col = 0;  // 0 = left line
  int row = 0;  // 0 = bottom line
  bool operator==(const SgfPoint&) const = default;
};

struct SgfMove {
  int color = 0;  // 0 black, 1 white
  bool pass = false;
  SgfPoint point;
  // The engine's raw worth of the move and its stage weight, on the moves that were measured.
  std::optional<int> worth;
  int stageWeight = 0;
  bool operator==(const SgfMove&) const = default;
};

struct SgfGame {
  int size = 9;
  double komi = 0;
  std::string blackName;
  std::string whiteName;
  std::string date;    // YYYY-MM-DD
  std::string result;  // "B+3.5", "W+R", "" when unknown
  std::vector<SgfPoint> setupBlack;
  std::vector<SgfPoint> setupWhite;
  std::vector<SgfMove> moves;
};

// The game as SGF text: GM[1] FF[4] CA[UTF-8] SZ KM PB PW DT RE AB AW, then one node a move
// with B[]/W[] (an empty value for a pass), C[] with the worth and stage weight and VW[] with
// the raw worth on measured moves.
std::string WriteSgf(const SgfGame& game);

// Reads the main line of an SGF file into game; false with a message naming what was wrong
// (and game left as it was) for anything that is not a readable Go game of size 1..19.
bool ReadSgf(std::string_view text, SgfGame* game, std::string* error);

// The record's preset stones as setup points and its played moves (passes included) in order,
// with the names, komi, date and result given; worths are left for the caller to fill.
SgfGame SgfFromRecord(const BKPanData& record, double komi, const std::string& date,
                      const std::string& result);

// A fresh record that plays the game through the rules engine; null with a message naming
// the first stone the rules refuse.
Poco::AutoPtr<BKPanData> RecordFromSgf(const SgfGame& game, std::string* error);

// Writes text to path through a temporary file in the same folder and a rename, creating the
// folders on the way; false with a message when any step fails (the old file is then kept).
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error);
