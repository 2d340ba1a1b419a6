/*
 * Turns a finished board and its measurements into an SGF game, and writes and reads such games
 * below the writable directory. GameFromTestBoard() joins two sources by sequence number: the
 * stored move codes give the stones and their order, the measurements give the worths. Paths are
 * built relative to the writable directory, which only SaveTestGame() and LoadTestGame() put in
 * front, so both must be given the same relative path.
 */
#include "strength/TestGameFiles.h"

#include <Poco/AutoPtr.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "board/BKDolData.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "strength/GameScoring.h"

namespace strength {

std::string ResultFromHalfPoints(int black, int white) {
  if (black == 0 && white == 0) return "";
  if (black == white) return "0";
  const int diff = black > white ? black - white : white - black;
  char text[32];
  // Half points are split into a whole part and a remainder: 87 against 80 differs by 7, and 7 / 2
  // = 3 with 1 left over gives "B+3.5".
  std::snprintf(text, sizeof text, "%c+%d%s", black > white ? 'B' : 'W', diff / 2, diff % 2 ? ".5" : "");
  return text;
}

SgfGame GameFromTestBoard(const TestPanInfo2& board, const std::vector<MeasuredMove>& measured,
                          const std::string& studentName, double komi, const std::string& date,
                          const std::string& result) {
  SgfGame g;
  g.size = board.boardSize;
  g.komi = komi;
  g.blackName = studentName;
  g.whiteName = kTestEngineName;
  g.date = date;
  g.result = result;
  // The last measurement of a sequence number wins: a move is measured once, but a resent
  // item must not add a second worth.
  std::map<int, const MeasuredMove*> bySeq;
  // The map points into measured, which must not change while the map is in use.
  for (const auto& m : measured) bySeq[m.seq] = &m;
  for (size_t i = 0; i + 1 < board.moves.size(); i += 2) {
    // Counts each code, prepared stones and passes included, to match the numbers TestFeed gives
    // its items.
    const int seq = static_cast<int>(i / 2);
    Poco::AutoPtr<BKDolData> d(BKDolData::createFromCode(board.moves[i], board.moves[i + 1], static_cast<int16_t>(seq)));
    // Prepared stones become setup and don't enter the move list; an unplayed code without a stone
    // is dropped.
    if (!d->played) {
      if (d->isStone) (d->color == 0 ? g.setupBlack : g.setupWhite).push_back({d->col, d->row});
      continue;
    }
    SgfMove move;
    move.color = d->color;
    move.pass = !d->isStone;
    if (!move.pass) move.point = {d->col, d->row};
    const auto it = bySeq.find(seq);
    // Colour 1 (student) is black, 2 (computer) white.
    if (it != bySeq.end() && it->second->colour == move.color + 1) {
      const int weight = StageWeight(seq);
      move.stageWeight = weight;
      // Undoes the stage weighting: with a weight of 3, a measured 12 is stored as 4. A weight of
      // 0 keeps the measured value and avoids dividing by zero.
      move.worth = weight ? it->second->worth / weight : it->second->worth;
    }
    g.moves.push_back(move);
  }
  return g;
}

std::string TestGameFolder(int64_t groupKey, uint32_t studentNo) {
  return "games/" + std::to_string(groupKey) + "/" + std::to_string(studentNo) + "/";
}

std::string TestGameFile(int64_t groupKey, uint32_t studentNo, int boardNo) {
  // Boards count from 0 in the code and from 1 in file names: board 0 is "board1.sgf".
  return TestGameFolder(groupKey, studentNo) + "board" + std::to_string(boardNo + 1) + ".sgf";
}

bool SaveTestGame(const SgfGame& game, const std::string& relativePath) {
  const std::string path = varnok::platform::Assets::Shared().WritablePath() + relativePath;
  std::string error;
  if (!WriteFileAtomically(path, WriteSgf(game), &error)) {
    VLOG("SaveTestGame %s: %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

std::optional<SgfGame> LoadTestGame(const std::string& relativePath) {
  const std::string path = varnok::platform::Assets::Shared().WritablePath() + relativePath;
  // Binary mode hands the bytes to the parser unchanged, with no conversion of line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    VLOG("LoadTestGame %s: cannot be opened", path.c_str());
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  SgfGame game;
  std::string error;
  if (!ReadSgf(text.str(), &game, &error)) {
    VLOG("LoadTestGame %s: %s", path.c_str(), error.c_str());
    return std::nullopt;
  }
  return game;
}

std::vector<int> StudentWorths(const std::vector<MeasuredMove>& measured) {
  std::vector<int> worths;
  // Student passes are included, since they are measured with colour 1 too.
  for (const auto& m : measured)
    if (m.colour == 1) worths.push_back(m.worth);
  return worths;
}

}  // namespace strength
