#pragma once
// The record of one game on one board: header, every move in order (as entries and as
// two-byte codes), display data, and the rules engine that decides legality and captures.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/BKDolData.h"
#include "board/PanInfo2.h"

namespace JSEngine {
class JSMain;
}

// Refusal of a take-back whose last move is a preset stone.
constexpr int16_t BK_ERR_PRESET_STONE = -100;
// Refusal of a move past the range of the 16-bit move numbers.
constexpr int16_t BK_ERR_MOVE_LIMIT = -1005;
// Moves (stones, passes and preset stones) one record holds at most: seqs 0 .. BK_MAX_MOVES - 1.
constexpr int BK_MAX_MOVES = 32767;

class BKPanData : public Poco::RefCountedObject {
 public:
  using DolList = std::vector<Poco::AutoPtr<BKDolData>>;
  // Draw of 0..n inclusive, as GetRandomNum.
  using RandomSource = std::function<int(int)>;

  // A new record for a size x size board with a started engine; null when the engine
  // cannot take that size (1..19). The record starts with a count of 1.
  static BKPanData* create(int size);

  // (Re)creates the engine for size and starts it; the moves are dropped with the old engine.
  // Returns false (record unchanged) for a size the engine cannot take.
  bool init(int size);
  // Adopts a header and calls init(its board size).
  bool init(PanInfo2* header);
  // Sets the engine's analysis switch and restarts it; stones and passes already recorded are replayed.
  void SetExtraFlag(bool on);
  bool GetExtraFlag() const { return analysisOn_; }

  // 1 when the engine allows the stone; otherwise its error code (also kept in lastError).
  int ChecktDol(int col, int row, int color);
  // Plays a stone of the game; 1 or an error code (-1005 when the record is full).
  int PutDolColor(int col, int row, int color);
  // Places a preset stone (played 0); 1 or an error code.
  int PrevDol(int col, int row, int color);
  // Appends a pass of colour and tells the engine (a pass lifts the ko ban); 1, -1000 for a
  // colour other than 0/1, -1005 when the record is full.
  int PassDol(int color);
  // Takes back the last move (a pass is taken back in the engine as well): 0 with no move,
  // -100 for a preset stone, an engine error as it is, otherwise the number of stones put back.
  int TakeBack();
  // TakeBack without the preset-stone refusal.
  int TakeBackForce();

  // Move i, or null.
  BKDolData* GetDol(int i) const;
  // The last move, or null.
  BKDolData* GetLastDol() const;
  // Colour of the side that moved last (handicap stones count as black's move; 1 when empty).
  int GetLastDolColor() const;
  // 0 when the player to move is the black user, else 1.
  int GetNextDolColor() const;
  // The header's player to move.
  uint32_t GetTurnUserNo() const;
  // The first living stone in order at (col, row), or null.
  BKDolData* GetDolAlive(int col, int row) const;
  // Stones captured by a colour.
  int GetKillDolCount(int color) const;

  // Places a stone entry through the engine; on success numbers it as the next move, marks it
  // alive, appends it and processes captures. A pass entry is refused with -1000.
  int PutDolByDolData(BKDolData* entry);
  // Appends an entry to the move lists and its code to the byte list.
  void PushDolToVector(BKDolData* entry);
  // Marks the stones the last engine move captured and adds them to colour's total.
  int CheckKill(int color);

  // Appends to out up to blackCount black and whiteCount white preset stones, drawn uniformly
  // (GetRandomNum) among the points off the first line and the centre lines where both colours
  // may play now, less the points of exclude; order black, white, black, white, ..., then the rest.
  void MakeRankdomDol2(int size, int blackCount, int whiteCount, const DolList& exclude, DolList& out);
  // The same, the centre lines allowed.
  void MakeRankdomDol3(int size, int blackCount, int whiteCount, const DolList& exclude, DolList& out);
  // Both with an explicit random source (seeded tests and benchmarks).
  void MakeRankdomDol2(int size, int blackCount, int whiteCount, const DolList& exclude, DolList& out,
                       const RandomSource& random);
  void MakeRankdomDol3(int size, int blackCount, int whiteCount, const DolList& exclude, DolList& out,
                       const RandomSource& random);

  // Moves in order (index = seq).
  const DolList& Moves() const { return moves_; }
  // Stones only (index = the engine's sequence number).
  const DolList& Stones() const { return stones_; }
  // Two bytes per move.
  const std::vector<uint8_t>& MoveBytes() const { return moveBytes_; }
  // Record seqs whose alive flag changed in the last operation.
  const std::vector<int16_t>& ChangedSeqs() const { return changedSeqs_; }
  // The header.
  PanInfo2* Header() const { return const_cast<PanInfo2*>(header_.get()); }
  // The engine.
  JSEngine::JSMain* Engine() const { return engine_.get(); }
  // Last engine error code (0 initially).
  int16_t LastError() const { return lastError_; }

  std::string blackName;
  std::string whiteName;
  std::vector<std::string> countryCodes{std::string(), std::string()};

  // Records alive in the process.
  static int LiveCount() { return live_.load(); }

 protected:
  BKPanData();
  ~BKPanData() override;

 private:
  int Place(int col, int row, int color, int played);
  // No room for another move number.
  bool Full() const;
  int TakeBackWork(bool force);
  void RewriteCode(const BKDolData& d);
  void MakeRandom(int size, int blackCount, int whiteCount, const DolList& exclude, DolList& out,
                  const RandomSource& random, bool keepCentreFree);

  DolList moves_;
  DolList stones_;
  std::vector<uint8_t> moveBytes_;
  std::vector<int16_t> changedSeqs_;
  Poco::AutoPtr<PanInfo2> header_;
  std::unique_ptr<JSEngine::JSMain> engine_;
  int16_t lastError_ = 0;
  bool analysisOn_ = false;

  static std::atomic<int> live_;
};
