#pragma once
// Territory progress boards: per colour and point, the number of moves (chasu) the colour
// needs to reach the point, up to the limit 5. Updated per placed stone while the analysis is on.
#include <cstdint>
#include <vector>

#include "engine/JSLimb.h"

namespace JSEngine {

class JSBud;

class JSSCPanSpaceChasu : public JSLimb {
 public:
  static constexpr int8_t kLimit = 5;

  JSSCPanSpaceChasu() = default;
  ~JSSCPanSpaceChasu() override;

  // Sets the owning bundle (once, after construction).
  void SetBud(JSBud* bud) { bud_ = bud; }
  // Sizes both boards and the visited board.
  void SetSize(int size);
  // Drops every per-stone record.
  void Clear();
  // Both boards := limit.
  void WorkAll();
  // After a stone of colour was placed at (col, row): 0 there on its board, relaxed outward.
  void WorkOne(int col, int row, int color);
  // After the captures of the last move: captured points next to the mover's strings get 1.
  void WorkAfterKill();
  // Take-back: both boards get back the values they held before the last stone.
  void Murgi();

  // Number of per-stone records kept for take-back.
  int RecordCount() const { return static_cast<int>(undo_.size()); }

 private:
  struct Change {
    int8_t color, col, row, old;
  };
  void Store(int col, int row, int8_t value);
  void Relax(int col, int row, int8_t d);
  int8_t Step(int sCol, int sRow, int8_t d, int tCol, int tRow) const;

  JSBud* bud_ = nullptr;
  int size_ = 0;
  int8_t workColor_ = 0;
  int8_t otherColor_ = 1;
  std::vector<std::vector<Change>> undo_;  // per placed stone: first old value of every changed point
  std::vector<std::vector<Change>> spare_;  // emptied undo lists kept for reuse
  std::vector<uint32_t> captured_;          // stamp per point of the stones captured by the last move
  uint32_t capturedNow_ = 0;
  std::vector<uint32_t> seen_;              // stamp per point already logged in the current undo list
  uint32_t seenNow_ = 0;
};

}  // namespace JSEngine
