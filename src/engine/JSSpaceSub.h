#pragma once
// Territory sub-areas: for the string of every placed stone, a small analysis of the space
// around it (move distances, free space, distances to the string). One record per placed stone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/JSTypes.h"

namespace JSEngine {

class JSBud;

// The analysis of one string; every board is size x size, indexed col * size + row.
struct SpaceSubAnalysis {
  int8_t limit = 0;                                 // limit of the latest move-distance flood
  std::vector<int8_t> moveDistance;                 // 0 on the string .. limit, limit + 1 unreached
  std::vector<std::vector<JSCoordStruct>> levels;   // points per move distance 0..limit, col outer
  std::vector<int8_t> freeSpace;                    // 1 on liberties .. 4 through empty points, else 5
  std::vector<JSCoordStruct> freeLists[5];          // points per free-space value 1..5
  std::vector<int8_t> distance;                     // levels 1..4: nearest Manhattan distance to level 0
  std::vector<int8_t> distanceLevel;                // levels 1..4: nearest distance level to level 0
  std::vector<int8_t> straight;                     // distance where it equals the move distance
};

// The record of one placed stone.
struct SpaceSubStruct {
  std::unique_ptr<SpaceSubAnalysis> analysis;
  std::vector<int16_t> affected;  // strings whose analysis this stone may have changed
  // Analyses this stone's move replaced, kept so a take-back restores them exactly.
  std::vector<std::pair<int16_t, std::unique_ptr<SpaceSubAnalysis>>> replaced;
};

class JSSpaceSub {
 public:
  static constexpr int8_t kFirstLimit = 8;
  static constexpr int8_t kLaterLimit = 4;
  static constexpr size_t kPoolLimit = 256;

  JSSpaceSub();
  ~JSSpaceSub();
  JSSpaceSub(const JSSpaceSub&) = delete;
  JSSpaceSub& operator=(const JSSpaceSub&) = delete;

  // Sets the owning bundle (once, after construction).
  void SetBud(JSBud* bud) { bud_ = bud; }
  // Sizes the records' boards.
  void SetSize(int size);
  // Binds to the other components.
  void Init() {}
  // Drops every record.
  void Clear();

  // New record for stone seq, first analysis of its string, and the strings it affects.
  void WorkOne(int16_t seq, int8_t col, int8_t row, int8_t color);
  // Adds the root strings next to a captured stone's point to the affected strings of seq.
  void WorkAfterKill(int16_t seq, int8_t col, int8_t row);
  // Re-analyses the affected strings of record seq (limit 4).
  void WorkOther(int16_t seq);
  // Starts the iteration over the affected strings of seq; false when there are none.
  bool MoveLastWorkStringNo(int16_t seq);
  // Next affected string number of seq, -1 at the end.
  int16_t MoveNextWorkStringNo(int16_t seq);
  // Take-back of the last stone: the analyses its move replaced are restored.
  void Murgi();
  // Drops the last record.
  void TakeBackDeleteStruct();

  // Number of records.
  int Count() const { return static_cast<int>(records_.size()); }
  // Record of stone seq.
  const SpaceSubStruct& Record(int16_t seq) const { return records_[static_cast<size_t>(seq)]; }
  // Stored move distance of record seq at a point (-1 when there is no such record).
  int GetMoveDistance(int16_t seq, int col, int row) const;
  // Analyses a string from its root stone on the position now into out.
  void Analyse(int16_t stringNo, int8_t limit, SpaceSubAnalysis& out);

 private:
  std::unique_ptr<SpaceSubAnalysis> Take();
  void Give(std::unique_ptr<SpaceSubAnalysis> a);
  void Flood(SpaceSubAnalysis& a, int col, int row, int8_t d, int cameFrom);
  void FreeFlood(SpaceSubAnalysis& a, int col, int row, int8_t d);
  int8_t Step(int sCol, int sRow, int8_t d, int tCol, int tRow) const;
  void BuildGrid();
  void AnalyseOnGrid(int16_t stringNo, int8_t limit, SpaceSubAnalysis& out);

  JSBud* bud_ = nullptr;
  int size_ = 0;
  std::vector<SpaceSubStruct> records_;
  std::vector<std::unique_ptr<SpaceSubAnalysis>> pool_;
  int8_t limit_ = kFirstLimit;
  int16_t workString_ = -1;
  int8_t workColor_ = 0;
  size_t cursor_ = 0;
  // Colour and liberty count per point of the position being analysed.
  std::vector<int8_t> gridColor_, gridLibs_;
  // Work space of an analysis.
  std::vector<std::vector<int16_t>> buckets_;
  std::vector<int8_t> nearest_;
  std::vector<uint8_t> zero_;
  std::vector<int16_t> queue_;
};

}  // namespace JSEngine
