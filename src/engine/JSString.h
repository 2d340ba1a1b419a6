#pragma once
// Strings of the position: which stones form a string, its liberties (with direction bits),
// its diagonal points and the enemy strings touching it. Kept per placed stone. Liberties are
// kept up to date move by move; diagonal points and enemy strings are derived from the
// position when asked for, so they can never go stale.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/JSTypes.h"

namespace JSEngine {

class JSBud;

// One record per placed stone; meaningful as a string while the stone is a string root.
struct StringInfo {
  std::vector<int16_t> children;            // strings merged by this stone's move, neighbour order
  std::vector<int16_t> stones;              // root first, then each child's stones depth-first
  int16_t stoneCount = 0;                   // 1 + children's counts at merge time
  int16_t libertyCount = 0;                 // distinct liberties
  std::vector<int16_t> enemyStrings;        // touching strings, ascending, unique (see GetEnemyStrings)
  std::vector<JSCoordArrowStruct> liberties;  // by row, then col
  std::vector<JSCoordStruct> diagonalPoints;  // by row, then col (see GetDiagonalPoints)
  uint8_t workMark = 0;                     // visited flag of the territory sub-areas
};

class JSString {
 public:
  JSString();
  ~JSString();
  JSString(const JSString&) = delete;
  JSString& operator=(const JSString&) = delete;

  // Sets the owning bundle (once, after construction).
  void SetBud(JSBud* bud) { bud_ = bud; }
  // Sizes the work boards for a size x size board.
  void SetSize(int size);
  // Binds to the position board of the bundle.
  void Init();
  // Frees all records and empties every list.
  void Clear();

  // Starts the move of stone seq: new record, merge of same-coloured neighbour strings.
  void WorkOne(int16_t seq, int8_t col, int8_t row, int8_t color);
  // Brings the new stone's string up to date (or queues stringNo for a full recount) and
  // takes (col, row) out of the neighbour strings of other colours (-1: every neighbour string).
  void MakeSpaceCount(int16_t stringNo, int col, int row, int color);
  // Takes the now occupied (col, row) out of the liberties of the neighbour strings whose
  // colour differs from color (-1: all), unless they are queued for a full recount.
  void MakeSpaceCount1(int col, int row, int color);
  // Adds a point freed by a capture to the liberties of the strings next to it.
  void WorkAfterKill(int col, int row);
  // Recounts every queued string in full.
  void WorkSpaceCount();
  // Recounts the liberties of one string from the position.
  void CalcSpaceCount(int16_t stringNo);
  // Keeps the ascending list of string roots in step with the last move or take-back.
  void MakeOnlyStringVector();
  // Takes back the last stone (after its captures were put back).
  void Murgi();

  // The strings touching a string, ascending, from the position now.
  const std::vector<int16_t>& GetEnemyStrings(int16_t stringNo);
  // The string's diagonal points (empty, diagonal to a stone, next to none), by row then col.
  const std::vector<JSCoordStruct>& GetDiagonalPoints(int16_t stringNo);

  // Sequence number of the i-th stone of a string.
  int16_t GetChildSeqNo(int16_t stringNo, int i) const;
  // Index of (col, row) in the string's liberties, or -1.
  int GetStringSpaceIndex(int16_t stringNo, int col, int row) const;
  // Clears workMark on every root.
  void ResetWorkCheck();

  // Number of records (placed stones).
  int Count() const { return count_; }
  // Record of stone seq (0 <= seq < Count()).
  StringInfo& Info(int16_t seq) { return records_[static_cast<size_t>(seq)]; }
  const StringInfo& Info(int16_t seq) const { return records_[static_cast<size_t>(seq)]; }
  // String number of stone seq.
  int16_t StringNo(int16_t seq) const { return stringNo_[static_cast<size_t>(seq)]; }
  // Ascending string roots (captured strings included).
  const std::vector<int16_t>& Roots() const { return roots_; }
  // Strings split off again by the last take-back.
  const std::vector<int16_t>& TakeBackChildren() const { return takeBackChildren_; }
  // Queued strings of the current move.
  const std::vector<int16_t>& WorkList() const { return workList_; }

 private:
  void Queue(int16_t stringNo);
  void Renumber(int16_t tree, int16_t to);
  int8_t ColorOf(int16_t seq) const;
  void NextStamp();
  // Liberties of the new stone's string from the lists of the strings it merged.
  void MergeLiberties(int16_t seq, int col, int row);
  // Adds a point with a side bit to a sorted liberty list (OR-ed when present).
  static void AddLiberty(StringInfo& rec, int col, int row, int8_t bit);
  // Removes a point from a sorted liberty list.
  static void RemoveLiberty(StringInfo& rec, int col, int row);
  // Adds (col, row) with its sides to every neighbour string not queued for a full recount.
  void GiveLiberty(int col, int row, int color);

  JSBud* bud_ = nullptr;
  int size_ = 0;
  std::vector<StringInfo> records_;  // pool: the first count_ are in use
  int count_ = 0;
  std::vector<int16_t> stringNo_;
  std::vector<int16_t> roots_;
  std::vector<int16_t> workList_;
  std::vector<uint8_t> queued_;  // per string number
  std::vector<int16_t> takeBackChildren_;
  int16_t currentSeq_ = -1;
  // Visit stamps and liberty indices per point (col * size + row), so a recount never clears a board.
  std::vector<uint32_t> stamp_;
  std::vector<int16_t> index_;
  std::vector<JSCoordArrowStruct> merge_;
  uint32_t stampNow_ = 0;
};

}  // namespace JSEngine
